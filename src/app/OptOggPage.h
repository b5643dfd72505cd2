// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The OGG page: presets and encoding values, kept to the bit rates the encoder accepts at the
// chosen rate and channels; the tag section, Sound.
#pragma once

#include "app/OptPresetPage.h"

namespace brevimo {

class COptOggPage : public CPresetPage {
    Q_OBJECT
public:
    COptOggPage(IWindowShell& shell, const PresetPageValues& values, QWidget* parent);

protected:
    void RatePicked() override { Bound(); }
    void SecondPicked() override { Bound(); }
    void ChannelPicked() override { Bound(); }

private:
    void Bound();
};

}  // namespace brevimo
