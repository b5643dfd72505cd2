// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An open input file: its stream facts, its sound as blocks of planar PCM of at most
// kChunkFrames frames (today 8- or 16-bit, channel 0 left, channel 1 right, others dropped) and
// its text tags.
#pragma once

#include <cstdint>
#include <string>

#include "base/PcmBlock.h"
#include "base/TagRecord.h"

namespace brevimo {

class CAudioSource {
public:
    static constexpr int kChunkFrames = 1152;

    CAudioSource() = default;
    CAudioSource(const CAudioSource&) = delete;
    CAudioSource& operator=(const CAudioSource&) = delete;
    virtual ~CAudioSource() = default;

    virtual void Close() = 0;  // safe when nothing is open
    // path is UTF-8; renderRate is the rate for synthesised formats, 0 for the default.
    virtual int Open(const std::string& path, int renderRate) = 0;
    // Fills the planes of `block`, which has BlockFormat() and room for kChunkFrames frames,
    // with up to kChunkFrames frames; returns the frames delivered, below 1 at the end or on
    // error, and sets block.frames to what was delivered.
    int Read(PcmBlock& block);
    // The format of the blocks Read fills: the rate, GetOutputChannels() and the sample format
    // of GetBitsPerSample().
    PcmFormat BlockFormat();
    // Whether the file holds bytes past its container's header, where samples would be: when it
    // does and Read gives nothing, the source did not understand the file.
    virtual bool HoldsSampleBytes() { return m_holdsSampleBytes; }
    virtual uint64_t GetLength() { return m_length; }
    virtual uint64_t GetPosition() { return m_position; }
    virtual int GetDuration() { return m_durationSeconds; }
    virtual int GetChannels() { return m_channels; }
    virtual int GetOutputChannels() { return m_outputChannels; }
    virtual int GetSampleRate() { return m_sampleRate; }
    virtual int GetBitsPerSample() { return m_bitsPerSample; }
    virtual int GetChannelMode() { return m_channelMode; }
    virtual int GetBitrate() { return m_bitrateKbps; }
    virtual const uint8_t* GetId3v1Tag() { return nullptr; }
    virtual const uint8_t* GetId3v2Tag(int* size) {
        *size = 0;
        return nullptr;
    }
    // The input's own text tags, the track as the file writes it (trackText; the number is the
    // tag step's). True when the file carries any; false leaves the record as it was.
    virtual bool GetTags(TagRecord& /*tags*/) { return false; }

protected:
    // One chunk into the planes of `block`; the frames delivered, below 1 at the end or on error.
    virtual int ReadChunk(PcmBlock& block) = 0;
    void ResetFacts();

    uint64_t m_length = 0;    // in the source's own progress unit
    uint64_t m_position = 0;  // same unit as m_length
    int m_durationSeconds = 0;
    int m_sampleRate = 0;
    int m_channels = 0;
    int m_outputChannels = 0;
    int m_bitsPerSample = 0;
    int m_bytesPerSample = 0;
    int m_bitrateKbps = 0;
    int m_channelMode = 4;  // MPEG: 0 stereo, 1 joint, 2 dual, 3 mono, 4 not known
    bool m_holdsSampleBytes = false;
};

}  // namespace brevimo
