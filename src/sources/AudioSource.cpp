// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/AudioSource.h"

#include <algorithm>
#include <bit>

namespace brevimo {

void CAudioSource::ResetFacts() {
    m_length = 0;
    m_position = 0;
    m_durationSeconds = 0;
    m_sampleRate = 0;
    m_channels = 0;
    m_outputChannels = 0;
    m_bitsPerSample = 0;
    m_bytesPerSample = 0;
    m_bitrateKbps = 0;
    m_channelMode = 4;
    m_holdsSampleBytes = false;
    m_deliveredFormat = PcmFormat{};
    m_channelMask = 0;
}

// Clears first, so each early return leaves the default 8/16-bit two-channel delivery and no
// speaker mask.
void CAudioSource::SetDeliveredFormat(int channels, SampleFormat native, uint64_t mask) {
    m_deliveredFormat = PcmFormat{};
    m_channelMask = 0;
    if (!m_delivery.allChannels && !m_delivery.nativeWidth) return;
    if (channels < 1 || channels > PcmBlock::kMaxChannels) return;
    // With m_deliveredFormat just cleared, this builds from the facts: rate, output channels and
    // width.
    PcmFormat format = BlockFormat();
    if (m_delivery.allChannels) {
        format.channels = channels;
        // A mask that names another number of channels than the file has is no guide.
        if (std::popcount(mask) == channels) m_channelMask = mask;
    }
    if (m_delivery.nativeWidth) format.sampleFormat = native;
    m_deliveredFormat = format;
}

int CAudioSource::Read(PcmBlock& block) {
    const int frames = ReadChunk(block);
    // block.frames is clamped to 0..kChunkFrames, while the unclamped count is returned; e.g. a
    // ReadChunk result of -1 gives 0 frames and returns -1.
    block.frames = frames > 0 ? std::min(frames, kChunkFrames) : 0;
    return frames;
}

PcmFormat CAudioSource::BlockFormat() {
    // A sample rate above 0 marks a format recorded by SetDeliveredFormat.
    if (m_deliveredFormat.sampleRate > 0) return m_deliveredFormat;
    PcmFormat format;
    format.sampleRate = GetSampleRate();
    format.channels = GetOutputChannels();
    // A bit count with no integer format falls back to 16-bit samples.
    format.sampleFormat = IntegerFormatOfBits(GetBitsPerSample()).value_or(SampleFormat::kS16);
    return format;
}

}  // namespace brevimo
