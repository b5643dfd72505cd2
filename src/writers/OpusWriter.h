// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg Opus output over libopusenc: the source's rate goes to the library, which resamples to
// 48 kHz itself and keeps the original rate in the header; pre-skip and the end's granule
// position are the library's, the output gain 0. OpusTags from the Tag record in the Ogg
// column's mapping. More than two channels go out in Vorbis order with mapping family 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/PcmBlock.h"
#include "base/TagRecord.h"
#include "settings/Settings.h"

namespace brevimo {

inline constexpr int kMaxOpusChannels = 8;

struct OpusEncoding {
    int sampleRate = 0;
    int channels = 0;
    int kbps = 0;
    int mode = 0;         // 0 VBR, 1 constrained VBR, 2 CBR
    int application = 0;  // 0 audio, 1 voice
    int complexity = 10;
};

class COpusWriter {
public:
    COpusWriter();
    COpusWriter(const COpusWriter&) = delete;
    COpusWriter& operator=(const COpusWriter&) = delete;
    virtual ~COpusWriter();

    // Releases what is open and creates the file.
    bool Open(const std::string& path);
    // OpusTags; before Start.
    void SetTags(const TagRecord& tags);
    // Sets up the encoder; the headers go out with the first audio. False when the library
    // refuses the rate, channel count or a setting.
    bool Start(const OpusEncoding& encoding, int serial);
    // A block of the configured channel count in any sample format, channels in the file
    // order of WAV (front left, front right, centre, LFE, back, side).
    bool Write(const PcmBlock& block);
    // Ends the stream (the last pages, the end's granule position), closes the file; false when
    // anything was lost or the close failed. Safe twice.
    bool Close();

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
};

// Auto: the source's channels (up to 8) at 64 kbit/s a channel, 128 for stereo; otherwise the
// stored bit rate and channels (0 the source's). The rate is the source's either way.
OpusEncoding SelectOpusEncoding(const OpusOptions& options, int sourceRate, int sourceChannels);

// Which WAV-order channel goes to each position of the Vorbis order, for 1..8 channels.
const int* VorbisOrderOfWav(int channels);

}  // namespace brevimo
