// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sample codecs the WAV, AIFF and AU readers share: G.711 expansion, float scaling and the IMA
// ADPCM tables with its one-code step.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace brevimo {

// ITU-T G.711 expansion of one byte to 16 bits.
constexpr int16_t ExpandAlaw(uint8_t byte) {
    int v = byte ^ 0x55;
    int segment = (v >> 4) & 7;
    int t = (v & 0x0F) * 16 + 8;
    if (segment != 0) t = ((v & 0x0F) * 16 + 264) << (segment - 1);
    return static_cast<int16_t>((v & 0x80) ? t : -t);
}

constexpr int16_t ExpandMulaw(uint8_t byte) {
    int u = static_cast<uint8_t>(~byte);
    int t = (((u & 0x0F) << 3) + 132) << ((u >> 4) & 7);
    return static_cast<int16_t>((u & 0x80) ? 132 - t : t - 132);
}

extern const std::array<int16_t, 256> kAlawTable;
extern const std::array<int16_t, 256> kMulawTable;

// Float to 16 bits: scaled to the 32-bit range, then its top half. Values beyond full scale are
// clamped (the plain conversion would wrap them round or be undefined) and NaN is silence.
int16_t FloatTo16(double v);

extern const std::array<int, 89> kImaSteps;
extern const std::array<int, 8> kImaIndexSteps;

inline int16_t Clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// One IMA ADPCM code: updates the predictor and the step index, returns the new sample.
inline int16_t ImaStep(int code, int& predictor, int& index) {
    const int step = kImaSteps[index];
    int diff = step >> 3;
    if (code & 1) diff += step >> 2;
    if (code & 2) diff += step >> 1;
    if (code & 4) diff += step;
    if (code & 8) diff = -diff;
    predictor = Clamp16(predictor + diff);
    index = std::clamp(index + kImaIndexSteps[code & 7], 0, 88);
    return static_cast<int16_t>(predictor);
}

}  // namespace brevimo
