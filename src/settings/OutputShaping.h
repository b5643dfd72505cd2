// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "settings/Settings.h"

namespace brevimo {

// "Name=value" lines of every value that shapes the bytes of an output in the current output
// format (encoder, conditioning, amplification, tags, pictures, ReplayGain), for telling whether
// an output made earlier is still what these settings would make. Values that only place or pick
// files (folders, name rules, exists rule, filter, jobs) and the window's state are left out.
std::string OutputShapingText(const Settings& settings);

}  // namespace brevimo
