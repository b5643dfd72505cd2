// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bass/AvDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace brevimo::bass::detail {

namespace {

// The same sample conversions libswresample makes, so a decode compares bit for bit with
// FFmpeg's own tools. Each is branch-free so the loops below run at memory speed.
inline int16_t FromU8(uint8_t v) {
    // Unsigned 8-bit centres on 0x80, and scaling by 256 fills the 16-bit range: 0x00 becomes
    // -32768, 0x80 becomes 0 and 0xFF becomes 32512.
    return static_cast<int16_t>((v - 0x80) * 256);
}
inline int16_t FromS16(int16_t v) {
    return v;
}
inline int16_t FromS32(int32_t v) {
    // Keeps the top 16 bits with an arithmetic shift, so the sign survives and the low bits are
    // dropped, not rounded: 0x7FFF8000 becomes 0x7FFF and -1 stays -1.
    return static_cast<int16_t>(v >> 16);
}
inline int16_t FromS64(int64_t v) {
    // The same as the 32-bit case, with the top 16 of 64 bits kept.
    return static_cast<int16_t>(v >> 48);
}
// Rounded to nearest, ties to even, as lrintf does; clamping first gives the same result as
// clipping after rounding. NaN and infinity become silence.
inline int16_t FromFloat(float v) {
    float x = v * 32768.0f;
    // x - x is 0 for every finite value, but NaN for NaN and for either infinity (infinity minus
    // infinity), so only those three fall to 0.
    x = (x - x == 0.0f) ? x : 0.0f;
    // Full scale 1.0 gives 32768, one past the int16 range, so it is clamped to 32767; -1.0 gives
    // -32768 and stays.
    x = std::min(std::max(x, -32768.0f), 32767.0f);
    // Adding and taking away 1.5 * 2^23 leaves the float rounded to an integer.
    x = (x + 12582912.0f) - 12582912.0f;
    // After the clamp and the rounding, x is a whole number inside the int16 range, so the cast is
    // exact: 0.5 / 32768 becomes 0 and 1.5 / 32768 becomes 2, both ties going to the even
    // neighbour.
    return static_cast<int16_t>(x);
}
inline int16_t FromDouble(double v) {
    // The same steps as FromFloat in double precision; the rounding constant grows to match the
    // wider mantissa.
    double x = v * 32768.0;
    x = (x - x == 0.0) ? x : 0.0;
    x = std::min(std::max(x, -32768.0), 32767.0);
    x = (x + 6755399441055744.0) - 6755399441055744.0;  // 1.5 * 2^52
    return static_cast<int16_t>(x);
}

// The wide forms: 24-bit from the top of an int32, 32-bit as it is, float as it is.
inline int32_t S24FromS32(int32_t v) {
    // S32 carries the sample in its top bits, and the arithmetic shift moves the top 24 of them to
    // the bottom with the sign kept: 0x7FFFFF00 becomes 0x7FFFFF.
    return v >> 8;
}
inline int32_t Same32(int32_t v) {
    return v;
}
inline float SameFloat(float v) {
    return v;
}
inline float FloatFromDouble(double v) {
    // Only narrowed, with no clamping, so values beyond ±1.0 pass through as they are.
    return static_cast<float>(v);
}

// Interleaves `channels` planes (or copies one interleaved plane) of n samples of T into out.
template <class T, auto Conv, class O = decltype(Conv(T{}))>
void ConvertFrame(const AVFrame& frame, bool planar, int channels, int n, O* out) {
    const size_t count = static_cast<size_t>(n);
    // A packed frame keeps every channel interleaved in plane 0, and a single planar channel has
    // the same layout, so one straight loop over n * channels samples covers both.
    if (!planar || channels == 1) {
        const T* in = reinterpret_cast<const T*>(frame.extended_data[0]);
        const size_t total = count * static_cast<size_t>(channels);
        for (size_t i = 0; i < total; ++i) out[i] = Conv(in[i]);
        return;
    }
    // A stereo frame pairs its two planes into output frames, one left and one right sample each.
    if (channels == 2) {
        const T* l = reinterpret_cast<const T*>(frame.extended_data[0]);
        const T* r = reinterpret_cast<const T*>(frame.extended_data[1]);
        for (size_t i = 0; i < count; ++i) {
            out[2 * i] = Conv(l[i]);
            out[2 * i + 1] = Conv(r[i]);
        }
        return;
    }
    // Every other planar count writes channel c at out[c], out[c + channels] and so on; with 3
    // channels, sample 1 of channel 2 lands at out[5].
    for (int c = 0; c < channels; ++c) {
        const T* in = reinterpret_cast<const T*>(frame.extended_data[c]);
        O* o = out + c;
        for (size_t i = 0; i < count; ++i) o[i * static_cast<size_t>(channels)] = Conv(in[i]);
    }
}

}  // namespace

