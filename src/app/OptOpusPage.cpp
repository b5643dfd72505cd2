// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptOpusPage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/WindowShell.h"

namespace brevimo {

namespace {

constexpr const char* kBadBitRate = "Invalid bit rate. It's between 6 and 510 kbps.";

}  // namespace

// The encoding group is one grid: Auto on row 0, bit rate on row 1, then channels, rate control,
// application and complexity on rows 2 to 5, with column 2 taking the spare width.
COptOpusPage::COptOpusPage(IWindowShell& shell, const OpusPageValues& values, QWidget* parent)
    : COptPage(shell, "opusPage", "Opus Options", parent), m_values(values) {
    auto* encoding = new QGroupBox("Encoding Parameters", this);
    auto* grid = new QGridLayout(encoding);
    m_auto = new QCheckBox("A&uto (64 kbps a channel, 128 kbps for stereo; the source's channels)",
                           encoding);
    m_auto->setObjectName("autoCheck");
    grid->addWidget(m_auto, 0, 0, 1, 3);

    auto* rateLabel = new QLabel("&Bit Rate:", encoding);
    m_bitRate = new CSpinEdit(kMinOpusBitRate, kMaxOpusBitRate, 8, encoding);
    m_bitRate->setObjectName("bitRateEdit");
    m_bitRate->setSuffix(" kbps");
    rateLabel->setBuddy(m_bitRate);
    grid->addWidget(rateLabel, 1, 0);
    grid->addWidget(m_bitRate, 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel("(Default: 128. From 6 to 510)", encoding), 1, 2);

    grid->addWidget(new QLabel("Channels:", encoding), 2, 0);
    auto* channelRow = new QHBoxLayout;
    m_channels = AddRadios(encoding, channelRow, {"S&tereo", "&Mono", "Same as ori&ginal file"},
                           {"stereoRadio", "monoRadio", "sameChannelsRadio"});
    channelRow->addStretch();
    grid->addLayout(channelRow, 2, 1, 1, 2);

    grid->addWidget(new QLabel("Rate Control:", encoding), 3, 0);
    auto* modeRow = new QHBoxLayout;
    m_mode =
        AddRadios(encoding, modeRow, {"&Variable (VBR)", "Co&nstrained VBR", "Constant (&CBR)"},
                  {"vbrRadio", "cvbrRadio", "cbrRadio"});
    modeRow->addStretch();
    grid->addLayout(modeRow, 3, 1, 1, 2);

    grid->addWidget(new QLabel("Application:", encoding), 4, 0);
    auto* appRow = new QHBoxLayout;
    m_application = AddRadios(encoding, appRow, {"Music (&audio)", "Speec&h (voice)"},
                              {"audioRadio", "voiceRadio"});
    appRow->addStretch();
    grid->addLayout(appRow, 4, 1, 1, 2);

    auto* complexityLabel = new QLabel("Com&plexity:", encoding);
    m_complexity = new QComboBox(encoding);
    m_complexity->setObjectName("complexityList");
    complexityLabel->setBuddy(m_complexity);
    // Complexity items carry 0 to 10 as their data, so SelectValue and SelectedValue work on the
    // number, not the list position; only the two ends get a word.
    for (int c = 0; c <= 10; ++c)
        AddItem(m_complexity,
                c == 0    ? QString("0 (fastest)")
                : c == 10 ? QString("10 (best)")
                          : QString::number(c),
                c);
    grid->addWidget(complexityLabel, 5, 0);
    grid->addWidget(m_complexity, 5, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    m_layout->addWidget(encoding);

    // The tag and sound sections must exist before the Load calls below fill them.
    AddTagAndSoundSections(shell, this, m_layout, m_tags, m_sound);

    // Loading uses setChecked, which does not emit clicked, so the handler below stays quiet here
    // and UpdateEnabled is called once directly.
    m_auto->setChecked(values.autoOn != 0);
    m_bitRate->setValue(values.bitRate);
    Check(m_channels, values.channel);
    Check(m_mode, values.mode);
    Check(m_application, values.application);
    SelectValue(m_complexity, values.complexity);
    m_tags->Load(values.tags);
    m_sound->Load(values.sound);
    UpdateEnabled();
    // Only a user click reaches this; focus moves to the bit rate just when unchecking Auto has
    // enabled it.
    connect(m_auto, &QCheckBox::clicked, this, [this] {
        UpdateEnabled();
        if (m_bitRate->isEnabled()) m_bitRate->setFocus();
    });
}

// Auto governs only the bit rate and channels; rate control, application and complexity stay
// enabled either way.
void COptOpusPage::UpdateEnabled() {
    const bool manual = !m_auto->isChecked();
    m_bitRate->setEnabled(manual);
    for (QAbstractButton* b : m_channels->buttons()) b->setEnabled(manual);
}

bool COptOpusPage::Validate() {
    OpusPageValues& v = m_values;
    // autoOn is written into m_values before any check, so it holds the new value even when
    // Validate returns false.
    v.autoOn = m_auto->isChecked() ? 1 : 0;
    // interpretText takes a number still being typed, so the value read next matches what the
    // field shows.
    m_bitRate->interpretText();
    const int kbps = m_bitRate->value();
    // The range is enforced only with Auto off; with Auto on an out-of-range entry passes this
    // check.
    if (!v.autoOn && (kbps < kMinOpusBitRate || kbps > kMaxOpusBitRate)) {
        m_shell.ShowMessage(kBadBitRate, MessageIcon::kExclamation);
        m_bitRate->setFocus();
        m_bitRate->selectAll();
        return false;
    }
    // A failing sound section stops here, before any later field is stored.
    if (!m_sound->Take(m_shell, v.sound)) return false;
    // Under Auto an out-of-range entry is not stored, so the previous bitRate stays.
    if (kbps >= kMinOpusBitRate && kbps <= kMaxOpusBitRate) v.bitRate = kbps;
    // A radio group with nothing checked gives -1, which keeps the stored choice.
    if (m_channels->checkedId() >= 0) v.channel = m_channels->checkedId();
    if (m_mode->checkedId() >= 0) v.mode = m_mode->checkedId();
    if (m_application->checkedId() >= 0) v.application = m_application->checkedId();
    // The stored complexity is the fallback when no item is selected.
    v.complexity = SelectedValue(m_complexity, v.complexity);
    m_tags->Take(v.tags);
    return true;
}

}  // namespace brevimo
