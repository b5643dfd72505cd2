// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One audio stream of a file through libavformat and libavcodec, delivered as interleaved
// signed 16-bit PCM, or when asked a lossless stream in its own width (24- or 32-bit integer in
// 4 bytes, 32-bit float). Used by the plug-ins built over FFmpeg; a claim (demuxer and codec names)
// keeps each user to its own formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace brevimo::bass::detail {

struct AvClaim {
    const char* demuxer;                             // libavformat's short name, forced
    std::initializer_list<std::string_view> codecs;  // libavcodec decoder names accepted
};

class AvDecoder {
public:
    ~AvDecoder();
    AvDecoder(const AvDecoder&) = delete;
    AvDecoder& operator=(const AvDecoder&) = delete;

    // Null when the file is not of the claim's container, or its first audio stream is not
    // of one of the claim's codecs. Reads headers only.
    static std::unique_ptr<AvDecoder> Open(const std::string& path, const AvClaim& claim,
                                           bool native = false);

    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }
    uint64_t LengthBytes() const { return m_lengthBytes; }  // 0 when not known
    int SourceBits() const { return m_sourceBits; }         // 0 for a lossy codec
    int Bits() const { return m_bits; }                     // of a delivered sample
    bool IsFloat() const { return m_float; }
    uint64_t ChannelMask() const { return m_mask; }  // 0 when the stream names none

    // Up to `bytes` bytes of whole frames; 0 at the end, -1 on an error before any data.
    long Read(uint8_t* out, size_t bytes);

private:
    struct Impl;
    AvDecoder();
    std::unique_ptr<Impl> m;
    int m_rate = 0;
    int m_channels = 0;
    int m_sourceBits = 0;
    int m_bits = 16;
    bool m_float = false;
    uint64_t m_mask = 0;
    uint64_t m_lengthBytes = 0;
};

}  // namespace brevimo::bass::detail
