// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Tags and pictures as mutagen reads them: a tag reader written apart from TagLib and FFmpeg, run
// through the system's Python.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace brevimo::test {

struct MutagenPicture {
    int type = -1;  // -1 where the format keeps no picture type (MP4 covr)
    std::string mime, description, data;
};

struct MutagenFile {
    bool ok = false;  // mutagen recognised the file and its tags
    // Every item under the format's own name ("aART", "----:com.apple.iTunes:ISRC",
    // "WM/PartOfSet"), each value as text: number pairs as "n/total", flags as "1" or "0".
    std::map<std::string, std::vector<std::string>> items;
    std::vector<MutagenPicture> pictures;  // MP4 covr, ASF WM/Picture, FLAC/ID3 pictures
};

MutagenFile ReadMutagen(const std::string& path);

// Whether the system's Python has mutagen (tests that need it skip without it).
bool HaveMutagen();

}  // namespace brevimo::test
