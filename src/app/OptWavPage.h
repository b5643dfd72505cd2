// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV page: presets and encoding values (bits in place of a bit rate), Sound.
#pragma once

#include "app/OptPresetPage.h"

namespace brevimo {

class COptWavPage : public CPresetPage {
    Q_OBJECT
public:
    COptWavPage(IWindowShell& shell, const PresetPageValues& values, QWidget* parent);
};

}  // namespace brevimo
