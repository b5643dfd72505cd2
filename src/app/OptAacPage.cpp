// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptAacPage.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/OptionControls.h"
#include "app/WindowShell.h"
#include "widgets/SkinButtons.h"

namespace brevimo {

namespace {

// Validate shows this message when Auto is off, VBR is chosen and the typed quality lies outside
// kMinAacQuality to kMaxAacQuality.
constexpr const char* kBadQuality = "Invalid quality value. It's betwen 10 and 500.";

}  // namespace

// Builds only the encoding group. The Sound section, the values and the handlers come later in
// Start, so a subclass can first add its own section (such as m_tags) to m_layout, and Sound lands
// below it.
CAacFamilyPage::CAacFamilyPage(IWindowShell& shell, const char* name, const QString& caption,
                               bool mpegChoice, const AacPageValues& values, QWidget* parent)
    : COptPage(shell, name, caption, parent), m_values(values) {
    auto* encoding = new QGroupBox("Encoding Parameters", this);
    auto* grid = new QGridLayout(encoding);
    m_auto = new QCheckBox("A&uto (let the program choose the best parameters)", encoding);
    m_auto->setObjectName("autoCheck");
    grid->addWidget(m_auto, 0, 0, 1, 3);

    // The ids 0 (ABR) and 1 (VBR) are the mode values. UpdateEnabled, the idClicked handler and
    // Validate compare checkedId with them, and Validate stores the id straight into v.vbr, so vbr
    // 1 means VBR.
    m_mode = new QButtonGroup(encoding);
    auto* abr = new QRadioButton("Average &Bit Rate (ABR)", encoding);
    abr->setObjectName("abrRadio");
    m_mode->addButton(abr, 0);
    auto* rateLabel = new QLabel("Bit &Rate:", encoding);
    m_bitRate = new QComboBox(encoding);
    m_bitRate->setObjectName("bitRateList");
    rateLabel->setBuddy(m_bitRate);
    // Show later passes abrBitRate to SelectOrAddValue with the "%1 kbps" pattern, so these item
    // values are bit rates in kbps.
    for (const auto& [text, value] :
         KbpsItems({16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320}))
        AddItem(m_bitRate, text, value);
    grid->addWidget(abr, 1, 0, 1, 3);
    grid->addWidget(rateLabel, 2, 0);
    grid->addWidget(m_bitRate, 2, 1, Qt::AlignLeft);

    auto* vbr = new QRadioButton("&Variable Bit Rate (VBR)", encoding);
    vbr->setObjectName("vbrRadio");
    m_mode->addButton(vbr, 1);
    auto* qualityLabel = new QLabel("&Quality:", encoding);
    m_quality = new CSpinEdit(kMinAacQuality, kMaxAacQuality, 10, encoding);
    m_quality->setObjectName("qualityEdit");
    qualityLabel->setBuddy(m_quality);
    m_qualityNote = new QLabel("(Default: 100. From 10 to 500)", encoding);
    m_qualityNote->setObjectName("qualityNote");
    grid->addWidget(vbr, 3, 0, 1, 3);
    grid->addWidget(qualityLabel, 4, 0);
    grid->addWidget(m_quality, 4, 1, Qt::AlignLeft);
    grid->addWidget(m_qualityNote, 4, 2);

    m_advanced = new QGroupBox("Advanced Options", encoding);
    auto* adv = new QGridLayout(m_advanced);
    m_tns = new QCheckBox("Use &Temporal Noise Shaping (TNS)", m_advanced);
    m_tns->setObjectName("tnsCheck");
    m_midSide = new QCheckBox("Allow &Mid/Side", m_advanced);
    m_midSide->setObjectName("midSideCheck");
    adv->addWidget(m_tns, 0, 0, 1, 2);
    adv->addWidget(m_midSide, 1, 0, 1, 2);
    // The MPEG row, when present, takes row 2, and row++ moves Block Type to row 3. Without it,
    // Block Type takes row 2 and no grid row is left empty. m_mpeg then stays null, which is why
    // Show and Validate test it.
    int row = 2;
    if (mpegChoice) {
        adv->addWidget(new QLabel("MPEG Version:", m_advanced), row, 0);
        auto* mpegRow = new QHBoxLayout;
        m_mpeg = AddRadios(m_advanced, mpegRow, {"MPEG&4", "MPEG&2"}, {"mpeg4Radio", "mpeg2Radio"});
        mpegRow->addStretch();
        adv->addLayout(mpegRow, row++, 1);
    }
    adv->addWidget(new QLabel("Block Type:", m_advanced), row, 0);
    auto* blockRow = new QHBoxLayout;
    m_block = AddRadios(m_advanced, blockRow, {"B&oth long and short", "No &short", "&No long"},
                        {"blockBothRadio", "blockNoShortRadio", "blockNoLongRadio"});
    blockRow->addStretch();
    adv->addLayout(blockRow, row, 1);
    adv->setColumnStretch(1, 1);
    grid->addWidget(m_advanced, 5, 0, 1, 3);
    m_reset = new CSkinButton("Reset", encoding);
    m_reset->setObjectName("resetButton");
    m_reset->setMinimumWidth(m_reset->sizeHint().width() + 24);
    grid->addWidget(m_reset, 6, 0, 1, 3, Qt::AlignRight);
    grid->setColumnStretch(2, 1);
    m_layout->addWidget(encoding);
}

// Start must run exactly once: a second call would add a second Sound section and connect every
// handler again. The trailing stretch keeps the sections packed at the top of the page.
void CAacFamilyPage::Start() {
    if (m_tags) m_tags->Load(m_values.tags);
    m_sound = new CSoundSection(this);
    m_layout->addWidget(m_sound);
    m_layout->addStretch();
    m_sound->Load(m_values.sound);
    Show(m_values);

    connect(m_auto, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    // After the user picks a mode, UpdateEnabled enables that mode's own field, and focus moves
    // there: the bit rate list for ABR (id 0), the quality edit for VBR.
    connect(m_mode, &QButtonGroup::idClicked, this, [this](int id) {
        UpdateEnabled();
        if (id == 0)
            m_bitRate->setFocus();
        else
            m_quality->setFocus();
    });
    // Reset only redisplays defaults, with the ABR bit rate set to 128. m_values changes only when
    // Validate later reads the controls.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        AacPageValues defaults;
        defaults.abrBitRate = 128;
        Show(defaults);
    });
}

