// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The AMR/AWB page: the AMR band and bit rates, the AWB bit rate, DTX for each, Sound.
#pragma once

#include "app/OptPage.h"

namespace brevimo {

class COptAmrPage : public COptPage {
    Q_OBJECT
public:
    COptAmrPage(IWindowShell& shell, const AmrPageValues& values, QWidget* parent);
    bool Validate() override;
    const AmrPageValues& Values() const { return m_values; }

private:
    void UpdateEnabled();
    AmrPageValues m_values;
    QButtonGroup* m_type;
    QComboBox *m_nb, *m_wb, *m_awb;
    QCheckBox *m_dtx, *m_awbDtx;
    CSoundSection* m_sound;
};

}  // namespace brevimo
