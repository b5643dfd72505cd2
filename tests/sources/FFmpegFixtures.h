// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Input files for the FFmpeg source tests, written by FFmpeg's own encoders (through the ffmpeg
// tool) and by the AMR encoder libraries, and reference decodes made by the ffmpeg tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevimo::test {

// Runs the ffmpeg tool with `args` (shell syntax); true when it succeeded.
bool RunFfmpeg(const std::string& args);

// Files of the FFmpeg tests, made once per folder.
struct FFmpegFixtures {
    std::string video;       // 2 s, 160x120 at 25 fps MPEG-4 video + 44.1 kHz stereo AAC, tagged
    std::string videoOnly;   // 2 s of the same video without sound
    std::string surround;    // 1 s of 48 kHz 5.1 AC-3, a different tone per channel
    std::string noDuration;  // 2 s of 44.1 kHz stereo FLAC in Matroska written to a pipe
    std::string amr;         // .amr: 1 s of AMR-NB 12.2 kbit/s from opencore-amrnb
    std::string awb;         // .awb: 1 s of AMR-WB 23.85 kbit/s from vo-amrwbenc
    std::string truncated;   // the first 60 % of `video`
    // Makes every file in `folder`; false when one could not be made.
    bool Make(const std::string& folder);
};

// Writes an AMR file ("#!AMR\n" + frames) from 8 kHz samples; 160 samples a frame.
bool WriteAmrNb(const std::string& path, const std::vector<int16_t>& samples);
// Writes an AMR-WB file ("#!AMR-WB\n" + frames) from 16 kHz samples; 320 samples a frame.
bool WriteAmrWb(const std::string& path, const std::vector<int16_t>& samples);

// What the ffmpeg tool decodes from `path`, interleaved, in the decoder's own sample format:
// float decoders as 32-bit float, 16-bit decoders as 16-bit integers. `inputArgs` go before
// "-i" (decoder options).
std::vector<float> DecodeFloat(const std::string& path, const std::string& inputArgs = {});
std::vector<int16_t> DecodeS16(const std::string& path, const std::string& inputArgs = {});

// A float sample as the sources deliver it at 16 bits.
int16_t FloatTo16Reference(double v);

}  // namespace brevimo::test
