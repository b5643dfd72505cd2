// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one text helper: what counts as UTF-8, and UTF-16 out of any bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Text.h"

namespace brevimo {
namespace {

TEST(Text, Utf8AndItsUtf16) {
    struct Case {
        std::string bytes;
        bool valid;
        std::u16string lossy;  // what ToUtf16Lossy gives
    };
    const Case cases[] = {
        {"", true, u""},
        {"Caf\xC3\xA9", true, u"Caf\u00E9"},
        {"\xE2\x82\xAC", true, u"\u20AC"},
        {"\xF0\x9F\x8E\xB5", true, u"\U0001F3B5"},  // a surrogate pair
        {"Caf\xE9", false, u"Caf\uFFFD"},            // Latin-1
        {"\xC0\xAF", false, u"\uFFFD\uFFFD"},        // overlong
        {"\xED\xA0\x80", false, u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
        {"\xF4\x90\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"a\xE2\x82", false, u"a\uFFFD\uFFFD"},      // cut short
        {"\xFF\xFEz", false, u"\uFFFD\uFFFDz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
        EXPECT_EQ(ToUtf16Lossy(c.bytes), c.lossy);
        std::u16string strict = u"untouched";
        EXPECT_EQ(ToUtf16(c.bytes, strict), c.valid);
        EXPECT_EQ(strict, c.valid ? c.lossy : u"untouched");
        EXPECT_EQ(Utf8OrLatin1(c.bytes).size(), c.valid ? c.bytes.size() : c.bytes.size() +
                      static_cast<size_t>(std::count_if(c.bytes.begin(), c.bytes.end(),
                                                        [](char b) { return b & 0x80; })));
    }
}

}  // namespace
}  // namespace brevimo
