// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WAV and AIFF with integer PCM or float samples through libsndfile. 8-bit files are delivered
// as 8-bit; every wider or float encoding as 16-bit, or in its own width when asked (64-bit
// float as 32-bit float). Compressed encodings (ADPCM, G.711, GSM) are not taken here.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/bass/Bass.h"
#include "platform/bass/Decoder.h"

namespace brevimo::bass::detail {

namespace {

// The size a RIFF file's "data" chunk declares, if the header can be walked to it.
bool DeclaredDataSize(const std::string& path, uint32_t& size) {
    std::FILE* f = std::fopen(path.c_str(), "rbe");
    if (!f) return false;
    uint8_t chunk[12];
    bool found = false;
    if (std::fread(chunk, 1, 12, f) == 12 && std::memcmp(chunk, "RIFF", 4) == 0) {
        while (std::fread(chunk, 1, 8, f) == 8) {
            const uint32_t body = chunk[4] | (chunk[5] << 8) | (chunk[6] << 16) |
                                  static_cast<uint32_t>(chunk[7]) << 24;
            if (std::memcmp(chunk, "data", 4) == 0) {
                size = body;
                found = true;
                break;
            }
            if (fseeko(f, static_cast<off_t>(body) + (body & 1), SEEK_CUR) != 0) break;
        }
    }
    std::fclose(f);
    return found;
}

// The WAVE speaker mask of libsndfile's channel map, 0 when it has none or a position WAVE
// cannot name.
uint64_t MaskOfMap(SNDFILE* file, int channels) {
    std::vector<int> map(static_cast<size_t>(channels));
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                   static_cast<int>(map.size() * sizeof(int))) != SF_TRUE)
        return 0;
    uint64_t mask = 0;
    for (int position : map) {
        int bit = -1;
        switch (position) {
            case SF_CHANNEL_MAP_LEFT:
            case SF_CHANNEL_MAP_FRONT_LEFT:
                bit = 0;
                break;
            case SF_CHANNEL_MAP_RIGHT:
            case SF_CHANNEL_MAP_FRONT_RIGHT:
                bit = 1;
                break;
            case SF_CHANNEL_MAP_MONO:
            case SF_CHANNEL_MAP_CENTER:
            case SF_CHANNEL_MAP_FRONT_CENTER:
                bit = 2;
                break;
            case SF_CHANNEL_MAP_LFE:
                bit = 3;
                break;
            case SF_CHANNEL_MAP_REAR_LEFT:
                bit = 4;
                break;
            case SF_CHANNEL_MAP_REAR_RIGHT:
                bit = 5;
                break;
            case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
                bit = 6;
                break;
            case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
                bit = 7;
                break;
            case SF_CHANNEL_MAP_REAR_CENTER:
                bit = 8;
                break;
            case SF_CHANNEL_MAP_SIDE_LEFT:
                bit = 9;
                break;
            case SF_CHANNEL_MAP_SIDE_RIGHT:
                bit = 10;
                break;
            case SF_CHANNEL_MAP_TOP_CENTER:
                bit = 11;
                break;
            case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
                bit = 12;
                break;
            case SF_CHANNEL_MAP_TOP_FRONT_CENTER:
                bit = 13;
                break;
            case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
                bit = 14;
                break;
            case SF_CHANNEL_MAP_TOP_REAR_LEFT:
                bit = 15;
                break;
            case SF_CHANNEL_MAP_TOP_REAR_CENTER:
                bit = 16;
                break;
            case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
                bit = 17;
                break;
            default:
                return 0;
        }
        // WAVE orders channels by their bits: a map in another order has no mask.
        if (mask >> bit) return 0;
        mask |= uint64_t{1} << bit;
    }
    return mask;
}

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

