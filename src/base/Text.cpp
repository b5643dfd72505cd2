// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Text.h"

#include <cstdint>

namespace brevimo {

namespace {

// Decodes the character at text[i]; returns its length in bytes, 0 when the bytes there are not
// a well-formed UTF-8 sequence (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeAt(std::string_view text, size_t i, char32_t& c) {
    // The cast to uint8_t keeps bytes of 0x80 and above from turning negative where char is
    // signed, so the mask tests below see the raw bit patterns.
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    size_t length;
    char32_t min;
    // The lead byte's high bits give the sequence length, and the rest seed the value: for 0xC3,
    // 0xC3 & 0x1F = 0x03 with a length of 2.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // This checks the length before any continuation byte is read, so a sequence cut off by the
    // text's end is rejected.
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        const size_t n = DecodeAt(text, i, c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Utf8OrLatin1(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    std::string utf8;
    utf8.reserve(text.size() * 2);
    for (char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // A Latin-1 byte of 0x80 or more has a top value of 2 or 3, so 0xE9 becomes C3 A9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

int ToUtf8(std::string_view text, std::string& utf8) {
    if (text.empty() || !IsValidUtf8(text)) return -1;
    utf8.assign(text);
    return 0;
}

namespace {

void PutUtf16(char32_t c, std::u16string& out) {
    // For U+1F600, 0xF600 splits into 0x3D and 0x200, giving D83D DE00.
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

}  // namespace

bool ToUtf16(std::string_view text, std::u16string& utf16) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        const size_t n = DecodeAt(text, i, c);
        if (n == 0) return false;
        i += n;
        PutUtf16(c, out);
    }
    // The output is assigned only after every character decodes, so a failure leaves utf16 as it
    // was.
    utf16 = std::move(out);
    return true;
}

std::u16string ToUtf16Lossy(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        const size_t n = DecodeAt(text, i, c);
        if (n == 0) {
            out.push_back(u'\uFFFD');
            // The index moves one byte at a time, so each stray continuation byte after a bad lead
            // also fails and gets its own U+FFFD.
            ++i;
            continue;
        }
        i += n;
        PutUtf16(c, out);
    }
    return out;
}

}  // namespace brevimo
