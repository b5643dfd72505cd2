// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The AAC page, and the encoding part it shares with the MP4/M4A/M4B page: Auto, average or
// variable bit rate, the advanced options, Reset; then Sound.
#pragma once

#include "app/OptPage.h"

namespace brevimo {

// The AAC page and the MP4/M4A/M4B page (no MPEG version, a tag section) alike.
class CAacFamilyPage : public COptPage {
    Q_OBJECT
public:
    bool Validate() override;
    const AacPageValues& Values() const { return m_values; }

protected:
    // The encoding section; with `mpegChoice` the MPEG version radios (ADTS carries either).
    CAacFamilyPage(IWindowShell& shell, const char* name, const QString& caption, bool mpegChoice,
                   const AacPageValues& values, QWidget* parent);
    // Call at the end of a subclass constructor: the Sound section, the values, the handlers.
    void Start();

    AacPageValues m_values;
    CTagSection* m_tags = nullptr;

private:
    void Show(const AacPageValues& values);
    void UpdateEnabled();
    QCheckBox* m_auto;
    QButtonGroup* m_mode;
    QComboBox* m_bitRate;
    CSpinEdit* m_quality;
    QLabel* m_qualityNote;
    QCheckBox *m_tns, *m_midSide;
    QButtonGroup* m_mpeg = nullptr;
    QButtonGroup* m_block;
    QGroupBox* m_advanced;
    QPushButton* m_reset;
    CSoundSection* m_sound = nullptr;
};

class COptAacPage : public CAacFamilyPage {
    Q_OBJECT
public:
    COptAacPage(IWindowShell& shell, const AacPageValues& values, QWidget* parent);
};

}  // namespace brevimo
