// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shutdown of the decoders, shared by the window and the CLI: the decode
// layer initialised without sound output, its plug-ins loaded from addons/ beside the program,
// and the default SoundFont for MIDI.
#pragma once

#include <span>
#include <string>

namespace brevimo {

inline constexpr const char* kInitFailureMessage = "Failed to initialize the software (0x0002020).";
inline constexpr const char* kSoundFontFileName = "ct4mgm.sf2";

// The plug-ins looked for in addons/, in load order, with this platform's suffix.
std::span<const char* const> PluginFileNames();

enum class DecoderStart {
    kReady,
    kWrongVersion,  // the program ends without a word
    kInitFailed,    // the program shows kInitFailureMessage and ends
};

// programFolder ends with a separator; when it is empty no plug-in is loaded. A plug-in that is
// missing or fails to load is passed over.
DecoderStart StartDecoders(const std::string& programFolder);

// Installs programFolder's SoundFont as the default of every MIDI stream. Returns the new value
// of the default-SoundFont flag: nonzero once installed, 0 when the file is missing or refused.
int InstallDefaultSoundFont(const std::string& programFolder);

// Frees the decode layer, then every plug-in.
void StopDecoders();

}  // namespace brevimo
