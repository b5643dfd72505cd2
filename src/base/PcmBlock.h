// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One block of planar PCM as it passes from a source through conditioning to a writer: its
// rate, channel count, sample format, frame count and one sample plane per channel. Every
// channel a source has and every sample format fit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace brevimo {

enum class SampleFormat : uint8_t {
    kU8,   // 8-bit unsigned, 128 is silence
    kS16,  // 16-bit signed
    kS24,  // 24-bit signed, sign-extended in an int32_t
    kS32,  // 32-bit signed
    kF32,  // 32-bit float, full scale at -1..1
};

// Bytes one sample takes in a plane.
constexpr int BytesPerSample(SampleFormat f) {
    return f == SampleFormat::kU8 ? 1 : f == SampleFormat::kS16 ? 2 : 4;
}

// Significant bits of one sample.
constexpr int BitsPerSample(SampleFormat f) {
    return f == SampleFormat::kU8    ? 8
           : f == SampleFormat::kS16 ? 16
           : f == SampleFormat::kS24 ? 24
                                     : 32;
}

// The integer format of a width in bits (8 unsigned, 16/24/32 signed); none for other widths.
std::optional<SampleFormat> IntegerFormatOfBits(int bits);

// The C++ sample type of a plane in the formats that have one of their own.
template <class T>
constexpr std::optional<SampleFormat> FormatOfType() {
    if constexpr (std::is_same_v<T, uint8_t>) return SampleFormat::kU8;
    if constexpr (std::is_same_v<T, int16_t>) return SampleFormat::kS16;
    if constexpr (std::is_same_v<T, int32_t>) return SampleFormat::kS32;
    if constexpr (std::is_same_v<T, float>) return SampleFormat::kF32;
    return std::nullopt;
}

// The WAVE speaker mask FFmpeg assumes for a channel count when a file names none (mono FC,
// stereo, 2.1, 4.0, 5.0, 5.1, 6.1, 7.1); 0 above eight channels.
uint64_t DefaultChannelMask(int channels);

struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;
    SampleFormat sampleFormat = SampleFormat::kS16;

    bool operator==(const PcmFormat&) const = default;
};

struct PcmBlock {
    static constexpr int kMaxChannels = 32;

    PcmFormat format;
    int frames = 0;
    // Plane c holds frame i of channel c at index i; planes past format.channels are null.
    std::array<void*, kMaxChannels> planes{};

    int Channels() const { return format.channels; }
    SampleFormat Samples() const { return format.sampleFormat; }
    template <class T>
    T* Plane(int channel) const {
        return static_cast<T*>(planes[static_cast<size_t>(channel)]);
    }
    // Whether every channel of the format has a plane.
    bool HasPlanes() const;
};

// A view of samples the caller owns; `right` is read only for two channels.
PcmBlock WrapPlanes(const PcmFormat& format, int frames, const void* left,
                    const void* right = nullptr);

// Calls f(planes, channels, frames) with the planes typed as the first of Ts whose format the
// block has; false (and no call) when the block is in none of them. The one place a chunk's
// sample width is switched on.
template <class... Ts, class F>
bool WithSamples(const PcmBlock& block, F&& f) {
    bool done = false, result = false;
    auto attempt = [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        if (done || FormatOfType<T>() != block.Samples()) return;
        std::array<T*, PcmBlock::kMaxChannels> typed{};
        for (int c = 0; c < block.Channels(); ++c)
            typed[static_cast<size_t>(c)] = block.Plane<T>(c);
        result = f(typed, block.Channels(), block.frames);
        done = true;
    };
    (attempt(static_cast<Ts*>(nullptr)), ...);
    return result;
}

// Owns the planes of one block: Allocate sizes them, Block() is what the steps pass on.
class CPcmBuffer {
public:
    // Planes of `capacityFrames` frames for every channel of `format`, silent.
    void Allocate(const PcmFormat& format, int capacityFrames);
    PcmBlock& Block() { return m_block; }
    const PcmBlock& Block() const { return m_block; }
    int Capacity() const { return m_capacity; }
    // The first `frames` frames of every plane set to silence, and the block's frame count.
    void Silence(int frames);

private:
    std::vector<uint8_t> m_storage;
    PcmBlock m_block;
    int m_capacity = 0;
};

}  // namespace brevimo
