// Start and stop of the decode back-ends: the one place the desktop program calls into them.
#pragma once

#include <string>

namespace brevimo {

enum class BackendStart {
    kReady,
    kWrongVersion,  // the program ends without a word
    kInitFailed,    // the program ends with the start-up failure message
};

inline constexpr const char* kStartupFailure = "Failed to initialize the software (0x0002020).";

// Checks and initialises the decoding library, loads the plug-ins of addons/ below the program
// folder and registers the FFmpeg formats. Runs before any window exists.
BackendStart StartDecodeBackends(const std::string& programFolder);
// Frees the decoding library and its plug-ins, after the main window is gone.
void StopDecodeBackends();
// Installs programFolder + "ct4mgm.sf2" as the default SoundFont of every MIDI stream; returns
// the default-SoundFont flag (0 when the font is missing or unreadable).
int InstallDefaultSoundFont(const std::string& programFolder);

}  // namespace brevimo
