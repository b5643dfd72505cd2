// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one text helper: UTF-8 checks and the conversions at library boundaries (Latin-1 in,
// UTF-16 out). Texts are UTF-8 throughout the program, so the conversion to UTF-8 is a check: a
// text that is not valid UTF-8 cannot be handed on as such.
#pragma once

#include <string>
#include <string_view>

namespace brevimo {

bool IsValidUtf8(std::string_view text);

// The one rule for a tag text from outside: valid UTF-8 is taken as it is; any other text is
// read as Latin-1, each byte its own character, and comes back as UTF-8.
std::string Utf8OrLatin1(std::string_view text);

// 0 with utf8 set to the text; -1 (utf8 untouched) when the text is empty or not valid UTF-8.
int ToUtf8(std::string_view text, std::string& utf8);

// The text as UTF-16 (surrogate pairs for characters beyond the basic plane); false (utf16
// untouched) when the text is not valid UTF-8.
bool ToUtf16(std::string_view text, std::u16string& utf16);

// The text as UTF-16 whatever it holds: each byte that does not start a well-formed sequence
// becomes U+FFFD.
std::u16string ToUtf16Lossy(std::string_view text);

}  // namespace brevimo
