// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The FLAC page: the compression level; "Same as original file" or a chosen sample rate, bit
// depth and channels; the tag section, Sound.
#pragma once

#include "app/OptPage.h"

namespace brevimo {

class COptFlacPage : public COptPage {
    Q_OBJECT
public:
    COptFlacPage(IWindowShell& shell, const FlacPageValues& values, QWidget* parent);
    bool Validate() override;
    const FlacPageValues& Values() const { return m_values; }

private:
    void UpdateEnabled();
    FlacPageValues m_values;
    CSpinEdit* m_level;
    QCheckBox* m_auto;
    QComboBox *m_rate, *m_bits;
    QButtonGroup* m_channels;
    CTagSection* m_tags;
    CSoundSection* m_sound;
};

}  // namespace brevimo
