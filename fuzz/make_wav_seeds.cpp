// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of the WAV reader's fuzz target into the folder given: a small file of
// every encoding libsndfile writes, and a few layouts it does not (odd chunks, open-ended data).
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SeedWriter.h"

namespace {

using brevimo::fuzz::Ramp;
using brevimo::fuzz::Seed;
using brevimo::fuzz::WriteSeeds;

// Writes the low 16 bits little-endian, so Le16(-3) gives FD FF.
std::string Le16(int v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
// The low half comes first, so Le32(8000) gives 40 1F 00 00.
std::string Le32(uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}
// Writes the id, then the body size little-endian, then the body.
std::string Chunk(const std::string& id, const std::string& body) {
    return id + Le32(static_cast<uint32_t>(body.size())) + body + (body.size() % 2 ? "\0" : "");
}
// The byte rate is 8000 times blockAlign, and extra follows the bits field unchanged. For example
// Fmt(1, 1, 2, 16) states 16000 bytes per second in a 16-byte body.
std::string Fmt(int tag, int channels, int blockAlign, int bits, const std::string& extra = "") {
    return Le16(tag) + Le16(channels) + Le32(8000) + Le32(8000u * blockAlign) + Le16(blockAlign) +
           Le16(bits) + extra;
}
// The RIFF size counts "WAVE" plus the chunks, not the RIFF id or its own field.
std::string Riff(const std::string& chunks) {
    return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}
}  // namespace

// Returns 2 on a wrong argument count, else 1 when WriteSeeds reports failures and 0 when it does
// not.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_wav_seeds <folder>\n");
        return 2;
    }
    const std::vector<Seed> seeds = {
        {"pcm-u8-mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 400},
        {"pcm16-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 300},
        {"pcm24-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 200},
        {"pcm32-mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 300},
        {"pcm16-six-channels-extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 6, 100},
        {"float-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 150},
        {"float-extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 1, 200},
        {"double-mono.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 150},
        {"alaw-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 2, 400},
        {"ulaw-mono.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 400},
        {"ima-adpcm-mono.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 1100},
        {"ima-adpcm-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 600},
        {"ms-adpcm-mono.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, 1100},
        {"ms-adpcm-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 600},
        {"gsm610-mono.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 1000},
    };

    // The first four hand-built files share this fmt chunk; each then lays out its own data or
    // extra chunks.
    const std::string pcm16 = Chunk("fmt ", Fmt(1, 1, 2, 16));
    const std::string msFmt = Chunk(
        "fmt ",
        Fmt(2, 1, 9, 4, Le16(12) + Le16(6) + Le16(2) + Le16(128) + Le16(0) + Le16(256) + Le16(0)));
    // Each block is 1 + 2 + 2 + 2 + 2 = 9 bytes, matching the blockAlign of 9 in msFmt.
    auto msBlock = [](int predictor, int delta) {
        return std::string(1, static_cast<char>(predictor)) + Le16(delta) + Le16(-3) + Le16(5) +
               "\x07\x8f";
    };
    std::string floats;
    // memcpy copies each float's bits into an integer without type punning. NaN and infinity go
    // through unchanged and are written little-endian.
    for (float x : {1.0f, -1.0f, 2.0f, -2.0f, NAN, INFINITY, 0.5f}) {
        uint32_t b;
        std::memcpy(&b, &x, 4);
        floats += Le32(b);
    }
    // The zero and past-end data sizes are written by hand because Chunk always states the true
    // body size.
    const std::vector<std::pair<std::string, std::string>> handBuilt = {
        {"odd-list-chunk-then-pad.wav",
         Riff(pcm16 + Chunk("LIST", "INFOISFT\x03\0\0\0ab") + Chunk("data", Ramp(100, 2)))},
        {"data-size-zero.wav", Riff(pcm16 + "data" + Le32(0) + Ramp(100, 2))},
        {"data-size-past-end-of-file.wav", Riff(pcm16 + "data" + Le32(0xFFFFFFF0u) + Ramp(50, 2))},
        {"fact-and-junk-around-fmt.wav",
         Riff(Chunk("JUNK", std::string(5, '\0')) + pcm16 + Chunk("fact", Le32(100)) +
              Chunk("data", Ramp(100, 2)))},
        {"pcm8-stereo-cut-frame.wav",
         Riff(Chunk("fmt ", Fmt(1, 2, 2, 8)) + Chunk("data", Ramp(51, 1)))},
        {"float-beyond-full-scale-and-nan.wav",
         Riff(Chunk("fmt ", Fmt(3, 1, 4, 32)) + Chunk("data", floats))},
        // Blocks 1 and 2 are fine, block 3 names a predictor the two-entry table lacks.
        {"ms-adpcm-predictor-index-past-table.wav",
         Riff(msFmt + Chunk("data", msBlock(0, 16) + msBlock(1, 30000) + msBlock(2, 16)))},
        {"ima-adpcm-step-index-above-88.wav",
         Riff(Chunk("fmt ", Fmt(17, 1, 8, 4, Le16(2) + Le16(9))) +
              Chunk("data", Le16(0) + "\xc8\0\x91\x7f\x08\xff"))},
    };
    // Any nonzero count from WriteSeeds becomes exit status 1.
    return WriteSeeds(argv[1], seeds, handBuilt) ? 1 : 0;
}
