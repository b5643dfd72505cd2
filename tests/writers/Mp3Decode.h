// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reads MP3 files back with libmpg123, a decoder independent of the encoder under test, and
// compares decoded audio with what went in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brevimo::test {

struct Mp3Stream {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int mode = -1;                 // of the first frame: 0 stereo, 1 joint, 2 dual, 3 mono
    int bitrate = 0;               // kbit/s of the first frame
    bool constantBitrate = true;   // every frame has the first one's bit rate
    size_t frames = 0;             // MPEG frames
    std::vector<int16_t> samples;  // interleaved
};

Mp3Stream DecodeMp3(const std::string& path);

// Signal-to-noise ratio in dB of `decoded` against `reference` (both interleaved with `channels`
// channels) at the decoder lag, in frames, that matches best; the lag found goes to *lag.
double AlignedSnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                    int channels, int* lag = nullptr);

// Interleaved 16-bit samples of steady tones, channel c at frame i; their sum repeats only once
// a second, so a decoder lag is found without ambiguity.
int16_t ToneSample(int c, int i, int rate);
std::vector<int16_t> Tones(int channels, int frames, int rate);

}  // namespace brevimo::test
