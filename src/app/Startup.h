// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program's start-up uses the same decoder start and stop as the CLI.
#pragma once

#include "convert/driver/DecoderStartup.h"

namespace brevimo {

inline constexpr const char* kStartupFailure = kInitFailureMessage;

}  // namespace brevimo