class SndfileDecoder : public Decoder {
public:
    bool Open(const std::string& path, bool native) {
        SF_INFO info{};
        m_file.reset(sf_open(path.c_str(), SFM_READ, &info));
        if (!m_file) return false;
        const int major = info.format & SF_FORMAT_TYPEMASK;
        const int sub = info.format & SF_FORMAT_SUBMASK;
        if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_AIFF &&
            major != SF_FORMAT_RF64)
            return false;
        // A data size of 0 or 0xFFFFFFFF (a capture that never fixed its header, or a stream)
        // means "to the end of the file"; libsndfile takes the first as empty, so such files go
        // on to the readers that follow that rule.
        uint32_t declared = 0;
        if ((major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) &&
            DeclaredDataSize(path, declared) && (declared == 0 || declared == 0xFFFFFFFFu))
            return false;
        int sourceBits = 0;
        switch (sub) {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
                sourceBits = 8;
                break;
            case SF_FORMAT_PCM_16:
                sourceBits = 16;
                break;
            case SF_FORMAT_PCM_24:
                sourceBits = 24;
                break;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:
                sourceBits = 32;
                break;
            case SF_FORMAT_DOUBLE:
                sourceBits = 64;
                break;
            default:
                return false;
        }
        if (info.channels < 1 || info.channels > 32 || info.samplerate < 1 || info.frames < 0)
            return false;
        const bool isFloat = sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
        m_float = isFloat;
        m_format.rate = info.samplerate;
        m_format.channels = info.channels;
        m_format.bits = sourceBits == 8 ? 8 : 16;
        if (native && sourceBits > 16) {
            m_format.bits = isFloat ? 32 : sourceBits;
            m_format.isFloat = isFloat;
        }
        // Only WAVE names its speakers; libsndfile 1.2 also answers for AIFF with a map it
        // copies from a buffer too small (a heap overflow), so AIFF is not asked.
        if (major != SF_FORMAT_AIFF) m_format.channelMask = MaskOfMap(m_file.get(), info.channels);
        m_format.sourceBits = sourceBits;
        m_format.lengthBytes = static_cast<uint64_t>(info.frames) * m_format.FrameBytes();
        m_format.type = major == SF_FORMAT_AIFF ? BASS_CTYPE_STREAM_AIFF
                        : isFloat               ? BASS_CTYPE_STREAM_WAV_FLOAT
                                                : BASS_CTYPE_STREAM_WAV_PCM;
        return true;
    }

    long Read(uint8_t* out, size_t bytes) override {
        const size_t frames = bytes / static_cast<size_t>(m_format.FrameBytes());
        if (frames == 0) return 0;
        if (m_format.bits > 16) return ReadWide(out, frames);
        if (m_float) {
            // Full scale is 1.0; beyond it the samples clip instead of wrapping around.
            const size_t samples = frames * static_cast<size_t>(m_format.channels);
            m_floats.resize(samples);
            const sf_count_t got = sf_readf_float(m_file.get(), m_floats.data(), frames);
            if (got <= 0) return 0;
            const size_t n = static_cast<size_t>(got) * static_cast<size_t>(m_format.channels);
            auto* pcm = reinterpret_cast<int16_t*>(out);
            for (size_t i = 0; i < n; ++i) {
                const float x = m_floats[i];
                const long v =
                    std::isfinite(x) ? std::lrintf(std::clamp(x, -2.0f, 2.0f) * 32768.0f) : 0;
                pcm[i] = static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
            }
            return static_cast<long>(n * 2);
        }
        if (m_format.bits == 16) {
            const sf_count_t got =
                sf_readf_short(m_file.get(), reinterpret_cast<short*>(out), frames);
            return got > 0 ? static_cast<long>(got * m_format.FrameBytes()) : 0;
        }
        // 8-bit: libsndfile scales them to the top byte of a short.
        const size_t samples = frames * static_cast<size_t>(m_format.channels);
        m_scratch.resize(samples);
        const sf_count_t got = sf_readf_short(m_file.get(), m_scratch.data(), frames);
        if (got <= 0) return 0;
        const size_t n = static_cast<size_t>(got) * static_cast<size_t>(m_format.channels);
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((m_scratch[i] >> 8) + 128);
        return static_cast<long>(n);
    }

    // Exact for the PCM encodings libsndfile reads.
    bool Seek(uint64_t frame) override {
        return frame > 0 && sf_seek(m_file.get(), static_cast<sf_count_t>(frame), SEEK_SET) ==
                                static_cast<sf_count_t>(frame);
    }

private:
    // The file's own width: float as it is, integers from libsndfile's left-aligned ints.
    long ReadWide(uint8_t* out, size_t frames) {
        if (m_format.isFloat) {
            const sf_count_t got =
                sf_readf_float(m_file.get(), reinterpret_cast<float*>(out), frames);
            return got > 0 ? static_cast<long>(got * m_format.FrameBytes()) : 0;
        }
        auto* ints = reinterpret_cast<int*>(out);
        const sf_count_t got = sf_readf_int(m_file.get(), ints, frames);
        if (got <= 0) return 0;
        const size_t n = static_cast<size_t>(got) * static_cast<size_t>(m_format.channels);
        if (m_format.bits == 24)
            for (size_t i = 0; i < n; ++i) ints[i] >>= 8;
        return static_cast<long>(n * 4);
    }

    std::unique_ptr<SNDFILE, SndfileCloser> m_file;
    std::vector<short> m_scratch;
    std::vector<float> m_floats;
    bool m_float = false;
};

}  // namespace

std::unique_ptr<Decoder> OpenSndfileDecoder(const std::string& path, bool native) {
    auto decoder = std::make_unique<SndfileDecoder>();
    if (!decoder->Open(path, native)) return nullptr;
    return decoder;
}

}  // namespace brevimo::bass::detail
