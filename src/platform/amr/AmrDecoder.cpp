// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/amr/AmrDecoder.h"

#include <cstring>

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrwb/dec_if.h>
}

namespace brevimo::amr {

namespace {

// Octets after the header byte per frame type; -1 where the band reserves the type.
constexpr int kNbPayload[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};
// Type 14 of the wide band is a frame lost on the way: a header without octets.
constexpr int kWbPayload[16] = {17, 23, 32, 36, 40, 46, 50, 58, 60, 5, -1, -1, -1, -1, 0, 0};

// The bits of each mode and of the silence descriptor.
constexpr int kNbBits[16] = {95, 103, 118, 134, 148, 159, 204, 244, 39, 0, 0, 0, 0, 0, 0, 0};
constexpr int kWbBits[16] = {132, 177, 253, 285, 317, 365, 397, 461, 477, 40, 0, 0, 0, 0, 0, 0};

constexpr int kLostFrame = 1;  // the decoders' "bad frame" indication

}  // namespace

int FramePayloadBytes(bool wide, int type) {
    if (type < 0 || type > 15) return -1;
    return wide ? kWbPayload[type] : kNbPayload[type];
}

int FrameCodedBits(bool wide, int type) {
    if (type < 0 || type > 15) return 0;
    return wide ? kWbBits[type] : kNbBits[type];
}

CAmrFrameDecoder::CAmrFrameDecoder(bool wide) : m_wide(wide) {
    m_state = wide ? D_IF_init() : Decoder_Interface_init();
}

CAmrFrameDecoder::~CAmrFrameDecoder() {
    if (!m_state) return;
    if (m_wide)
        D_IF_exit(m_state);
    else
        Decoder_Interface_exit(m_state);
}

bool CAmrFrameDecoder::Decode(const uint8_t* frame, size_t bytes, int16_t* samples) {
    if (!m_state || !frame || bytes == 0) return false;
    const int type = (frame[0] >> 3) & 0x0F;
    const int payload = FramePayloadBytes(m_wide, type);
    if (payload < 0 || bytes != static_cast<size_t>(payload) + 1) return false;
    // The decoders read their bits without knowing where the frame ends: they get a zeroed
    // buffer of the largest frame.
    uint8_t padded[64] = {};
    std::memcpy(padded, frame, bytes);
    const bool good = (frame[0] & 0x04) != 0;
    const int bfi = good ? 0 : kLostFrame;
    if (m_wide)
        D_IF_decode(m_state, padded, samples, bfi);
    else
        Decoder_Interface_Decode(m_state, padded, samples, bfi);
    return true;
}

}  // namespace brevimo::amr
