// GSM 6.10 decoding for the readers: one Microsoft-packed 65-byte block (two frames) at a time.
// The codec library behind it stays inside this layer.
#pragma once

#include <cstdint>
#include <memory>

namespace brevimo::gsm {

constexpr int kMsBlockBytes = 65;
constexpr int kMsBlockSamples = 320;

class CGsmDecoder {
public:
    // Null when the codec library has no GSM decoder or cannot set one up.
    static std::unique_ptr<CGsmDecoder> Create();

    ~CGsmDecoder();
    CGsmDecoder(const CGsmDecoder&) = delete;
    CGsmDecoder& operator=(const CGsmDecoder&) = delete;

    // Decodes kMsBlockBytes bytes into kMsBlockSamples mono samples; false on a decoder error.
    bool DecodeMsBlock(const uint8_t* block, int16_t* samples);

private:
    struct Impl;
    explicit CGsmDecoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace brevimo::gsm
