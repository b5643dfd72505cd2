// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AMR narrow-band and wide-band decoding of single frames as the storage format holds them: a
// header byte (frame type and quality bit) and the frame's octets. Every frame, silence
// descriptors and "no data" frames included, gives one 20 ms frame of samples, so a stream keeps
// its length through its pauses. The speech decoder libraries stay inside this layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/amr/AmrEncoder.h"

namespace brevimo::amr {

constexpr int kNoDataType = 15;
// The largest frame with its header byte: 61 bytes at 23.85 kbit/s.
constexpr int kMaxStoredFrameBytes = 61;

// Bytes of a frame of `type` after its header byte, or -1 for a type the band reserves (9..14
// narrow-band, 10..13 wide-band): a frame whose length cannot be known.
int FramePayloadBytes(bool wide, int type);
// Bits of speech (or comfort noise) a frame of `type` carries, without the padding to whole
// octets: 244 for 12.2 kbit/s, 0 for "no data" and reserved types.
int FrameCodedBits(bool wide, int type);

class CAmrFrameDecoder {
public:
    explicit CAmrFrameDecoder(bool wide);
    ~CAmrFrameDecoder();
    CAmrFrameDecoder(const CAmrFrameDecoder&) = delete;
    CAmrFrameDecoder& operator=(const CAmrFrameDecoder&) = delete;

    bool Ready() const { return m_state != nullptr; }
    int FrameSamples() const { return m_wide ? kWbFrameSamples : kNbFrameSamples; }
    // Decodes one frame of `bytes` bytes (header byte included; the size its type gives) into
    // FrameSamples() samples. A frame with its quality bit clear is handed over as lost, and
    // the decoder conceals it. False, with `samples` untouched, for a reserved type or a size
    // that does not match the type.
    bool Decode(const uint8_t* frame, size_t bytes, int16_t* samples);

private:
    bool m_wide;
    void* m_state = nullptr;
};

}  // namespace brevimo::amr
