// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/AacEncoderInput.h"

#include <cstdlib>

namespace brevimo {

// With Auto set, nothing is returned, and the caller leaves the record exactly as Open set it.
// Otherwise every stored AAC option is copied over, including the MPEG version.
std::optional<AacEncoding> SelectAacEncoding(const AacOptions& s) {
    if (s.AutoDestAACEncodingParam) return std::nullopt;
    AacEncoding e;
    e.vbr = s.AACVBR;
    e.vbrQuality = s.AACVBRQuality;
    e.abrBitRate = s.AACABRBitRate;
    e.mpegVersion = s.AACMpegVersion;
    e.tns = s.AACEnableTNS;
    e.midside = s.AACEnableMidside;
    e.blockType = s.AACBlockType;
    return e;
}

// Same as the AAC selection, except that mpegVersion keeps its default of -1, so ApplyAacEncoding
// leaves the record's MPEG version alone for M4A.
std::optional<AacEncoding> SelectM4aEncoding(const M4aOptions& s) {
    if (s.AutoDestM4AEncodingParam) return std::nullopt;
    AacEncoding e;
    e.vbr = s.M4AVBR;
    e.vbrQuality = s.M4AVBRQuality;
    e.abrBitRate = s.M4AABRBitRate;
    e.tns = s.M4AEnableTNS;
    e.midside = s.M4AEnableMidside;
    e.blockType = s.M4ABlockType;
    return e;
}

int AacEncoderRate(int rate) {
    // A positive rate that has an ADTS index is returned unchanged, so 44100 gives 44100. A rate
    // of zero or below skips this test and falls to 8000 on the next line.
    if (rate > 0 && faac::AdtsRateIndex(static_cast<unsigned long>(rate)) >= 0) return rate;
    if (rate < 8000) return 8000;
    if (rate > 96000) return 48000;
    // 7350 is left out of the table, so the nearest-rate search can never choose it.
    static constexpr int kRates[] = {8000,  11025, 12000, 16000, 22050, 24000,
                                     32000, 44100, 48000, 64000, 88200, 96000};
    // For example, a rate of 30000 is 2000 from 32000 and 6000 from 24000, so it gets 32000. A
    // rate of 56000 without an index is 8000 from both 48000 and 64000; the <= test lets the later
    // entry win, so it gets 64000.
    int best = kRates[0];
    // Ascending, so an equal distance keeps the higher rate and with it the band.
    for (int r : kRates)
        if (std::abs(r - rate) <= std::abs(best - rate)) best = r;
    return best;
}

// An mpegVersion of -1 leaves the record's version; 0 selects MPEG-4 and any positive value
// MPEG-2. The bit rate is per channel: 128 kbit/s in stereo stores 128 * 1000 / 2 = 64000. A zero
// channel count or bit rate leaves the record's bitRate as it is.
void ApplyAacEncoding(const AacEncoding& e, int channels, faac::faacEncConfiguration& config) {
    if (e.mpegVersion >= 0) config.mpegVersion = e.mpegVersion ? faac::MPEG2 : faac::MPEG4;
    config.allowMidside = e.midside ? 1 : 0;
    config.useTns = e.tns ? 1 : 0;
    if (!e.vbr) {
        if (channels > 0 && e.abrBitRate > 0)
            config.bitRate = static_cast<unsigned long>(e.abrBitRate) * 1000 /
                             static_cast<unsigned long>(channels);
    } else if (e.vbrQuality >= 10 && e.vbrQuality <= 500) {
        config.quantqual = static_cast<unsigned long>(e.vbrQuality);
    }
    // The stored value goes over as it is; the encoder refuses one it does not know.
    config.shortctl = e.blockType;
}

// Close runs first, so calling Open again releases the earlier encoder. Only one or two channels
// pass, because Fill writes at most two planes. faacEncOpen reports the samples per call and the
// largest frame size, and Start sizes the buffers from these.
bool CAacEncoderInput::Open(int sampleRate, int channels, unsigned int outputFormat) {
    Close();
    if (sampleRate <= 0 || channels < 1 || channels > 2) return false;
    m_encoder =
        faac::faacEncOpen(static_cast<unsigned long>(sampleRate),
                          static_cast<unsigned int>(channels), &m_inputSamples, &m_maxOutputBytes);
    if (!m_encoder) return false;
    // The record belongs to the encoder. Changes made to it take effect only when Start passes it
    // to faacEncSetConfiguration.
    m_config = faac::faacEncGetCurrentConfiguration(m_encoder);
    if (!m_config) {
        Close();
        return false;
    }
    m_channels = channels;
    // These are defaults, set before any ApplyAacEncoding call, which may overwrite them between
    // Open and Start.
    m_config->mpegVersion = faac::MPEG4;
    m_config->aacObjectType = faac::LOW;
    m_config->allowMidside = 1;
    m_config->useTns = 0;
    m_config->bandWidth = 0;
    m_config->outputFormat = outputFormat;
    m_config->inputFormat = faac::FAAC_INPUT_16BIT;
    return true;
}

// IsStarted depends on m_in being non-empty, so the input buffer has to be sized here, after the
// encoder accepts the record.
bool CAacEncoderInput::Start() {
    if (!m_encoder || !m_config || !faac::faacEncSetConfiguration(m_encoder, m_config))
        return false;
    m_in.assign(m_inputSamples, 0);
    m_out.assign(m_maxOutputBytes, 0);
    m_pos = 0;
    return true;
}

int CAacEncoderInput::Encode() {
    // A buffer that is not started gives -1. A buffer with m_pos at 0 passes zero samples, which
    // the encoder treats as a drain step.
    if (!m_encoder || m_in.empty()) return -1;
    const int n = faac::faacEncEncode(m_encoder, m_in.data(), static_cast<unsigned int>(m_pos),
                                      m_out.data(), static_cast<unsigned int>(m_out.size()));
    m_pos = 0;
    return n;
}

bool CAacEncoderInput::DecoderSpecificInfo(const uint8_t** bytes, uint32_t* size) const {
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    if (!m_encoder || faac::faacEncGetDecoderSpecificInfo(m_encoder, &buffer, &length) != 0 ||
        !buffer || length == 0)
        return false;
    *bytes = buffer;
    *size = static_cast<uint32_t>(length);
    return true;
}

// After this, IsStarted is false and Open can run again. The call is harmless when nothing is
// open.
void CAacEncoderInput::Close() {
    if (m_encoder) faac::faacEncClose(m_encoder);
    m_encoder = nullptr;
    m_config = nullptr;
    m_channels = 0;
    m_inputSamples = m_maxOutputBytes = 0;
    m_in.clear();
    m_out.clear();
    m_pos = 0;
}

}  // namespace brevimo