// Owns the libav objects of one open stream, plus the converted PCM that Read has not yet handed
// out.
struct AvDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Index of the audio stream chosen in Open; Read drops the packets of every other stream.
    int stream = -1;
    // Set once the null packet that flushes the decoder has been sent; after that, EAGAIN from the
    // decoder means nothing more will come.
    bool draining = false;
    // No more frames will be converted; whatever is still in pending is handed out first.
    bool ended = false;
    std::vector<uint8_t> pending;  // converted PCM not yet handed out
    size_t pendingPos = 0;

    // Each of these free functions accepts a null object, so a decoder that Open gave up on
    // partway through is released the same way as a fully opened one.
    ~Impl() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Set by Open only when native delivery is chosen; Convert dispatches on bits and isFloat
    // together.
    int bits = 16;  // delivered: 16, or 24/32 (integer in 4 bytes) or 32 float
    bool isFloat = false;

    // Converts the decoded frame into pending; false when it no longer fits the stream.
    bool Convert(int channels, int rate) {
        // Wide delivery uses 4-byte samples and its own format checks.
        if (bits != 16) return ConvertWide(channels, rate);
        const int n = frame->nb_samples;
        // A frame whose channel count or rate differs from what Open reported cannot join the PCM
        // the caller was promised, so false makes Read end the stream there.
        if (frame->ch_layout.nb_channels != channels || frame->sample_rate != rate) return false;
        const auto fmt = static_cast<AVSampleFormat>(frame->format);
        const int width = av_get_bytes_per_sample(fmt);
        // A width of 0 or less marks a sample format libav does not know, and that frame is
        // refused.
        if (width <= 0 || n < 0) return false;
        const bool planar = av_sample_fmt_is_planar(fmt);
        // Two bytes per delivered sample, so 1024 stereo samples take 4096 bytes; pendingPos goes
        // back to the start because Read converts only once pending is used up.
        pending.resize(static_cast<size_t>(n) * static_cast<size_t>(channels) * 2);
        pendingPos = 0;
        auto* out = reinterpret_cast<int16_t*>(pending.data());
        // Planar and packed variants share one converter; the planar flag picks the loop inside
        // ConvertFrame.
        switch (av_get_packed_sample_fmt(fmt)) {
            case AV_SAMPLE_FMT_U8:
                ConvertFrame<uint8_t, FromU8>(*frame, planar, channels, n, out);
                break;
            case AV_SAMPLE_FMT_S16:
                ConvertFrame<int16_t, FromS16>(*frame, planar, channels, n, out);
                break;
            case AV_SAMPLE_FMT_S32:
                ConvertFrame<int32_t, FromS32>(*frame, planar, channels, n, out);
                break;
            case AV_SAMPLE_FMT_S64:
                ConvertFrame<int64_t, FromS64>(*frame, planar, channels, n, out);
                break;
            case AV_SAMPLE_FMT_FLT:
                ConvertFrame<float, FromFloat>(*frame, planar, channels, n, out);
                break;
            case AV_SAMPLE_FMT_DBL:
                ConvertFrame<double, FromDouble>(*frame, planar, channels, n, out);
                break;
            // Any other sample format yields silence of the frame's length, so the stream keeps
            // its timing instead of stopping.
            default:
                std::memset(out, 0, pending.size());
                break;
        }
        return true;
    }

    bool ConvertWide(int channels, int rate) {
        const int n = frame->nb_samples;
        if (frame->ch_layout.nb_channels != channels || frame->sample_rate != rate || n < 0)
            return false;
        const auto fmt = static_cast<AVSampleFormat>(frame->format);
        const bool planar = av_sample_fmt_is_planar(fmt);
        // Four bytes per sample for int32 and float alike; ints and floats alias the same buffer
        // and only one of them is written.
        pending.resize(static_cast<size_t>(n) * static_cast<size_t>(channels) * 4);
        pendingPos = 0;
        auto* ints = reinterpret_cast<int32_t*>(pending.data());
        auto* floats = reinterpret_cast<float*>(pending.data());
        const AVSampleFormat packed = av_get_packed_sample_fmt(fmt);
        // Only the pairings Open can choose are accepted; any other pairing returns false, and
        // Read ends the stream.
        if (isFloat && packed == AV_SAMPLE_FMT_FLT)
            ConvertFrame<float, SameFloat>(*frame, planar, channels, n, floats);
        else if (isFloat && packed == AV_SAMPLE_FMT_DBL)
            ConvertFrame<double, FloatFromDouble>(*frame, planar, channels, n, floats);
        else if (!isFloat && packed == AV_SAMPLE_FMT_S32 && bits == 24)
            ConvertFrame<int32_t, S24FromS32>(*frame, planar, channels, n, ints);
        else if (!isFloat && packed == AV_SAMPLE_FMT_S32)
            ConvertFrame<int32_t, Same32>(*frame, planar, channels, n, ints);
        else
            return false;  // the decoder changed its sample format mid-stream
        return true;
    }
};

