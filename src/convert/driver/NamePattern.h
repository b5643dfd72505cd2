// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Output names made from tags ("{artist}/{album}/{track:02} {title}"), and names that FAT, exFAT
// and NTFS volumes accept.
#pragma once

#include <string>
#include <string_view>

#include "base/TagRecord.h"

namespace brevimo {

// A name component may take this many bytes (the Linux limit); the last component of a pattern
// keeps room below it for the extension and a "_N" number.
inline constexpr size_t kNameBytes = 255;
inline constexpr size_t kPatternNameBytes = kNameBytes - 32;

// The relative path (without extension) that `pattern` gives the source `source` with tags
// `tags`; '/' in the pattern makes folders. Fields: {artist} {albumartist} {album} {title}
// {track} {track:NN} {disc} {year} {genre} {name} {folder}. A missing field takes a fixed word
// ("Unknown Artist"), the title the source's name, a track 0, a disc 1. Every component is
// cleaned (CleanNameComponent), so the result never leaves the folder it is put below. Text in
// braces that names no field stays as it is.
std::string ExpandNamePattern(std::string_view pattern, const TagRecord& tags,
                              const std::string& source);

// One path component made safe on any Linux file system: '/', '\', control characters and bytes
// that are not UTF-8 become '_', leading dots go, "." and ".." and an empty name become "_", and
// the name is cut to `maxBytes` without splitting a character.
std::string CleanNameComponent(std::string_view text, size_t maxBytes = kNameBytes);

// A name valid on FAT, exFAT and NTFS: <>:"/\|?* and control characters become '_', trailing
// dots and spaces go, a reserved device name (CON, NUL, COM1 ...; with any extension) gets a '_'
// after it, and the name is cut to 255 UTF-16 units without splitting a character. `ext` (".mp3")
// is the part that must survive at the end; the cut falls before it.
std::string SafeFileName(std::string_view name, std::string_view ext = {});

// Each component of a relative path through SafeFileName; the last keeps room for `ext`.
std::string SafeRelativePath(std::string_view path, std::string_view ext);

// The source's own tags, for a name pattern: read before the conversion, since the name is
// needed first. Texts are UTF-8; empty when the file has none.
TagRecord ReadNameTags(const std::string& path, int typeCode);

// Whether the folder (or the nearest existing folder above it) lies on a vfat, exfat or ntfs
// volume, asked of the kernel.
bool OnWindowsVolume(const std::string& folder);

}  // namespace brevimo
