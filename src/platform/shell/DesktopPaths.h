// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Folders the desktop defines for the user.
#pragma once

#include <string>

namespace brevimo {

// The XDG documents folder, created when missing unless `create` is false; empty when the
// desktop names none or it cannot be created.
std::string DocumentsFolderPath(bool create = true);

}  // namespace brevimo
