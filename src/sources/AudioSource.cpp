// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/AudioSource.h"

#include <algorithm>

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
}

int CAudioSource::Read(PcmBlock& block) {
    const int frames = ReadChunk(block);
    block.frames = frames > 0 ? std::min(frames, kChunkFrames) : 0;
    return frames;
}

PcmFormat CAudioSource::BlockFormat() {
    PcmFormat format;
    format.sampleRate = GetSampleRate();
    format.channels = GetOutputChannels();
    format.sampleFormat = IntegerFormatOfBits(GetBitsPerSample()).value_or(SampleFormat::kS16);
    return format;
}

}  // namespace brevimo
