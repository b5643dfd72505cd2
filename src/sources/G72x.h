// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// ITU-T G.721 (32 kbit/s, 4-bit codes) and G.723 (24 and 40 kbit/s, 3- and 5-bit codes) ADPCM
// decoding in the recommendations' fixed-point arithmetic, to 16-bit linear output.
#pragma once

#include <array>
#include <cstdint>

namespace brevimo::g72x {

enum class Rate { G721_32k, G723_24k, G723_40k };

// Bits per code of each rate: 4, 3 and 5.
int CodeBits(Rate rate);

class CDecoder {
public:
    explicit CDecoder(Rate rate = Rate::G721_32k) : m_rate(rate) { Reset(); }

    // Back to the recommendations' reset values.
    void Reset();
    // Decodes one code (its low CodeBits bits are used) into a 16-bit sample.
    int16_t Decode(unsigned code);

private:
    int StepSize() const;
    void Update(int y, int wi, int fi, int16_t dq, int16_t sr, int16_t dqsez);

    Rate m_rate;
    // Names follow the recommendations' block diagrams.
    int32_t m_yl = 0;               // slow quantizer scale factor
    int16_t m_yu = 0;               // fast quantizer scale factor
    int16_t m_dms = 0, m_dml = 0;   // short- and long-term means of F(I)
    int16_t m_ap = 0;               // speed control
    std::array<int16_t, 2> m_a{};   // pole predictor coefficients
    std::array<int16_t, 6> m_b{};   // zero predictor coefficients
    std::array<int16_t, 2> m_pk{};  // signs of the partial signal estimates
    std::array<int16_t, 6> m_dq{};  // quantized differences, 4-bit exponent + 6-bit mantissa
    std::array<int16_t, 2> m_sr{};  // reconstructed signal, same floating format
    bool m_td = false;              // tone detected
};

}  // namespace brevimo::g72x
