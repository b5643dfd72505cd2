// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptAmrPage.h"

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

namespace brevimo {

namespace {

// A band's column in grid column `id`: its radio (button `id` of `type`) above its bit rate
// list, which is returned.
QComboBox* AddBand(QGroupBox* group, QGridLayout* grid, QButtonGroup* type, int id,
                   const char* radioText, const char* radioName, const char* listName) {
    // The radio's id also picks the grid column, so NB sits in column 0 and WB in column 1, each
    // radio above its bit rate list.
    auto* column = new QVBoxLayout;
    auto* radio = new QRadioButton(radioText, group);
    radio->setObjectName(radioName);
    type->addButton(radio, id);
    column->addWidget(radio);
    auto* label = new QLabel("&Bit Rate:", group);
    auto* list = new QComboBox(group);
    list->setObjectName(listName);
    label->setBuddy(list);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(list, 1);
    column->addLayout(row);
    grid->addLayout(column, 0, id);
    return list;
}

}  // namespace

COptAmrPage::COptAmrPage(IWindowShell& shell, const AmrPageValues& values, QWidget* parent)
    : COptPage(shell, "amrPage", "AMR/AWB Options", parent), m_values(values) {
    const char* const nbRates[] = {"4.75 kbps", "5.15kbps",  "5.9 kbps",  "6.7 kbps",
                                   "7.4 kbps",  "7.95 kbps", "10.2 kbps", "12.2 kbps"};
    const char* const wbRates[] = {"6.60",  "8.85",  "12.65", "14.25", "15.85",
                                   "18.25", "19.85", "23.05", "23.85"};
    // Each item's value is its position, so stored modes are indexes into the text arrays. When
    // SelectValue finds no item with the stored mode, index 4 is selected: for example, NB mode 12
    // shows "7.4 kbps", and WB or AWB shows "15.85 kbps".
    auto fill = [](QComboBox* box, auto& texts, const char* suffix, int mode) {
        int value = 0;
        for (const char* text : texts) AddItem(box, QString(text) + suffix, value++);
        if (!SelectValue(box, mode)) box->setCurrentIndex(4);
    };

    auto* amr = new QGroupBox("AMR Encoding Parameters", this);
    auto* grid = new QGridLayout(amr);
    m_type = new QButtonGroup(amr);
    m_nb = AddBand(amr, grid, m_type, 0, "NB (Narrow Band, 8000 Hz)", "nbRadio", "nbModeList");
    // The NB texts already carry their unit, so the suffix is empty. The WB texts get " kbps"
    // appended.
    fill(m_nb, nbRates, "", values.nbMode);
    m_wb = AddBand(amr, grid, m_type, 1, "WB (Wide Band, 16000 Hz)", "wbRadio", "wbModeList");
    fill(m_wb, wbRates, " kbps", values.wbMode);
    m_dtx = new QCheckBox("&Enable DTX (Discontinuous Transmission)", amr);
    m_dtx->setObjectName("amrDtxCheck");
    // A single DTX box spans both band columns and applies to whichever band is chosen.
    grid->addWidget(m_dtx, 1, 0, 1, 2);
    m_layout->addWidget(amr);

    auto* awb = new QGroupBox("AWB Encoding Parameters", this);
    auto* awbGrid = new QGridLayout(awb);
    // AWB's sample rate is fixed, so it is shown as text with no control behind it.
    auto* rate = new QLabel("Sample Frequency: 16000 Hz", awb);
    rate->setObjectName("awbRateText");
    awbGrid->addWidget(rate, 0, 0, 1, 2);
    auto* awbLabel = new QLabel("&Bit Rate:", awb);
    m_awb = new QComboBox(awb);
    m_awb->setObjectName("awbModeList");
    awbLabel->setBuddy(m_awb);
    // AWB reuses the WB rate texts but keeps its own stored mode, awbMode.
    fill(m_awb, wbRates, " kbps", values.awbMode);
    awbGrid->addWidget(awbLabel, 1, 0);
    awbGrid->addWidget(m_awb, 1, 1, Qt::AlignLeft);
    m_awbDtx = new QCheckBox("&Enable DTX (Discontinuous Transmission)", awb);
    m_awbDtx->setObjectName("awbDtxCheck");
    awbGrid->addWidget(m_awbDtx, 2, 0, 1, 2);
    awbGrid->setColumnStretch(1, 1);
    m_layout->addWidget(awb);

    m_sound = new CSoundSection(this);
    m_layout->addWidget(m_sound);
    m_layout->addStretch();

    // The band is checked before UpdateEnabled runs, so the matching list starts enabled. The
    // handler then keeps this in step with later clicks.
    Check(m_type, values.type);
    m_dtx->setChecked(values.dtx != 0);
    m_awbDtx->setChecked(values.awbDtx != 0);
    m_sound->Load(values.sound);
    UpdateEnabled();
    connect(m_type, &QButtonGroup::idClicked, this, [this] { UpdateEnabled(); });
}

// Only the chosen band's list is enabled, and with no band checked both are disabled. The DTX
// boxes and the AWB list are left enabled.
void COptAmrPage::UpdateEnabled() {
    m_nb->setEnabled(m_type->checkedId() == 0);
    m_wb->setEnabled(m_type->checkedId() == 1);
}

// Sound is validated first, so a failure stores nothing. Every list is read, even the disabled
// band's, so its choice is kept for next time.
bool COptAmrPage::Validate() {
    if (!m_sound->Take(m_shell, m_values.sound)) return false;
    if (m_type->checkedId() >= 0) m_values.type = m_type->checkedId();
    m_values.nbMode = SelectedValue(m_nb);
    m_values.wbMode = SelectedValue(m_wb);
    m_values.awbMode = SelectedValue(m_awb);
    m_values.dtx = m_dtx->isChecked() ? 1 : 0;
    m_values.awbDtx = m_awbDtx->isChecked() ? 1 : 0;
    return true;
}

}  // namespace brevimo
