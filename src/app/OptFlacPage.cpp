// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptFlacPage.h"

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

constexpr const char* kBadLevel = "Invalid compression level. It's between 0 and 8.";
// Sample rates in Hz. Each item's value is the rate itself, so a stored sampleRate is looked up
// directly.
constexpr int kRates[] = {8000,  11025, 12000, 16000, 22050,  24000, 32000,
                          44100, 48000, 88200, 96000, 176400, 192000};

}  // namespace

COptFlacPage::COptFlacPage(IWindowShell& shell, const FlacPageValues& values, QWidget* parent)
    : COptPage(shell, "flacPage", "FLAC Options", parent), m_values(values) {
    auto* encoding = new QGroupBox("Encoding Parameters", this);
    auto* grid = new QGridLayout(encoding);
    auto* levelLabel = new QLabel("&Compression Level:", encoding);
    m_level = new CSpinEdit(0, 8, 1, encoding);
    m_level->setObjectName("levelEdit");
    levelLabel->setBuddy(m_level);
    grid->addWidget(levelLabel, 0, 0);
    grid->addWidget(m_level, 0, 1, Qt::AlignLeft);
    grid->addWidget(
        new QLabel("(Default: 5. 0 is fastest, 8 smallest; every level is lossless)", encoding), 0,
        2);

    m_auto = new QCheckBox("Same as &original file (rate, bit depth and channels)", encoding);
    m_auto->setObjectName("autoCheck");
    grid->addWidget(m_auto, 1, 0, 1, 3);

    auto* rateLabel = new QLabel("&Sample Rate:", encoding);
    m_rate = new QComboBox(encoding);
    m_rate->setObjectName("sampleRateList");
    rateLabel->setBuddy(m_rate);
    // Item value 0 stands for "same as original" in both the rate and bit depth lists, so a stored
    // 0 keeps the source's value.
    AddItem(m_rate, kSameAsOriginal, 0);
    for (int rate : kRates) AddItem(m_rate, QString("%1 Hz").arg(rate), rate);
    grid->addWidget(rateLabel, 2, 0);
    grid->addWidget(m_rate, 2, 1, 1, 2, Qt::AlignLeft);

    auto* bitsLabel = new QLabel("&Bit Depth:", encoding);
    m_bits = new QComboBox(encoding);
    m_bits->setObjectName("bitsList");
    bitsLabel->setBuddy(m_bits);
    AddItem(m_bits, kSameAsOriginal, 0);
    for (int bits : {8, 16, 24}) AddItem(m_bits, QString("%1 bits").arg(bits), bits);
    grid->addWidget(bitsLabel, 3, 0);
    grid->addWidget(m_bits, 3, 1, 1, 2, Qt::AlignLeft);

    grid->addWidget(new QLabel("Channels:", encoding), 4, 0);
    auto* channelRow = new QHBoxLayout;
    m_channels = AddRadios(encoding, channelRow, {"S&tereo", "&Mono", "Same as ori&ginal file"},
                           {"stereoRadio", "monoRadio", "sameChannelsRadio"});
    channelRow->addStretch();
    grid->addLayout(channelRow, 4, 1, 1, 2);
    grid->addWidget(new QLabel("FLAC holds up to 24 bits: 32-bit and floating-point sources "
                               "are stored as 24-bit FLAC.",
                               encoding),
                    5, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    m_layout->addWidget(encoding);

    // m_tags and m_sound are handed over here and used right below to load the stored values.
    AddTagAndSoundSections(shell, this, m_layout, m_tags, m_sound);

    m_level->setValue(values.level);
    m_auto->setChecked(values.autoOn != 0);
    SelectValue(m_rate, values.sampleRate);
    SelectValue(m_bits, values.bits);
    Check(m_channels, values.channel);
    m_tags->Load(values.tags);
    m_sound->Load(values.sound);
    UpdateEnabled();
    connect(m_auto, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
}

// "Same as original" disables the rate, bit depth and channel choices. Compression level stays
// enabled, because it applies either way.
void COptFlacPage::UpdateEnabled() {
    const bool manual = !m_auto->isChecked();
    m_rate->setEnabled(manual);
    m_bits->setEnabled(manual);
    for (QAbstractButton* b : m_channels->buttons()) b->setEnabled(manual);
}

bool COptFlacPage::Validate() {
    FlacPageValues& v = m_values;
    // Commits typed text before the check. An empty field is refused even if value() still holds a
    // number within 0 to 8.
    m_level->interpretText();
    if (m_level->value() < 0 || m_level->value() > 8 || m_level->text().isEmpty()) {
        m_shell.ShowMessage(kBadLevel, MessageIcon::kExclamation);
        m_level->setFocus();
        m_level->selectAll();
        return false;
    }
    // Sound is validated before anything is stored. Rate, bits and channel are saved even with
    // Auto on, so the manual choices return when Auto is turned off.
    if (!m_sound->Take(m_shell, v.sound)) return false;
    v.level = m_level->value();
    v.autoOn = m_auto->isChecked() ? 1 : 0;
    v.sampleRate = SelectedValue(m_rate);
    v.bits = SelectedValue(m_bits);
    if (m_channels->checkedId() >= 0) v.channel = m_channels->checkedId();
    m_tags->Take(v.tags);
    return true;
}

}  // namespace brevimo
