// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// PCM WAV output: 8/16-bit mono and stereo with the canonical 44-byte header; wider samples
// (24- and 32-bit integer, 32-bit float) and more than two channels as WAVE_FORMAT_EXTENSIBLE
// with the speaker mask (a 68-byte header). Interleaved samples; the sizes are filled in by
// Close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/PcmBlock.h"
#include "settings/Settings.h"

namespace brevimo {

class CWavWriter {
public:
    // The header's RIFF size (data + 36) must fit 32 bits; the longer header of the extensible
    // format takes 24 bytes more of that.
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

    CWavWriter() = default;
    // A lower data limit than the format's, so the limit can be exercised without gigabytes.
    explicit CWavWriter(uint64_t maxDataBytes) : m_maxDataBytes(maxDataBytes) {}
    CWavWriter(const CWavWriter&) = delete;
    CWavWriter& operator=(const CWavWriter&) = delete;
    virtual ~CWavWriter();

    // Creates (or truncates) the file with mode 0644 and writes the header. On failure nothing
    // is left behind.
    bool Open(const std::string& path, bool stereo, int bitsPerSample, int sampleRate);
    // Any channel count up to a block's and any sample format; `channelMask` 0 takes the
    // default layout of the count.
    bool Open(const std::string& path, const PcmFormat& format, uint64_t channelMask);
    // False on a write error, on a block of another width or without the file's planes, or when
    // the data would no longer fit the header's 32-bit sizes (then nothing of the block is
    // written).
    bool Write(const PcmBlock& block);
    // Fills in the sizes and closes; false when the file could not be finished. Safe twice.
    bool Close();

private:
    template <class Fill>
    bool Append(int count, Fill fill);
    template <class Sample>
    bool AppendFrames(const Sample* left, const Sample* right, int count);
    bool AppendPlanes(const PcmBlock& block);
    bool FlushBuffer();
    bool WriteAll(const uint8_t* data, size_t bytes);
    bool WriteAt(uint64_t offset, uint32_t value);

    int m_fd = -1;
    bool m_failed = false;
    uint64_t m_maxDataBytes = kMaxDataBytes;
    uint64_t m_dataBytes = 0;
    uint16_t m_channels = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_byteRate = 0;
    uint16_t m_blockAlign = 0;
    uint16_t m_bitsPerSample = 0;
    SampleFormat m_samples = SampleFormat::kS16;
    size_t m_headerBytes = 44;
    std::vector<uint8_t> m_buffer;  // interleaved samples on their way to the file
    size_t m_buffered = 0;
};

// The facts of the open source the choice depends on.
struct WavSourceFacts {
    int sampleRate = 0;
    int channels = 0;  // channels Read delivers
    int bitsPerSample = 0;
    bool floatSamples = false;
};

struct WavEncoding {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool asSource = false;      // Auto: the source's samples go over unconverted
    bool floatSamples = false;  // 32-bit float: the source's, in Auto or "as the source"
};

// Auto keeps the source's format; otherwise each stored value, 0 meaning the source's. The
// result may be one the writer cannot take (twelve bits): the caller refuses it.
WavEncoding SelectWavEncoding(const WavOptions& options, const WavSourceFacts& source);

}  // namespace brevimo