// The constructor is private, so Open is the only way to get a decoder.
AvDecoder::AvDecoder() : m(std::make_unique<Impl>()) {}
AvDecoder::~AvDecoder() = default;

std::unique_ptr<AvDecoder> AvDecoder::Open(const std::string& path, const AvClaim& claim,
                                           bool native) {
    // The claim's demuxer is forced, so no content probing happens and a file of any other
    // container fails in avformat_open_input.
    const AVInputFormat* input = av_find_input_format(claim.demuxer);
    if (!input) return nullptr;
    // d owns Impl, so each early return of nullptr frees whatever was opened up to that point.
    std::unique_ptr<AvDecoder> d(new AvDecoder());
    Impl& m = *d->m;
    if (avformat_open_input(&m.format, path.c_str(), input, nullptr) < 0) return nullptr;
    // Most containers state rate, channels and duration in their headers; raw streams need a
    // look at their first packets.
    bool stated = m.format->duration != AV_NOPTS_VALUE;
    // An audio stream without a rate or a channel count also forces the probe below.
    for (unsigned i = 0; i < m.format->nb_streams; ++i) {
        const AVCodecParameters* par = m.format->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO &&
            (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0))
            stated = false;
    }
    // avformat_find_stream_info may read and decode packets, so it runs only when the headers left
    // something unknown.
    if (!stated && avformat_find_stream_info(m.format, nullptr) < 0) return nullptr;
    // The stream libav ranks best is taken, and its codec must then be one of the claim's.
    int index = av_find_best_stream(m.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return nullptr;
    AVStream* st = m.format->streams[index];
    const std::string_view codecName = avcodec_get_name(st->codecpar->codec_id);
    if (std::find(claim.codecs.begin(), claim.codecs.end(), codecName) == claim.codecs.end())
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    m.codec = avcodec_alloc_context3(codec);
    if (!m.codec || avcodec_parameters_to_context(m.codec, st->codecpar) < 0) return nullptr;
    // Gives the decoder the stream's time base, so the timestamps of the packets it gets can be
    // read.
    m.codec->pkt_timebase = st->time_base;
    if (avcodec_open2(m.codec, codec, nullptr) < 0) return nullptr;
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    if (!m.packet || !m.frame) return nullptr;
    m.stream = index;
    // Discarding the other streams makes the demuxer drop their packets early.
    for (unsigned i = 0; i < m.format->nb_streams; ++i)
        if (static_cast<int>(i) != index) m.format->streams[i]->discard = AVDISCARD_ALL;

    // The opened codec context is preferred, and the container's parameters are the fallback when
    // it reports nothing.
    d->m_rate = m.codec->sample_rate > 0 ? m.codec->sample_rate : st->codecpar->sample_rate;
    d->m_channels = m.codec->ch_layout.nb_channels > 0 ? m.codec->ch_layout.nb_channels
                                                       : st->codecpar->ch_layout.nb_channels;
    // Rate and channels must both be known, and there may be at most 64 channels.
    if (d->m_rate <= 0 || d->m_channels <= 0 || d->m_channels > 64) return nullptr;
    // sourceBits is set for lossless codecs only, so a lossy one keeps 0; the raw sample width is
    // preferred to the coded one.
    if (const AVCodecDescriptor* desc = avcodec_descriptor_get(st->codecpar->codec_id);
        desc && (desc->props & AV_CODEC_PROP_LOSSLESS))
        d->m_sourceBits = st->codecpar->bits_per_raw_sample > 0
                              ? st->codecpar->bits_per_raw_sample
                              : st->codecpar->bits_per_coded_sample;
    int64_t samples = 0;
    // The stream duration is rescaled from its time base to samples; for example 90000 ticks at
    // 1/90000 s and a rate of 44100 give 44100 samples. The container duration, counted in
    // AV_TIME_BASE units, is the fallback.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        samples = av_rescale_q(st->duration, st->time_base, AVRational{1, d->m_rate});
    else if (m.format->duration != AV_NOPTS_VALUE && m.format->duration > 0)
        samples = av_rescale(m.format->duration, d->m_rate, AV_TIME_BASE);
    const AVSampleFormat packed = av_get_packed_sample_fmt(m.codec->sample_fmt);
    // Native delivery needs both a source wider than 16 bits and a decoder output that can carry
    // it: a 20-bit source decoded to S32 is delivered as 24-bit, a 32-bit one as 32.
    if (native && d->m_sourceBits > 16 && packed == AV_SAMPLE_FMT_S32) {
        d->m_bits = m.bits = d->m_sourceBits <= 24 ? 24 : 32;
    } else if (native && d->m_sourceBits > 16 &&
               (packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL)) {
        d->m_bits = m.bits = 32;
        d->m_float = m.isFloat = true;
    }
    // Only a native-order layout has a bit mask; every other order leaves the mask at 0.
    if (m.codec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) d->m_mask = m.codec->ch_layout.u.mask;
    const uint64_t sampleBytes = d->m_bits == 16 ? 2 : 4;
    // For example, 44100 samples of stereo at 16 bits give 44100 * 2 * 2 = 176400 bytes; an
    // unknown duration leaves the length at 0.
    if (samples > 0)
        d->m_lengthBytes = static_cast<uint64_t>(samples) * d->m_channels * sampleBytes;
    return d;
}

