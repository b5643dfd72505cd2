// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One row of the file list: the input and its facts, and the output of its last conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sources/CueSheet.h"
#include "sources/InputTypes.h"

namespace brevimo {

struct FileEntry {
    std::string path;
    int channels = 0;
    int channelMode = 4;  // MPEG channel mode, for MP3 input
    int sampleRate = 0;
    int bitrateKbps = 0;
    uint32_t durationSeconds = 0;
    int typeCode = kInputOther;
    std::string outputPath;  // empty until a conversion of this row succeeded
    // Set when the row is one track of a CUE sheet: `path` is then the audio file the track is
    // cut from, and (path, track) is what tells the row apart.
    std::optional<CueCut> cue;
};

// The path the output's name is made from: the source itself, or for a sheet's track a name
// beside the audio file, "07 - Title" ("07" without a title), that TargetBase and NumberingBase
// take apart like a file's.
std::string NamingSource(const FileEntry& entry);

// The row's name where one line stands for it: the path, with "#<track>" for a sheet's track.
inline std::string RowName(const FileEntry& entry) {
    return entry.cue ? entry.path + "#" + std::to_string(entry.cue->track) : entry.path;
}

}  // namespace brevimo
