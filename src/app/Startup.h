// Start and stop of the decode back-ends: the one place the desktop program calls into them.
#pragma once

#include <string>

#include "app/core/Backend.h"

namespace brevimo {

inline constexpr const char* kStartupFailure = kInitFailureMessage;

// Checks and initialises the decoding library, loads the plug-ins of addons/ below the program
// folder and registers the FFmpeg formats. Runs before any window exists.
BackendStart StartDecodeBackends(const std::string& programFolder);
// Frees the decoding library and its plug-ins, after the main window is gone.
void StopDecodeBackends();

}  // namespace brevimo
