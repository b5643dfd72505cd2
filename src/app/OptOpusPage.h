// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The Opus page: Auto or a chosen bit rate and channels; rate control, application and
// complexity; the tag section, Sound.
#pragma once

#include "app/OptPage.h"

namespace brevimo {

class COptOpusPage : public COptPage {
    Q_OBJECT
public:
    COptOpusPage(IWindowShell& shell, const OpusPageValues& values, QWidget* parent);
    bool Validate() override;
    const OpusPageValues& Values() const { return m_values; }

private:
    void UpdateEnabled();
    OpusPageValues m_values;
    QCheckBox* m_auto;
    CSpinEdit* m_bitRate;
    QButtonGroup* m_channels;
    QButtonGroup* m_mode;
    QButtonGroup* m_application;
    QComboBox* m_complexity;
    CTagSection* m_tags;
    CSoundSection* m_sound;
};

}  // namespace brevimo
