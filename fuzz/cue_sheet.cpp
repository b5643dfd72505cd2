// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz harness of the CUE sheet parser: any bytes either parse into a sheet whose tracks point
// at its files and whose spans run forwards, or are refused with a message.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Text.h"
#include "sources/CueSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brevimo;
    CueSheet sheet;
    std::string error;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!ParseCueSheet(bytes, sheet, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (sheet.tracks.empty() || sheet.files.empty()) __builtin_trap();
    for (size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& t = sheet.tracks[i];
        if (t.file >= sheet.files.size() || t.start < 0) __builtin_trap();
        const CueSpan span = CueTrackSpan(sheet, i);
        if (span.start < 0 || (span.end >= 0 && span.end <= span.start)) __builtin_trap();
        if (CdFramesToSamples(span.start, 192000) < 0) __builtin_trap();
        const TagRecord tags = CueTrackTags(sheet, i);
        for (auto field : kTagRecordTexts)
            if (!IsValidUtf8(tags.*field)) __builtin_trap();
    }
    return 0;
}
