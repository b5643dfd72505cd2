// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/driver/NamePattern.h"

#include <sys/statfs.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "base/PathUtils.h"
#include "base/Text.h"
#include "platform/bass/Decoder.h"
#include "sources/InputTypes.h"
#include "sources/Mp4Tags.h"
#include "tags/TagFill.h"

namespace brevimo {

namespace {

// The length of the UTF-8 sequence at text[i], 0 when none starts there.
size_t Utf8Length(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Reads the length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3,
    // 11110xxx gives 4. A continuation byte gives 0. For example, 0xC3 >> 5 is 6, so 2.
    // IsValidUtf8 then checks the following bytes.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    return IsValidUtf8(text.substr(i, n)) ? n : 0;
}

// Walks the characters of `text`, bytes that start no UTF-8 character one by one (length 0).
template <class F>
void ForEachChar(std::string_view text, F&& f) {
    // Each step moves at least one byte, so a stray byte reaches `f` alone with valid false.
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Length(text, i);
        f(text.substr(i, n ? n : 1), n != 0);
        i += n ? n : 1;
    }
}

// The longest start of `text` within `maxBytes`, cut between characters.
std::string_view CutBytes(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // Starts at the first excluded byte and steps back over continuation bytes, so a character
    // crossing the limit is dropped whole. For example, "aé" (61 C3 A9) with maxBytes 2 stops at
    // A9 and gives "a".
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string TrimSpaces(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    return std::string(text.substr(a, b - a));
}

// Gives the folder directly holding the file: "/music/album/x.wav" gives "album". No slash, or
// only the root slash as in "/x.wav", gives empty.
std::string FolderNameOf(const std::string& source) {
    const auto slash = source.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    const auto before = source.rfind('/', slash - 1);
    return source.substr(before == std::string::npos ? 0 : before + 1,
                         slash - (before == std::string::npos ? 0 : before + 1));
}

std::string StemOf(const std::string& source) {
    const std::string name = FileNameOf(source);
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

// Pads with zeros up to `width` and keeps longer numbers whole: (7, 2) gives "07" and (123, 2)
// gives "123".
std::string Padded(int number, int width) {
    std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width - static_cast<int>(digits.size())), '0');
    return digits;
}

// Skips leading spaces and reads digits. It stops growing past 9999999 so the int cannot overflow.
// "3/12" gives 3; no digits gives 0.
int LeadingNumberOf(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > 9999999) break;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The text of field `name` (without braces), or nothing when no field has that name.
bool FieldText(std::string_view name, const TagRecord& tags, const std::string& source,
               std::string& out) {
    // Every named field succeeds. An empty or all-space value takes the fallback word instead.
    auto orWord = [&](const std::string& value, const char* word) {
        const std::string trimmed = TrimSpaces(value);
        out = trimmed.empty() ? word : trimmed;
        return true;
    };
    std::string_view field = name;
    int width = 0;
    // "track:02" gives field "track" and width 2. One or two digits are required, and only track
    // and disc take a width. So "{artist:2}" or "{track:}" return false and stay literal pattern
    // text.
    if (const auto colon = name.find(':'); colon != std::string_view::npos) {
        field = name.substr(0, colon);
        const std::string_view digits = name.substr(colon + 1);
        if (digits.empty() || digits.size() > 2 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        width = LeadingNumberOf(digits);
        if (field != "track" && field != "disc") return false;
    }
    if (field == "artist") return orWord(tags.artist, "Unknown Artist");
    if (field == "albumartist") {
        const std::string own = TrimSpaces(tags.Extra("ALBUMARTIST"));
        return orWord(own.empty() ? tags.artist : own, "Unknown Artist");
    }
    if (field == "album") return orWord(tags.album, "Unknown Album");
    if (field == "title") return orWord(tags.title, StemOf(source).c_str());
    if (field == "year") return orWord(tags.year, "Unknown Year");
    if (field == "genre") return orWord(tags.genre, "Unknown Genre");
    if (field == "name") return orWord(StemOf(source), "_");
    if (field == "folder") return orWord(FolderNameOf(source), "_");
    if (field == "track") {
        // Takes tags.track when it is positive, else the leading number of trackText ("4/10" gives
        // 4), else 0.
        const int track = tags.track > 0 ? tags.track : LeadingNumberOf(tags.trackText);
        out = Padded(track, width);
        return true;
    }
    if (field == "disc") {
        // A missing, unreadable or zero DISCNUMBER gives disc 1.
        const int disc = LeadingNumberOf(tags.Extra("DISCNUMBER"));
        out = Padded(disc > 0 ? disc : 1, width);
        return true;
    }
    return false;
}

// ReservedLength compares against these after upper-casing, so any letter case matches.
constexpr std::array<std::string_view, 22> kReservedNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

// The length of the device name `name` starts with when it names a device ("nul.txt" and
// "NUL .mp3" are the device too), else 0.
size_t ReservedLength(std::string_view name) {
    // Takes the text before the first dot, drops trailing spaces and upper-cases it. "nul .mp3"
    // becomes "NUL" and gives 3, where SafeFileName inserts its '_'.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    std::string upper(stem);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (std::string_view reserved : kReservedNames)
        if (upper == reserved) return reserved.size();
    return 0;
}

// UTF-16 units of one UTF-8 character.
size_t Utf16Units(std::string_view ch) {
    // A 4-byte UTF-8 character lies outside the basic plane and takes a surrogate pair. Shorter
    // characters and stray bytes count as one unit.
    return ch.size() == 4 ? 2 : 1;
}

// The longest start of `text` within `units` UTF-16 units, cut between characters.
std::string CutUtf16(std::string_view text, size_t units) {
    std::string out;
    size_t used = 0;
    bool full = false;
    ForEachChar(text, [&](std::string_view ch, bool) {
        // Once one character does not fit, `full` rejects every later one, so the result is always
        // a prefix.
        if (full || used + Utf16Units(ch) > units) {
            full = true;
            return;
        }
        used += Utf16Units(ch);
        out += ch;
    });
    return out;
}

}  // namespace

std::string CleanNameComponent(std::string_view text, size_t maxBytes) {
    std::string out;
    out.reserve(text.size());
    ForEachChar(text, [&](std::string_view ch, bool valid) {
        const auto c = static_cast<unsigned char>(ch[0]);
        if (!valid || c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            out += '_';
        else
            out += ch;
    });
    // Removes all leading dots, so "." and ".." become empty and ".x" becomes "x". Spaces are
    // trimmed before and after the cut, because the cut can expose a trailing space.
    const size_t dots = out.find_first_not_of('.');
    out.erase(0, dots == std::string::npos ? out.size() : dots);
    out = TrimSpaces(CutBytes(TrimSpaces(out), maxBytes));
    if (out.empty()) out = "_";
    return out;
}

std::string ExpandNamePattern(std::string_view pattern, const TagRecord& tags,
                              const std::string& source) {
    std::string path;
    std::string component;
    // Every component but the last may take kNameBytes. The last takes kPatternNameBytes, leaving
    // room for the extension and a "_N".
    auto endComponent = [&](bool last) {
        // Pieces of the pattern itself that hold nothing ("a//b", a leading '/') make no folder.
        if (TrimSpaces(component).empty() && !last) {
            component.clear();
            return;
        }
        if (!path.empty()) path += '/';
        path += CleanNameComponent(component, last ? kPatternNameBytes : kNameBytes);
        component.clear();
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '/') {
            endComponent(false);
            continue;
        }
        if (c == '{') {
            // With no closing brace, or text that names no field, the '{' is added as a literal
            // and scanning continues with the next character. So "{foo}" stays in the name as
            // written.
            const auto close = pattern.find('}', i);
            std::string text;
            if (close != std::string_view::npos &&
                FieldText(pattern.substr(i + 1, close - i - 1), tags, source, text)) {
                // A tag's '/' is a character of the name, never a folder.
                for (char& t : text)
                    if (t == '/' || t == '\\') t = '_';
                component += text;
                i = close;
                continue;
            }
        }
        component += c;
    }
    // The last component is always emitted. If empty, CleanNameComponent makes it "_", so the path
    // always ends in a file name.
    endComponent(true);
    return path;
}

std::string SafeFileName(std::string_view name, std::string_view ext) {
    std::string stem;
    // `name` is expected to end in `ext`, so the stem is the name minus ext.size() bytes.
    ForEachChar(name.substr(0, name.size() - ext.size()), [&](std::string_view ch, bool valid) {
        const auto c = static_cast<unsigned char>(ch[0]);
        const bool bad = !valid || c < 0x20 || c == 0x7F ||
                         std::string_view("<>:\"/\\|?*").find(ch[0]) != std::string_view::npos;
        stem += bad ? std::string_view("_") : ch;
    });
    size_t extUnits = 0;
    ForEachChar(ext, [&](std::string_view ch, bool) { extUnits += Utf16Units(ch); });
    // Leaves 255 units minus the extension's units for the stem. An extension of 255 units or more
    // leaves an empty stem.
    stem = CutUtf16(stem, extUnits < 255 ? 255 - extUnits : 0);
    auto trimEnd = [](std::string& s) {
        while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
    };
    // Trailing dots and spaces are trimmed only without an extension. With one, the name ends in
    // `ext`.
    if (ext.empty()) trimEnd(stem);
    if (stem.empty() && ext.empty()) stem = "_";
    std::string out = stem + std::string(ext);
    // "CON.mp3" gives device length 3, so the stem becomes "CON_" and the name "CON_.mp3". The
    // second cut keeps the added '_' within the limit.
    if (const size_t device = ReservedLength(out)) {
        stem.insert(device, "_");
        stem = CutUtf16(stem, extUnits < 255 ? 255 - extUnits : 0);
        out = stem + std::string(ext);
    }
    return out;
}

std::string SafeRelativePath(std::string_view path, std::string_view ext) {
    std::string out;
    const std::vector<std::string> pieces = SplitText(path, '/');
    for (size_t i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        // Empty pieces, from "a//b" or a leading '/', make no folder. An empty last piece still
        // yields a name.
        if (pieces[i].empty() && !last) continue;
        if (!out.empty()) out += '/';
        // The last piece is the name without extension: the extension is added after.
        std::string name =
            last ? SafeFileName(pieces[i] + std::string(ext), ext) : SafeFileName(pieces[i]);
        // SafeFileName keeps `ext` whole at the end, so erasing ext.size() bytes leaves the
        // cleaned stem.
        if (last) name.erase(name.size() - ext.size());
        out += name;
    }
    return out;
}

TagRecord ReadNameTags(const std::string& path, int typeCode) {
    TagRecord tags;
    // MP4 sources try ReadMp4Tags first. Other types, and MP4 files it fails on, go through the
    // decoder's tag reader.
    if (!(typeCode == kInputMp4 && ReadMp4Tags(path, tags))) bass::detail::ReadTags(path, tags);
    for (std::string TagRecord::*text : kTagRecordTexts) tags.*text = Utf8OrLatin1(tags.*text);
    tags.track = LeadingNumber(tags.trackText);
    return tags;
}

bool OnWindowsVolume(const std::string& folder) {
    constexpr int64_t kVfat = 0x4d44, kExfat = 0x2011BAB0, kNtfs = 0x5346544e, kNtfs3 = 0x7366746e,
                      kFuseblk = 0x65735546;
    std::string at = folder.empty() ? "." : folder;
    struct statfs fs;
    for (;;) {
        if (::statfs(at.c_str(), &fs) == 0) break;
        if (errno != ENOENT && errno != ENOTDIR) return false;
        // A folder not made yet lies on the volume of the nearest one above it.
        while (at.size() > 1 && at.back() == '/') at.pop_back();
        const auto slash = at.rfind('/');
        if (slash == std::string::npos) {
            at = ".";
        } else if (slash == 0) {
            if (at == "/") return false;
            at = "/";
        } else {
            at = at.substr(0, slash);
        }
    }
    // Masking to 32 bits lets an f_type that came through sign-extended compare equal to the
    // constants.
    const int64_t type = static_cast<int64_t>(fs.f_type) & 0xffffffff;
    // Block-device FUSE file systems are the NTFS and exFAT drivers in user space.
    return type == kVfat || type == kExfat || type == kNtfs || type == kNtfs3 || type == kFuseblk;
}

}  // namespace brevimo
