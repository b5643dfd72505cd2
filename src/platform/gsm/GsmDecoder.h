// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// GSM 6.10 decoding for the readers: one Microsoft-packed 65-byte block (two frames) or one plain
// 33-byte frame at a time. The codec library behind it stays inside this layer.
#pragma once

#include <cstdint>
#include <memory>

namespace brevimo::gsm {

constexpr int kMsBlockBytes = 65;
constexpr int kMsBlockSamples = 320;
constexpr int kFrameBytes = 33;
constexpr int kFrameSamples = 160;

class CGsmDecoder {
public:
    // Null when the codec library has no GSM decoder or cannot set one up.
    static std::unique_ptr<CGsmDecoder> Create();       // Microsoft 65-byte blocks
    static std::unique_ptr<CGsmDecoder> CreatePlain();  // plain 33-byte frames

    ~CGsmDecoder();
    CGsmDecoder(const CGsmDecoder&) = delete;
    CGsmDecoder& operator=(const CGsmDecoder&) = delete;

    // Decodes kMsBlockBytes bytes into kMsBlockSamples mono samples; false on a decoder error.
    bool DecodeMsBlock(const uint8_t* block, int16_t* samples);
    // Decodes kFrameBytes bytes into kFrameSamples samples; for a decoder made by CreatePlain.
    bool DecodeFrame(const uint8_t* frame, int16_t* samples);

private:
    struct Impl;
    explicit CGsmDecoder(std::unique_ptr<Impl> impl);
    static std::unique_ptr<CGsmDecoder> Make(bool msPacking);
    bool Decode(const uint8_t* packet, int16_t* samples);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace brevimo::gsm
