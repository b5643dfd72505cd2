// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI files (SMF, RIFF RMID, karaoke) rendered by FluidSynth through a SoundFont, as 16-bit
// stereo at the channel's rate. The length is the file's playing time by its tempo map. The
// synthesiser and the SoundFont are loaded on the first read, so that a look at the facts of a
// file costs nothing.
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/bass/Bass.h"
#include "platform/bass/Decoder.h"
#include "platform/bass/FileBytes.h"
#include "platform/bass/MidiFile.h"

namespace brevimo::bass::detail {

namespace {

constexpr uint64_t kMaxMidiBytes = 64ull << 20;

void SilenceFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

class MidiDecoder : public Decoder {
public:
    ~MidiDecoder() override {
        if (m_player) {
            fluid_player_stop(m_player);
            delete_fluid_player(m_player);
        }
        if (m_synth) delete_fluid_synth(m_synth);
        if (m_settings) delete_fluid_settings(m_settings);
    }

    bool Open(const std::string& path, int rate, const std::string& font) {
        if (rate < 8000 || rate > 96000) return false;  // what FluidSynth renders
        std::vector<uint8_t> file;
        if (!ReadWholeFile(path, kMaxMidiBytes, file)) return false;
        auto smf = StandardMidiBytes(file);
        if (!smf) return false;
        auto seconds = MidiPlayingSeconds(*smf);
        if (!seconds) return false;
        m_smf.assign(smf->begin(), smf->end());
        m_font = font;
        m_format.rate = rate;
        m_format.channels = 2;
        m_format.bits = 16;
        m_format.type = BASS_CTYPE_STREAM_MIDI;
        // Kept to a day, whatever the file's tempo claims.
        const double frames = std::min(*seconds, 86400.0) * rate;
        m_lengthFrames = static_cast<uint64_t>(std::llround(frames));
        m_format.lengthBytes = m_lengthFrames * 4;
        return true;
    }

    bool SetFont(const std::string& font) override {
        if (m_synth) return false;  // already rendering with its font
        m_font = font;
        return true;
    }

    long Read(uint8_t* out, size_t bytes) override {
        if (!m_synth && !Start()) return -1;
        // The stream lasts exactly the file's playing time.
        const size_t frames =
            static_cast<size_t>(std::min<uint64_t>(bytes / 4, m_lengthFrames - m_rendered));
        if (frames == 0) return 0;
        auto* pcm = reinterpret_cast<int16_t*>(out);
        if (fluid_synth_write_s16(m_synth, static_cast<int>(frames), pcm, 0, 2, pcm, 1, 2) !=
            FLUID_OK)
            return -1;
        m_rendered += frames;
        return static_cast<long>(frames * 4);
    }

private:
    bool Start() {
        SilenceFluidSynth();
        // FluidSynth's one-time set-up inside its first synthesiser is not guarded.
        static std::mutex creation;
        std::lock_guard lock(creation);
        m_settings = new_fluid_settings();
        if (!m_settings) return false;
        fluid_settings_setnum(m_settings, "synth.sample-rate", m_format.rate);
        // Events are timed by the samples rendered, not by a clock: no thread, exact timing.
        fluid_settings_setstr(m_settings, "player.timing-source", "sample");
        fluid_settings_setint(m_settings, "synth.lock-memory", 0);
        m_synth = new_fluid_synth(m_settings);
        if (!m_synth) return false;
        if (!m_font.empty() && fluid_synth_sfload(m_synth, m_font.c_str(), 1) == FLUID_FAILED)
            return false;
        m_player = new_fluid_player(m_synth);
        if (!m_player) return false;
        if (fluid_player_add_mem(m_player, m_smf.data(), m_smf.size()) != FLUID_OK ||
            fluid_player_play(m_player) != FLUID_OK)
            return false;
        return true;
    }

    std::vector<uint8_t> m_smf;
    std::string m_font;
    uint64_t m_lengthFrames = 0;
    uint64_t m_rendered = 0;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_player_t* m_player = nullptr;
};

}  // namespace

std::unique_ptr<Decoder> OpenMidiDecoder(const std::string& path, int rate,
                                         const std::string& font) {
    auto decoder = std::make_unique<MidiDecoder>();
    if (!decoder->Open(path, rate, font)) return nullptr;
    return decoder;
}

}  // namespace brevimo::bass::detail
