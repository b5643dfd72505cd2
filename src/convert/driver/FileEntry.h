// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One row of the file list: the input and its facts, and the output of its last conversion.
#pragma once

#include <cstdint>
#include <string>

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
};

}  // namespace brevimo
