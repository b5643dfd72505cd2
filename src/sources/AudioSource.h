// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An open input file: its stream facts, its sound as blocks of planar PCM of at most
// kChunkFrames frames and its text tags. By default a source delivers 8- or 16-bit samples in
// one or two planes (channel 0 left, channel 1 right, others dropped); a caller may ask before
// Open for every channel and for the file's own sample width.
#pragma once

#include <cstdint>
#include <string>

#include "base/PcmBlock.h"
#include "base/TagRecord.h"

namespace brevimo {

// What Read delivers. A source that cannot honour a request delivers what it can; BlockFormat
// always tells what arrives.
struct SourceDelivery {
    bool allChannels = false;  // every channel of the file, in its own order
    bool nativeWidth = false;  // the file's own width: 8, 16, 24, 32-bit integer or float
};

class CAudioSource {
public:
    static constexpr int kChunkFrames = 1152;

    CAudioSource() = default;
    CAudioSource(const CAudioSource&) = delete;
    CAudioSource& operator=(const CAudioSource&) = delete;
    virtual ~CAudioSource() = default;

    virtual void Close() = 0;  // safe when nothing is open
    // Applies to every later Open; the default is the 8/16-bit, two-channel delivery.
    void SetDelivery(SourceDelivery delivery) { m_delivery = delivery; }
    SourceDelivery Delivery() const { return m_delivery; }
    // path is UTF-8; renderRate is the rate for synthesised formats, 0 for the default.
    virtual int Open(const std::string& path, int renderRate) = 0;
    // Fills the planes of `block`, which has BlockFormat() and room for kChunkFrames frames,
    // with up to kChunkFrames frames; returns the frames delivered, below 1 at the end or on
    // error, and sets block.frames to what was delivered.
    int Read(PcmBlock& block);
    // The format of the blocks Read fills. Without a wider delivery: the rate,
    // GetOutputChannels() and the sample format of GetBitsPerSample(), which keep describing
    // that 8/16-bit two-channel view whatever was asked.
    PcmFormat BlockFormat();
    // The WAVE speaker mask of the channels BlockFormat has (bit 0 front left, 1 front right,
    // 2 centre, 3 LFE, 4/5 back, 9/10 side ...), 0 when the file names none.
    virtual uint64_t GetChannelMask() { return m_channelMask; }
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
    // Before the first Read: the next Read starts at frame `frame` of the stream exactly; false
    // (nothing changed) where this source cannot seek to the sample.
    virtual bool SeekFrame(uint64_t /*frame*/) { return false; }

protected:
    // One chunk into the planes of `block`; the frames delivered, below 1 at the end or on error.
    virtual int ReadChunk(PcmBlock& block) = 0;
    void ResetFacts();
    // After the facts above: records what Read delivers under the delivery asked for, for a
    // file of `channels` channels whose own samples are `native` and whose speaker mask is
    // `mask` (0: none named). More channels than a block holds keep the two-channel delivery.
    void SetDeliveredFormat(int channels, SampleFormat native, uint64_t mask);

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
    // Set by a source that honours m_delivery; sampleRate 0 means the 8/16-bit, two-channel
    // format of the facts above.
    PcmFormat m_deliveredFormat;
    uint64_t m_channelMask = 0;
    SourceDelivery m_delivery;
};

}  // namespace brevimo