// Writes the controls only and leaves m_values alone. Any nonzero autoOn, tns or midSide counts as
// checked.
void CAacFamilyPage::Show(const AacPageValues& v) {
    m_auto->setChecked(v.autoOn != 0);
    Check(m_mode, v.vbr);
    SelectOrAddValue(m_bitRate, v.abrBitRate, "%1 kbps");
    m_quality->setValue(v.quality);
    m_tns->setChecked(v.tns != 0);
    m_midSide->setChecked(v.midSide != 0);
    if (m_mpeg) Check(m_mpeg, v.mpegVersion);
    Check(m_block, v.blockType);
    UpdateEnabled();
}

// With Auto checked, everything but Auto is off. Otherwise only the checked mode's field is
// enabled: VBR (id 1) enables quality and its note and disables the bit rate list. With no mode
// checked (id -1), both fields are disabled.
void CAacFamilyPage::UpdateEnabled() {
    const bool manual = !m_auto->isChecked();
    for (QAbstractButton* b : m_mode->buttons()) b->setEnabled(manual);
    m_advanced->setEnabled(manual);
    m_bitRate->setEnabled(manual && m_mode->checkedId() == 0);
    m_quality->setEnabled(manual && m_mode->checkedId() == 1);
    m_qualityNote->setEnabled(m_quality->isEnabled());
}

bool CAacFamilyPage::Validate() {
    AacPageValues& v = m_values;
    v.autoOn = m_auto->isChecked() ? 1 : 0;
    if (m_mode->checkedId() >= 0) v.vbr = m_mode->checkedId();
    // Commits any half-typed text to the spin edit, so value() reflects what the user sees.
    m_quality->interpretText();
    v.quality = m_quality->value();
    // The range is enforced only when quality is the enabled field, that is, Auto off and VBR
    // chosen.
    if (!v.autoOn && v.vbr && (v.quality < kMinAacQuality || v.quality > kMaxAacQuality)) {
        m_shell.ShowMessage(kBadQuality, MessageIcon::kExclamation);
        m_quality->setFocus();
        m_quality->selectAll();
        return false;
    }
    // The Sound section reports its own error through the shell. On failure, the fields below are
    // not written.
    if (!m_sound->Take(m_shell, v.sound)) return false;
    v.abrBitRate = SelectedValue(m_bitRate);
    v.tns = m_tns->isChecked() ? 1 : 0;
    v.midSide = m_midSide->isChecked() ? 1 : 0;
    if (m_mpeg && m_mpeg->checkedId() >= 0) v.mpegVersion = m_mpeg->checkedId();
    if (m_block->checkedId() >= 0) v.blockType = m_block->checkedId();
    if (m_tags) m_tags->Take(v.tags);
    return true;
}

// The AAC page asks for the MPEG version radios and adds no tag section, so m_tags stays null.
// Start runs last, once every base widget exists.
COptAacPage::COptAacPage(IWindowShell& shell, const AacPageValues& values, QWidget* parent)
    : CAacFamilyPage(shell, "aacPage", "AAC Options", true, values, parent) {
    Start();
}

}  // namespace brevimo
