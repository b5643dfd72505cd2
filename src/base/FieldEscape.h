// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One field of a tab-separated line: a name may hold any byte but NUL, so the characters that
// would break the line apart are written as C escapes.
#pragma once

#include <string>
#include <string_view>

namespace brevimo {

// '\\', tab, newline and carriage return as \\, \t, \n, \r; every other byte as it is.
std::string EscapeField(std::string_view field);
// The inverse of EscapeField.
std::string UnescapeField(std::string_view field);

}  // namespace brevimo
