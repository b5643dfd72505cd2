// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/G72x.h"

#include <algorithm>
#include <cstdlib>

#include "sources/SampleCodecs.h"

namespace brevimo::g72x {

namespace {

// Quantizer and adaptation tables by code magnitude |I|: log2 of the quantized difference
// relative to the scale factor (DQLN), the scale factor multiplier W(I) (×512) and the
// adaptation speed input F(I).
struct RateTables {
    int bits;
    int zeroLeakShift;  // leakage of the zero predictor coefficients
    const int* dqln;
    const int* w;
    const int* f;
};

constexpr int kDqln32[8] = {-2048, 4, 135, 213, 273, 323, 373, 425};
constexpr int kW32[8] = {-384, 576, 1312, 2048, 3584, 6336, 11360, 35904};
constexpr int kF32[8] = {0, 0, 0, 0x200, 0x200, 0x200, 0x600, 0xE00};

constexpr int kDqln24[4] = {-2048, 135, 273, 373};
constexpr int kW24[4] = {-128, 960, 4384, 18624};
constexpr int kF24[4] = {0, 0x200, 0x400, 0xE00};

constexpr int kDqln40[16] = {-2048, -66, 28,  104, 169, 224, 274, 318,
                             358,   395, 429, 459, 488, 514, 539, 566};
constexpr int kW40[16] = {448,  448,  768,  1248, 1280,  1312,  1856,  3200,
                          4512, 5728, 7008, 8960, 11456, 14080, 16928, 22272};
constexpr int kF40[16] = {0,     0,     0,     0,     0,     0x200, 0x200, 0x200,
                          0x200, 0x200, 0x400, 0x600, 0x800, 0xA00, 0xC00, 0xC00};

const RateTables& TablesOf(Rate rate) {
    static const RateTables k32 = {4, 8, kDqln32, kW32, kF32};
    static const RateTables k24 = {3, 8, kDqln24, kW24, kF24};
    static const RateTables k40 = {5, 9, kDqln40, kW40, kF40};
    switch (rate) {
        case Rate::G723_24k:
            return k24;
        case Rate::G723_40k:
            return k40;
        default:
            return k32;
    }
}

// The exponent of a magnitude: how many of the powers 1, 2, 4 … 16384 it reaches.
int Exponent(int magnitude) {
    int e = 0;
    while (e < 15 && magnitude >= (1 << e)) ++e;
    return e;
}

// Floating-point form of the delay line: 4-bit exponent, 6-bit mantissa, negatives offset by
// 0x400 (so the value itself carries the sign).
int16_t ToFloat(int value) {
    if (value == 0) return 0x20;
    const int magnitude = value > 0 ? value : -value;
    const int e = Exponent(magnitude);
    const int f = (e << 6) + ((magnitude << 6) >> e);
    return static_cast<int16_t>(value > 0 ? f : f - 0x400);
}

// FMULT: a predictor coefficient times a delay-line value in the floating form.
int FloatMultiply(int an, int srn) {
    const int anmag = an > 0 ? an : ((-an) & 0x1FFF);
    const int anexp = Exponent(anmag) - 6;
    const int anmant = anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp;
    const int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
    const int wanmant = (anmant * (srn & 0x3F) + 0x30) >> 4;
    const int product = wanexp >= 0 ? (wanmant << wanexp) & 0x7FFF : wanmant >> -wanexp;
    return (an ^ srn) < 0 ? -product : product;
}

// ADDA and ANTILOG: the quantized difference, negatives as magnitude − 0x8000.
int16_t Reconstruct(bool negative, int dqln, int y) {
    const int dql = static_cast<int16_t>(dqln + (y >> 2));
    if (dql < 0) return negative ? static_cast<int16_t>(-0x8000) : 0;
    const int dex = (dql >> 7) & 15;
    const int dqt = 128 + (dql & 127);
    // The scale factor never exceeds 5120, so dex stays at or below 14.
    const int dq = dex <= 14 ? (dqt << 7) >> (14 - dex) : 0x7FFF;
    return static_cast<int16_t>(negative ? dq - 0x8000 : dq);
}

}  // namespace

int CodeBits(Rate rate) {
    return TablesOf(rate).bits;
}

void CDecoder::Reset() {
    m_yl = 34816;
    m_yu = 544;
    m_dms = m_dml = m_ap = 0;
    m_a.fill(0);
    m_b.fill(0);
    m_pk.fill(0);
    m_dq.fill(32);
    m_sr.fill(32);
    m_td = false;
}

int CDecoder::StepSize() const {
    if (m_ap >= 256) return m_yu;
    int y = m_yl >> 6;
    const int dif = m_yu - y;
    const int al = m_ap >> 2;
    if (dif > 0)
        y += (dif * al) >> 6;
    else if (dif < 0)
        y += (dif * al + 0x3F) >> 6;
    return y;
}

int16_t CDecoder::Decode(unsigned code) {
    const RateTables& t = TablesOf(m_rate);
    const unsigned mask = (1u << t.bits) - 1;
    code &= mask;
    const bool negative = (code >> (t.bits - 1)) != 0;
    const unsigned magnitude = negative ? mask - code : code;  // one's complement for negatives

    int zeros = 0;
    for (size_t i = 0; i < m_b.size(); ++i) zeros += FloatMultiply(m_b[i] >> 2, m_dq[i]);
    const int16_t sezi = static_cast<int16_t>(zeros);
    const int16_t sez = static_cast<int16_t>(sezi >> 1);
    const int16_t sei = static_cast<int16_t>(sezi + FloatMultiply(m_a[1] >> 2, m_sr[1]) +
                                             FloatMultiply(m_a[0] >> 2, m_sr[0]));
    const int16_t se = static_cast<int16_t>(sei >> 1);

    const int y = StepSize();
    const int16_t dq = Reconstruct(negative, t.dqln[magnitude], y);
    const int16_t sr = static_cast<int16_t>(dq < 0 ? se - (dq & 0x3FFF) : se + dq);
    const int16_t dqsez = static_cast<int16_t>(sr - se + sez);
    Update(y, t.w[magnitude], t.f[magnitude], dq, sr, dqsez);
    return Clamp16(sr * 4);
}

void CDecoder::Update(int y, int wi, int fi, int16_t dq, int16_t sr, int16_t dqsez) {
    const int pk0 = dqsez < 0 ? 1 : 0;
    const int magnitude = dq & 0x7FFF;

    // Transition detector: a large difference while a tone was seen marks a change of signal.
    const int ylint = m_yl >> 15;
    const int ylfrac = (m_yl >> 10) & 0x1F;
    const int thr2 = ylint > 9 ? 31 << 10 : (32 + ylfrac) << ylint;
    const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
    const bool transition = m_td && magnitude > dqthr;

    // Quantizer scale factor adaptation.
    m_yu = static_cast<int16_t>(std::clamp(y + ((wi - y) >> 5), 544, 5120));
    m_yl += m_yu + ((-m_yl) >> 6);

    int a2p = 0;
    if (transition) {
        m_a.fill(0);
        m_b.fill(0);
    } else {
        const int pks1 = pk0 ^ m_pk[0];
        a2p = m_a[1] - (m_a[1] >> 7);
        if (dqsez != 0) {
            const int fa1 = pks1 ? m_a[0] : -m_a[0];
            if (fa1 < -8191)
                a2p -= 0x100;
            else if (fa1 > 8191)
                a2p += 0xFF;
            else
                a2p += fa1 >> 5;
            if (pk0 ^ m_pk[1]) {
                if (a2p <= -12160)
                    a2p = -12288;
                else if (a2p >= 12416)
                    a2p = 12288;
                else
                    a2p -= 0x80;
            } else if (a2p <= -12416) {
                a2p = -12288;
            } else if (a2p >= 12160) {
                a2p = 12288;
            } else {
                a2p += 0x80;
            }
        }
        m_a[1] = static_cast<int16_t>(a2p);

        int a1 = m_a[0] - (m_a[0] >> 8);
        if (dqsez != 0) a1 += pks1 ? -192 : 192;
        const int a1ul = 15360 - a2p;
        m_a[0] = static_cast<int16_t>(std::clamp(a1, -a1ul, a1ul));

        for (size_t i = 0; i < m_b.size(); ++i) {
            int b = m_b[i] - (m_b[i] >> TablesOf(m_rate).zeroLeakShift);
            if (magnitude != 0) b += (dq ^ m_dq[i]) >= 0 ? 128 : -128;
            m_b[i] = static_cast<int16_t>(b);  // the coefficients wrap as 16-bit values
        }
    }

    for (size_t i = m_dq.size() - 1; i > 0; --i) m_dq[i] = m_dq[i - 1];
    m_dq[0] = magnitude == 0 ? static_cast<int16_t>(dq >= 0 ? 0x20 : -992)
                             : ToFloat(dq >= 0 ? magnitude : -magnitude);

    m_sr[1] = m_sr[0];
    m_sr[0] = sr == -32768 ? static_cast<int16_t>(-992) : ToFloat(sr);

    m_pk[1] = m_pk[0];
    m_pk[0] = static_cast<int16_t>(pk0);

    // Tone detector: a strongly negative second pole marks a narrow-band signal.
    m_td = !transition && a2p < -11776;

    // Adaptation speed control.
    m_dms = static_cast<int16_t>(m_dms + ((fi - m_dms) >> 5));
    m_dml = static_cast<int16_t>(m_dml + (((fi << 2) - m_dml) >> 7));
    if (transition)
        m_ap = 256;
    else if (y < 1536 || m_td || std::abs((m_dms << 2) - m_dml) >= (m_dml >> 3))
        m_ap = static_cast<int16_t>(m_ap + ((0x200 - m_ap) >> 4));
    else
        m_ap = static_cast<int16_t>(m_ap + ((-m_ap) >> 4));
}

}  // namespace brevimo::g72x
