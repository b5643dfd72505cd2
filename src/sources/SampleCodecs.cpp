// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/SampleCodecs.h"

#include <climits>
#include <cmath>

namespace brevimo {

namespace {

// Runs the expansion on all 256 byte values at compile time, so a table lookup by byte equals
// calling ExpandAlaw or ExpandMulaw.
template <int16_t (*Expand)(uint8_t)>
constexpr std::array<int16_t, 256> MakeTable() {
    std::array<int16_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = Expand(static_cast<uint8_t>(i));
    return t;
}

}  // namespace

constexpr std::array<int16_t, 256> kAlawTable = MakeTable<ExpandAlaw>();
constexpr std::array<int16_t, 256> kMulawTable = MakeTable<ExpandMulaw>();

int16_t FloatTo16(double v) {
    if (std::isnan(v)) return 0;
    // Scaled by INT32_MAX, then the top 16 bits kept: 0.5 gives 1073741823, shifted to 16383; 1.0
    // clamps to INT32_MAX and gives 32767; -1.0 gives -2147483647 and -32768.
    double scaled = v * 2147483647.0;
    int32_t i;
    if (scaled >= 2147483647.0)
        i = INT32_MAX;
    else if (scaled <= -2147483648.0)
        i = INT32_MIN;
    else
        i = static_cast<int32_t>(scaled);
    return static_cast<int16_t>(i >> 16);
}

// ImaStep reads this with an index it keeps within 0..88, one per entry.
constexpr std::array<int, 89> kImaSteps = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the code's low three bits, so the sign bit never changes how far the index moves.
constexpr std::array<int, 8> kImaIndexSteps = {-1, -1, -1, -1, 2, 4, 6, 8};

}  // namespace brevimo
