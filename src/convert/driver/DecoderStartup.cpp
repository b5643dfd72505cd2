// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/driver/DecoderStartup.h"

#include "platform/bass/Bass.h"

namespace brevimo {

namespace b = brevimo::bass;

std::span<const char* const> PluginFileNames() {
    static const char* const kNames[] = {
        "basscd.so",   "bassflac.so",  "basswma.so",  "basswv.so",   "bass_aac.so", "bass_ac3.so",
        "bass_adx.so", "bass_alac.so", "bass_ape.so", "bass_mpc.so", "bass_spx.so", "bass_tta.so",
    };
    return kNames;
}

DecoderStart StartDecoders(const std::string& programFolder) {
    if ((b::BASS_GetVersion() >> 16) != b::BASSVERSION) return DecoderStart::kWrongVersion;
    b::BASS_SetConfig(b::BASS_CONFIG_UPDATEPERIOD, 0);
    // Device 0 is the library's no-sound device, so files are decoded without any sound output
    // being opened.
    if (!b::BASS_Init(0, 44100, 0, nullptr, nullptr)) return DecoderStart::kInitFailed;
    if (!programFolder.empty()) {
        for (const char* name : PluginFileNames()) {
            const std::string path = programFolder + "addons/" + name;
            // The result is ignored, so a missing or refused plug-in is passed over and the rest
            // still load in list order.
            b::BASS_PluginLoad(path.c_str(), 0);
        }
    }
    return DecoderStart::kReady;
}

int InstallDefaultSoundFont(const std::string& programFolder) {
    const std::string path = programFolder + kSoundFontFileName;
    const b::HSOUNDFONT font = b::BASS_MIDI_FontInit(path.c_str(), 0);
    // A zero handle means the file is missing or refused; the flag then stays 0 and no stream's
    // fonts change.
    if (!font) return 0;
    // Preset -1 with bank 0 maps every preset the font holds.
    const b::BASS_MIDI_FONT entry{font, -1, 0};
    // Handle 0 sets the default fonts for MIDI streams.
    return b::BASS_MIDI_StreamSetFonts(0, &entry, 1);
}

void StopDecoders() {
    b::BASS_Free();
    b::BASS_PluginFree(0);
}

}  // namespace brevimo