long AvDecoder::Read(uint8_t* out, size_t bytes) {
    Impl& s = *m;
    const size_t frameBytes = static_cast<size_t>(m_channels) * (m_bits == 16 ? 2 : 4);
    // Rounds the request down to whole frames: with stereo 16-bit a frame is 4 bytes, so 1023
    // becomes 1020, and a request smaller than one frame returns 0.
    bytes -= bytes % frameBytes;
    size_t filled = 0;
    bool failed = false;
    while (filled < bytes) {
        // A converted frame may be larger than the request, so pendingPos lets it be handed out
        // over several calls.
        if (s.pendingPos < s.pending.size()) {
            const size_t n = std::min(bytes - filled, s.pending.size() - s.pendingPos);
            std::memcpy(out + filled, s.pending.data() + s.pendingPos, n);
            s.pendingPos += n;
            filled += n;
            continue;
        }
        if (s.ended) break;
        // Frames are taken before another packet is read, because one packet can yield several
        // frames.
        int r = avcodec_receive_frame(s.codec, s.frame);
        if (r == 0) {
            const bool fits = s.Convert(m_channels, m_rate);
            av_frame_unref(s.frame);
            // A frame that does not fit the stream ends it; everything already delivered stays
            // valid.
            if (!fits) s.ended = true;
            continue;
        }
        if (r == AVERROR_EOF) {
            s.ended = true;
            break;
        }
        // Any error other than EAGAIN ends the stream; it is reported as -1 only when this call
        // filled nothing.
        if (r != AVERROR(EAGAIN)) {
            s.ended = failed = true;
            break;
        }
        // Once the flush packet has been sent, EAGAIN can no longer be followed by more frames, so
        // the stream ends.
        if (s.draining) {
            s.ended = true;
            break;
        }
        r = av_read_frame(s.format, s.packet);
        if (r < 0) {
            // End of the file or a damaged tail: flush what the decoder still holds.
            s.draining = true;
            // The null packet switches the decoder to draining: the next receive calls return what
            // it still holds and then AVERROR_EOF.
            avcodec_send_packet(s.codec, nullptr);
            continue;
        }
        if (s.packet->stream_index == s.stream) {
            // A damaged packet is skipped, as players do; the stream goes on.
            avcodec_send_packet(s.codec, s.packet);
        }
        // Each packet is unreferenced so the next av_read_frame can fill it again.
        av_packet_unref(s.packet);
    }
    // An error after some data returns that data; the next call then finds ended set and returns
    // 0.
    if (filled == 0 && failed) return -1;
    return static_cast<long>(filled);
}

}  // namespace brevimo::bass::detail
