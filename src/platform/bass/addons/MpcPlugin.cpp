// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Musepack (SV7 and SV8) through libmpcdec, the format's own decoder. Its stream header holds
// the exact number of samples, so the length is known before any frame is decoded; the
// encoder's leading silence is skipped by the library and the output stops at that length.
#include <mpc/mpcdec.h>

#include <algorithm>
#include <cmath>

#include "platform/bass/addons/PluginSupport.h"

namespace brevimo::addon {

namespace {

static_assert(sizeof(MPC_SAMPLE_FORMAT) == sizeof(float) && MPC_SAMPLE_FORMAT(0.5f) == 0.5f,
              "libmpcdec built for floating-point output");

// The rates and channel counts the format defines; anything else is a damaged header.
bool PlausibleStream(const mpc_streaminfo& si) {
    const bool rate = si.sample_freq == 44100 || si.sample_freq == 48000 ||
                      si.sample_freq == 37800 || si.sample_freq == 32000;
    return rate && (si.channels == 1 || si.channels == 2) &&
           (si.stream_version == 7 || si.stream_version == 8);
}

class MpcDecoder : public PluginDecoder {
public:
    ~MpcDecoder() override {
        if (m_demux) mpc_demux_exit(m_demux);
        if (m_readerOpen) mpc_reader_exit_stdio(&m_reader);
    }

    bool Open(const char* path, BrevimoPcmFormat& f) {
        if (mpc_reader_init_stdio(&m_reader, path) != MPC_STATUS_OK) return false;
        m_readerOpen = true;
        m_demux = mpc_demux_init(&m_reader);
        if (!m_demux) return false;
        mpc_streaminfo si{};
        mpc_demux_get_info(m_demux, &si);
        if (!PlausibleStream(si)) return false;
        const mpc_int64_t samples = mpc_streaminfo_get_length_samples(&si);
        // A header that claims more samples than a day's worth is damaged.
        if (samples <= 0 || samples > int64_t{si.sample_freq} * 86400) return false;
        m_channels = si.channels;
        m_remaining = static_cast<uint64_t>(samples) * m_channels;
        f.rate = si.sample_freq;
        f.channels = m_channels;
        f.bits = 16;
        f.sourceBits = 0;
        f.lengthBytes = m_remaining * 2;
        return true;
    }

    int64_t Read(uint8_t* out, uint32_t bytes) override {
        const uint32_t frameBytes = m_channels * 2;
        size_t wanted = std::min<uint64_t>(bytes / frameBytes * m_channels, m_remaining);
        size_t done = 0;
        while (done < wanted) {
            if (m_next == m_filled && !DecodeFrame()) break;
            const size_t n = std::min(wanted - done, m_filled - m_next);
            for (size_t i = 0; i < n; ++i) {
                const float x = m_buffer[m_next + i];
                const int16_t s = static_cast<int16_t>(
                    std::isfinite(x) ? std::clamp(std::lrintf(x * 32768.0f), -32768L, 32767L) : 0);
                std::memcpy(out + (done + i) * 2, &s, 2);
            }
            m_next += n;
            done += n;
        }
        m_remaining -= done;
        if (done == 0 && m_failed) return -1;
        return static_cast<int64_t>(done * 2);
    }

private:
    // The next frame into m_buffer; false at the end of the stream or on a damaged frame, after
    // which the stream ends with what was decoded.
    bool DecodeFrame() {
        if (m_ended) return false;
        mpc_frame_info frame{};
        frame.buffer = m_buffer;
        if (mpc_demux_decode(m_demux, &frame) != MPC_STATUS_OK) {
            m_ended = m_failed = true;
            return false;
        }
        if (frame.bits == -1) {
            m_ended = true;
            return false;
        }
        m_next = 0;
        m_filled = std::min<size_t>(size_t{frame.samples} * m_channels, MPC_DECODER_BUFFER_LENGTH);
        return true;
    }

    mpc_reader m_reader{};
    bool m_readerOpen = false;
    mpc_demux* m_demux = nullptr;
    uint32_t m_channels = 0;
    uint64_t m_remaining = 0;  // samples (over all channels) still to deliver
    MPC_SAMPLE_FORMAT m_buffer[MPC_DECODER_BUFFER_LENGTH];
    size_t m_next = 0;
    size_t m_filled = 0;
    bool m_ended = false;
    bool m_failed = false;
};

std::unique_ptr<PluginDecoder> OpenMpc(const char* path, bool /*native*/, BrevimoPcmFormat& f) {
    const Head head = ReadHeadAfterId3v2(path, 16);
    if (!IsMpc7(head) && !IsMpc8(head)) return nullptr;
    auto d = std::make_unique<MpcDecoder>();
    if (!d->Open(path, f)) return nullptr;
    return d;
}

}  // namespace

}  // namespace brevimo::addon

BREVIMO_DECODE_PLUGIN("bass_mpc", brevimo::addon::OpenMpc)
