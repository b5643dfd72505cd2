// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The MP4/M4A/M4B page: the AAC encoding part without the MPEG version, the tag section with
// MP4 wording and no Copyright, Sound.
#pragma once

#include "app/OptAacPage.h"

namespace brevimo {

class COptM4aPage : public CAacFamilyPage {
    Q_OBJECT
public:
    COptM4aPage(IWindowShell& shell, const AacPageValues& values, QWidget* parent);
};

}  // namespace brevimo
