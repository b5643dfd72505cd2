// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a conversion routine is handed, and its signature.
#pragma once

#include <functional>
#include <string>

#include "convert/ProgressSink.h"
#include "settings/Settings.h"
#include "sources/CueSheet.h"
#include "sources/SourceFactory.h"
#include "writers/WmaFormats.h"

namespace brevimo {

class CPcmRecord;

// Everything one routine call needs. targetPath is where the routine writes; the driver moves
// that file over the real target only after the routine succeeded.
struct RoutineContext {
    int typeCode = 0;
    std::string sourcePath;
    std::string targetPath;
    IProgressSink& progress;
    const Settings& settings;
    int batchPosition = 1;
    const SourceMakers& sources;
    // The WMA formats the run's runtime check found; WMA output needs it.
    const WmaFormatList* wmaFormats = nullptr;
    // When set, every chunk handed to the writer is recorded here too, for verification.
    CPcmRecord* record = nullptr;
    // When set, only this track of the source is converted, with the sheet's tags.
    const CueCut* cue = nullptr;
};

// Returns nonzero on success; on failure or cancel it leaves no file at targetPath.
using ConvertRoutine = std::function<int(const RoutineContext&)>;

}  // namespace brevimo
