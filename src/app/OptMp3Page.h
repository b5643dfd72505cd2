// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The MP3 page: presets and encoding values, the tag section with the ID3 versions, Sound.
#pragma once

#include "app/OptPresetPage.h"

namespace brevimo {

class COptMp3Page : public CPresetPage {
    Q_OBJECT
public:
    COptMp3Page(IWindowShell& shell, const PresetPageValues& values, QWidget* parent);
    bool Validate() override;

protected:
    void RatePicked() override;
    void SecondPicked() override;

private:
    QButtonGroup* m_version;
};

}  // namespace brevimo
