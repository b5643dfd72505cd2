// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AMR narrow-band and wide-band encoding into single-channel AMR storage files ("#!AMR\n" or
// "#!AMR-WB\n" followed by the frames). One handle is one open file; the speech encoder
// libraries stay inside this layer.
#pragma once

#include <cstdint>

namespace brevimo::amr {

struct AmrEncoder;

constexpr int kNbFrameSamples = 160;  // 20 ms at 8000 Hz
constexpr int kWbFrameSamples = 320;  // 20 ms at 16000 Hz
constexpr int kNbModes = 8;           // 4.75 .. 12.2 kbit/s
constexpr int kWbModes = 9;           // 6.60 .. 23.85 kbit/s

// Creates or truncates the file at path and writes its header. Null when the mode is outside
// 0..kNbModes-1 (0..kWbModes-1), the encoder cannot be set up or the file cannot be created or
// written; no file is left behind then.
AmrEncoder* amrnbenc_init(const char* path, int dtx, int mode);
AmrEncoder* amrwbenc_init(const char* path, int dtx, int mode);

// Encodes one frame of exactly kNbFrameSamples (kWbFrameSamples) samples and appends it.
// Returns the bytes of the frame, or -1 when the encoder or a write failed, earlier or now
// (the file is then incomplete and stays so).
int amrnbenc_encode(AmrEncoder* encoder, const int16_t* samples);
int amrwbenc_encode(AmrEncoder* encoder, const int16_t* samples);

// Closes the file and frees the handle (null is allowed). True when every byte reached the file.
bool amrnbenc_quit(AmrEncoder* encoder);
bool amrwbenc_quit(AmrEncoder* encoder);

}  // namespace brevimo::amr
