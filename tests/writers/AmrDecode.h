// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reads AMR storage files back: the frame headers walked byte by byte, and the audio decoded by
// FFmpeg (its own AMR decoders, independent of the encoder libraries). Also a synthetic
// speech-like signal and a waveform correlation to compare decoded speech with its input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevimo::test {

// Bytes of a frame of each type, header byte included; 0 for a type the band does not have.
// Types 0..7 (narrow-band) or 0..8 (wide-band) are speech modes, 8 (9) the silence descriptor,
// 15 "no data".
int AmrFrameBytes(bool wide, int type);

struct AmrFrames {
    bool ok = false;  // a known header and whole frames of known types up to the end
    bool wide = false;
    std::vector<int> types;  // frame type of each frame, from its header byte
};
AmrFrames ParseAmr(const std::string& path);

// FFmpeg's decoders do not take the silence descriptors and "no data" frames of a DTX stream
// (badFrames counts the refused frames); DecodeAmrFrames, over the opencore decoders, fills them
// with comfort noise and gives every frame its 20 ms.
struct AmrAudio {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int badFrames = 0;
    std::vector<int16_t> samples;
};
AmrAudio DecodeAmrWithFFmpeg(const std::string& path);
AmrAudio DecodeAmrFrames(const std::string& path);

// Voiced syllables (a glottal pulse train through moving formants, pitch gliding around
// `pitchHz`) separated by short pauses, at `rate`, about -12 dBFS while voiced.
std::vector<int16_t> SpeechLike(int rate, int samples, double pitchHz);

// Mono resampling with libswresample (not the program's own resampler).
std::vector<int16_t> Resample(const std::vector<int16_t>& in, int inRate, int outRate);

// Normalised correlation of `decoded` against `reference` at the lag (0..maxLag samples of
// decoder delay) where it is highest.
double BestCorrelation(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                       int maxLag = 400);

}  // namespace brevimo::test
