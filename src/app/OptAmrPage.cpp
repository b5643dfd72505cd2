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

COptAmrPage::COptAmrPage(IWindowShell& shell, const AmrPageValues& values, QWidget* parent)
    : COptPage(shell, "amrPage", "AMR/AWB Options", parent), m_values(values) {
    const char* const nbRates[] = {"4.75 kbps", "5.15kbps",  "5.9 kbps",  "6.7 kbps",
                                   "7.4 kbps",  "7.95 kbps", "10.2 kbps", "12.2 kbps"};
    const char* const wbRates[] = {"6.60",  "8.85",  "12.65", "14.25", "15.85",
                                   "18.25", "19.85", "23.05", "23.85"};
    auto fill = [](QComboBox* box, auto& texts, const char* suffix, int mode) {
        int value = 0;
        for (const char* text : texts) AddItem(box, QString(text) + suffix, value++);
        if (!SelectValue(box, mode)) box->setCurrentIndex(4);
    };

    auto* amr = new QGroupBox("AMR Encoding Parameters", this);
    auto* grid = new QGridLayout(amr);
    auto* nbColumn = new QVBoxLayout;
    auto* wbColumn = new QVBoxLayout;
    m_type = new QButtonGroup(amr);
    auto* nbRadio = new QRadioButton("NB (Narrow Band, 8000 Hz)", amr);
    nbRadio->setObjectName("nbRadio");
    m_type->addButton(nbRadio, 0);
    nbColumn->addWidget(nbRadio);
    auto* nbLabel = new QLabel("&Bit Rate:", amr);
    m_nb = new QComboBox(amr);
    m_nb->setObjectName("nbModeList");
    nbLabel->setBuddy(m_nb);
    fill(m_nb, nbRates, "", values.nbMode);
    auto* nbRow = new QHBoxLayout;
    nbRow->addWidget(nbLabel);
    nbRow->addWidget(m_nb, 1);
    nbColumn->addLayout(nbRow);

    auto* wbRadio = new QRadioButton("WB (Wide Band, 16000 Hz)", amr);
    wbRadio->setObjectName("wbRadio");
    m_type->addButton(wbRadio, 1);
    wbColumn->addWidget(wbRadio);
    auto* wbLabel = new QLabel("&Bit Rate:", amr);
    m_wb = new QComboBox(amr);
    m_wb->setObjectName("wbModeList");
    wbLabel->setBuddy(m_wb);
    fill(m_wb, wbRates, " kbps", values.wbMode);
    auto* wbRow = new QHBoxLayout;
    wbRow->addWidget(wbLabel);
    wbRow->addWidget(m_wb, 1);
    wbColumn->addLayout(wbRow);
    grid->addLayout(nbColumn, 0, 0);
    grid->addLayout(wbColumn, 0, 1);
    m_dtx = new QCheckBox("&Enable DTX (Discontinuous Transmission)", amr);
    m_dtx->setObjectName("amrDtxCheck");
    grid->addWidget(m_dtx, 1, 0, 1, 2);
    m_layout->addWidget(amr);

    auto* awb = new QGroupBox("AWB Encoding Parameters", this);
    auto* awbGrid = new QGridLayout(awb);
    auto* rate = new QLabel("Sample Frequency: 16000 Hz", awb);
    rate->setObjectName("awbRateText");
    awbGrid->addWidget(rate, 0, 0, 1, 2);
    auto* awbLabel = new QLabel("&Bit Rate:", awb);
    m_awb = new QComboBox(awb);
    m_awb->setObjectName("awbModeList");
    awbLabel->setBuddy(m_awb);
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

    Check(m_type, values.type);
    m_dtx->setChecked(values.dtx != 0);
    m_awbDtx->setChecked(values.awbDtx != 0);
    m_sound->Load(values.sound);
    UpdateEnabled();
    connect(m_type, &QButtonGroup::idClicked, this, [this] { UpdateEnabled(); });
}

void COptAmrPage::UpdateEnabled() {
    m_nb->setEnabled(m_type->checkedId() == 0);
    m_wb->setEnabled(m_type->checkedId() == 1);
}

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
