// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the AAC and MP4 writers share: the AAC encoder with its configuration record, the
// encoder's input buffer filled with interleaved 16-bit samples up to one call's worth
// (1024 x channels), and the change of the record from a format's encoding settings.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/PcmBlock.h"
#include "platform/faac/Faac.h"
#include "settings/Settings.h"

namespace brevimo {

// A format's encoding settings as the options store them.
struct AacEncoding {
    int vbr = 1;           // non-zero: quality-driven, else average bit rate
    int vbrQuality = 100;  // used when in 10..500
    int abrBitRate = 128;  // kbit/s for all channels together
    int mpegVersion = -1;  // 0 MPEG-4, 1 MPEG-2; -1 leaves the record's (MP4 has no choice)
    int tns = 0;
    int midside = 1;
    int blockType = 0;  // 0 normal, 1 no short blocks, 2 no long blocks
};

// The encoding a format's options ask for; none when Auto leaves the encoder its defaults.
std::optional<AacEncoding> SelectAacEncoding(const AacOptions& options);
std::optional<AacEncoding> SelectM4aEncoding(const M4aOptions& options);

// The rate the AAC encoder is given for a source of `rate` Hz: the rate itself when AAC has a
// code for it; otherwise the nearest that has one, but 8000 for any rate below (nothing of the
// source's band is lost, and decoders such as libfaad refuse 7350) and 48000 for any above 96000
// (what players play; more would only carry inaudible bands).
int AacEncoderRate(int rate);

// Changes the record as the settings ask: the average bit rate is split evenly over the
// channels; a quality outside 10..500 leaves the record's quality alone.
void ApplyAacEncoding(const AacEncoding& e, int channels, faac::faacEncConfiguration& config);

class CAacEncoderInput {
public:
    CAacEncoderInput() = default;
    CAacEncoderInput(const CAacEncoderInput&) = delete;
    CAacEncoderInput& operator=(const CAacEncoderInput&) = delete;
    ~CAacEncoderInput() { Close(); }

    // Opens the encoder; false when it takes neither the rate nor the channel count.
    bool Open(int sampleRate, int channels, unsigned int outputFormat);
    faac::faacEncConfiguration* Configuration() const { return m_config; }
    // Hands the record to the encoder (false when refused) and sets up the buffers.
    bool Start();
    bool IsStarted() const { return !m_in.empty(); }

    // Appends the frames of a 16-bit or 8-bit block; `full` runs each time a call's worth has
    // gathered and ends the filling (false) when it fails. A block of another width adds nothing.
    template <typename Full>
    bool Fill(const PcmBlock& block, Full&& full) {
        return WithSamples<int16_t, uint8_t>(block, [&](const auto& planes, int, int frames) {
            return Fill(planes[0], planes[1], frames, full);
        });
    }
    template <typename Sample, typename Full>
    bool Fill(const Sample* left, const Sample* right, int count, Full&& full) {
        for (int i = 0; i < count; ++i) {
            m_in[m_pos++] = ToPcm16(left[i]);
            if (m_channels == 2) m_in[m_pos++] = ToPcm16(right[i]);
            if (m_pos >= m_inputSamples && !full()) return false;
        }
        return true;
    }

    // Encodes what the buffer holds (nothing: a drain step) and empties it. Bytes of the frame
    // now in Output(), 0 when none is ready, -1 on an encoder error.
    int Encode();
    const uint8_t* Output() const { return m_out.data(); }

    // The AudioSpecificConfig of the stream; false when the encoder has none.
    bool DecoderSpecificInfo(const uint8_t** bytes, uint32_t* size) const;

    int Channels() const { return m_channels; }
    unsigned long InputSamples() const { return m_inputSamples; }
    unsigned long BufferedSamples() const { return m_pos; }

    void Close();

private:
    static int16_t ToPcm16(int16_t s) { return s; }
    static int16_t ToPcm16(uint8_t b) { return static_cast<int16_t>((b - 128) * 256); }

    faac::faacEncHandle m_encoder = nullptr;
    faac::faacEncConfiguration* m_config = nullptr;
    int m_channels = 0;
    unsigned long m_inputSamples = 0;
    unsigned long m_maxOutputBytes = 0;
    std::vector<int16_t> m_in;
    std::vector<uint8_t> m_out;
    unsigned long m_pos = 0;
};

}  // namespace brevimo
