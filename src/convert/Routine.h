// The per-format conversion routines and the output format table that names them.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "convert/ProgressSink.h"
#include "settings/Settings.h"
#include "sources/SourceFactory.h"

namespace brevimo {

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
};

// Returns nonzero on success; on failure or cancel it leaves no file at targetPath.
using ConvertRoutine = std::function<int(const RoutineContext&)>;

struct OutputFormatInfo {
    int code;
    const char* name;                       // in the batch line
    const char* extension;                  // of the target, with its dot
    int (*routine)(const RoutineContext&);  // null until this build has the format's encoder
};

std::span<const OutputFormatInfo> OutputFormatTable();
const OutputFormatInfo* FindOutputFormat(int code);

}  // namespace brevimo
