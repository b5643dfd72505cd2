// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/routines/OutputFormats.h"

#include <array>

#include "base/PathUtils.h"
#include "convert/routines/ConversionRoutine.h"
#include "settings/Settings.h"

namespace brevimo {

namespace {

// In the window's order. M4A is offered twice, once under the name iPod and iTunes users look
// for. A routine joins its row when the build gains the format's writer.
const std::array<OutputFormatInfo, 13> kOutputFormats = {{
    {kFormatMp3, "MP3", ".mp3", ConvertToMp3},
    {kFormatWav, "WAV", ".wav", ConvertToWav},
    {kFormatWma, "WMA", ".wma", ConvertToWma},
    {kFormatOgg, "OGG", ".ogg", ConvertToOgg},
    {kFormatAac, "AAC", ".aac", ConvertToAac},
    {kFormatM4a, "M4A", ".m4a", nullptr, "AAC for iPod/iTunes", true},
    {kFormatMp4, "MP4", ".mp4", ConvertToMp4},
    {kFormatM4a, "M4A", ".m4a", ConvertToMp4},
    {kFormatM4b, "M4B", ".m4b", ConvertToMp4},
    {kFormatAmr, "AMR", ".amr", ConvertToAmr},
    {kFormatAwb, "AWB", ".awb", ConvertToAmr},
    {kFormatFlac, "FLAC", ".flac", ConvertToFlac},
    {kFormatOpus, "Opus", ".opus", ConvertToOpus},
}};

}  // namespace

// Hands out every row, alias rows included, in the table's window order.
std::span<const OutputFormatInfo> OutputFormatTable() {
    return kOutputFormats;
}

// Alias rows are skipped, so for the M4A code the lookup passes the iPod/iTunes row and returns
// the later M4A row, whose routine is ConvertToMp4; an unknown code gives nullptr.
const OutputFormatInfo* FindOutputFormat(int code) {
    for (const auto& f : kOutputFormats)
        if (f.code == code && !f.alias) return &f;
    return nullptr;
}

// An alias row has no routine of its own, so it counts as available when the real row of its code
// has one.
bool IsAvailable(const OutputFormatInfo& format) {
    const OutputFormatInfo* row = format.alias ? FindOutputFormat(format.code) : &format;
    return row && row->routine;
}

// A known code whose row has no routine yields nullptr, the same as an unknown code.
const OutputFormatInfo* FindAvailableOutputFormat(int code) {
    const OutputFormatInfo* f = FindOutputFormat(code);
    return f && f->routine ? f : nullptr;
}

// Case-insensitive ASCII match against the row names, skipping alias rows, so "m4a" or "M4A" finds
// the M4A row.
const OutputFormatInfo* FindOutputFormatByName(const std::string& name) {
    const std::string lower = ToLowerAscii(name);
    for (const auto& f : kOutputFormats)
        if (!f.alias && ToLowerAscii(f.name) == lower) return &f;
    return nullptr;
}

// An empty ConvertRoutine stands for a format with no available routine.
ConvertRoutine RoutineFor(int code) {
    const OutputFormatInfo* f = FindAvailableOutputFormat(code);
    return f ? ConvertRoutine(f->routine) : ConvertRoutine();
}

// A stored code that is unknown or has no routine falls back to MP3.
int EffectiveOutputFormat(int storedCode) {
    return FindAvailableOutputFormat(storedCode) ? storedCode : kFormatMp3;
}

// The alias row shows " to AAC for iPod/iTunes"; a row without an item label shows its name, such
// as " to MP3".
std::string OutputFormatItemText(const OutputFormatInfo& row) {
    return std::string(" to ") + (row.itemLabel ? row.itemLabel : row.name);
}

std::string AvailableFormatNames(const char* separator) {
    std::string names;
    for (const auto& f : kOutputFormats) {
        if (f.alias || !f.routine) continue;
        // The separator goes only between names, so ", " gives "mp3, wav, wma" and so on, with no
        // trailing separator.
        if (!names.empty()) names += separator;
        names += ToLowerAscii(f.name);
    }
    return names;
}

}  // namespace brevimo
