// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/PcmBlock.h"

#include <algorithm>
#include <cstring>

namespace brevimo {

std::optional<SampleFormat> IntegerFormatOfBits(int bits) {
    switch (bits) {
        case 8:
            return SampleFormat::kU8;
        case 16:
            return SampleFormat::kS16;
        case 24:
            return SampleFormat::kS24;
        case 32:
            return SampleFormat::kS32;
        default:
            return std::nullopt;
    }
}

// Indexed by the channel count; counts outside 0..8 give 0.
uint64_t DefaultChannelMask(int channels) {
    constexpr uint64_t kMasks[] = {0, 0x4, 0x3, 0xB, 0x107, 0x37, 0x3F, 0x70F, 0x63F};
    return channels >= 0 && channels <= 8 ? kMasks[channels] : 0;
}

bool PcmBlock::HasPlanes() const {
    // Also false for counts the 32-entry planes array cannot hold.
    if (format.channels < 1 || format.channels > kMaxChannels) return false;
    for (int c = 0; c < format.channels; ++c)
        if (!planes[static_cast<size_t>(c)]) return false;
    return true;
}

PcmBlock WrapPlanes(const PcmFormat& format, int frames, const void* left, const void* right) {
    PcmBlock block;
    block.format = format;
    block.frames = frames;
    // The view only hands the caller's pointers on; whoever writes through it owns the samples.
    block.planes[0] = const_cast<void*>(left);
    // `right` is stored only for exactly two channels; for one channel the view has just plane 0.
    if (format.channels == 2) block.planes[1] = const_cast<void*>(right);
    return block;
}

void CPcmBuffer::Allocate(const PcmFormat& format, int capacityFrames) {
    // Clamping keeps the plane loop inside the 32-entry array; a negative capacity counts as zero
    // frames.
    const int channels = std::clamp(format.channels, 0, PcmBlock::kMaxChannels);
    const size_t planeBytes = static_cast<size_t>(std::max(capacityFrames, 0)) *
                              static_cast<size_t>(BytesPerSample(format.sampleFormat));
    // One buffer holds all planes, plane c at c * planeBytes: stereo kS16 at 1024 frames gives
    // 2048-byte planes and 4096 bytes in all. Pointers taken from an earlier Block() may dangle
    // once the storage is reassigned.
    m_storage.assign(planeBytes * static_cast<size_t>(channels), 0);
    // Reset so that a smaller channel count keeps no plane pointers from the last allocation.
    m_block = PcmBlock{};
    m_block.format = format;
    m_capacity = std::max(capacityFrames, 0);
    for (int c = 0; c < channels; ++c)
        m_block.planes[static_cast<size_t>(c)] =
            m_storage.data() + planeBytes * static_cast<size_t>(c);
    Silence(0);
}

void CPcmBuffer::Silence(int frames) {
    const int n = std::clamp(frames, 0, m_capacity);
    // kU8 silence is the midpoint byte 0x80; for the other formats all-zero bytes are 0 and 0.0f.
    const bool unsignedSamples = m_block.Samples() == SampleFormat::kU8;
    const size_t bytes =
        static_cast<size_t>(n) * static_cast<size_t>(BytesPerSample(m_block.Samples()));
    for (int c = 0; c < m_block.Channels(); ++c)
        std::memset(m_block.planes[static_cast<size_t>(c)], unsignedSamples ? 0x80 : 0, bytes);
    m_block.frames = n;
}

}  // namespace brevimo
