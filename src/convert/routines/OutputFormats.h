// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one table of output formats: what the window's choice offers, what the CLI's -f accepts
// and what the driver converts with. A format whose routine is null is not in this build and is
// offered by neither front end.
#pragma once

#include <span>
#include <string>

#include "convert/routines/Routine.h"

namespace brevimo {

struct OutputFormatInfo {
    int code;
    const char* name;       // in the batch line ("MP3"); lower-cased, the CLI's -f name
    const char* extension;  // of the target, with its dot
    int (*routine)(const RoutineContext&);
    // The window's item text after " to "; null means the name. An alias row is a second item
    // of the window's choice for a format listed elsewhere in the table; it has no routine of its
    // own and is never what FindOutputFormat returns.
    const char* itemLabel = nullptr;
    bool alias = false;
};

// Every row, in the order of the window's choice, formats this build lacks included.
std::span<const OutputFormatInfo> OutputFormatTable();

// The format's row (never an alias), whether or not this build has it; null for an unknown code.
const OutputFormatInfo* FindOutputFormat(int code);
// The row of a format this build writes; null otherwise.
const OutputFormatInfo* FindAvailableOutputFormat(int code);
// By the CLI's name ("mp3", any letter case); null for a name the table lacks.
const OutputFormatInfo* FindOutputFormatByName(const std::string& name);
bool IsAvailable(const OutputFormatInfo& format);

// The routine of a format this build writes; null otherwise.
ConvertRoutine RoutineFor(int code);

// A stored OutputFormat that this build cannot write means MP3, in both front ends.
int EffectiveOutputFormat(int storedCode);

// " to " and the item's label: " to MP3", " to AAC for iPod/iTunes".
std::string OutputFormatItemText(const OutputFormatInfo& row);
// The CLI names of the formats this build writes, joined by `separator`: "mp3|wav".
std::string AvailableFormatNames(const char* separator);

}  // namespace brevimo
