// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wmrt/WmaRuntime.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/wmrt/AsfHeader.h"

namespace brevimo::wmrt {

namespace {

constexpr const char* kEncoderName = "wmav2";
constexpr const char* kMuxerName = "asf";
constexpr int64_t kTicksPerSecond = 10'000'000;

std::mutex g_mutex;
bool g_loaded = false;
const char* g_encoderName = kEncoderName;
const char* g_muxerName = kMuxerName;
const AVCodec* g_encoder = nullptr;
const AVOutputFormat* g_muxer = nullptr;

// The formats the runtime offers, modelled on the usual WMA 9 set; the encoder decides which of
// them it can really produce. "(A/V)" variants are the same formats packed for video files.
struct Candidate {
    const char* description;
    int sampleRate, channels, bitrate;
};
constexpr Candidate kCandidates[] = {
    {"320 kbps, 44 kHz, stereo CBR", 44100, 2, 320000},
    {"256 kbps, 44 kHz, stereo CBR", 44100, 2, 256000},
    {"192 kbps, 48 kHz, stereo CBR", 48000, 2, 192000},
    {"192 kbps, 44 kHz, stereo CBR", 44100, 2, 192000},
    {"160 kbps, 48 kHz, stereo CBR", 48000, 2, 160000},
    {"160 kbps, 44 kHz, stereo CBR", 44100, 2, 160000},
    {"128 kbps, 48 kHz, stereo CBR", 48000, 2, 128000},
    {"128 kbps, 44 kHz, stereo CBR", 44100, 2, 128000},
    {"128 kbps, 44 kHz, stereo (A/V) CBR", 44100, 2, 128000},
    {"96 kbps, 44 kHz, stereo CBR", 44100, 2, 96000},
    {"80 kbps, 44 kHz, stereo CBR", 44100, 2, 80000},
    {"64 kbps, 44 kHz, stereo CBR", 44100, 2, 64000},
    {"64 kbps, 44 kHz, stereo (A/V) CBR", 44100, 2, 64000},
    {"48 kbps, 44 kHz, stereo CBR", 44100, 2, 48000},
    {"48 kbps, 32 kHz, stereo CBR", 32000, 2, 48000},
    {"48 kbps, 44 kHz, mono CBR", 44100, 1, 48000},
    {"40 kbps, 32 kHz, stereo CBR", 32000, 2, 40000},
    {"32 kbps, 44 kHz, stereo CBR", 44100, 2, 32000},
    {"32 kbps, 32 kHz, stereo CBR", 32000, 2, 32000},
    {"32 kbps, 44 kHz, mono CBR", 44100, 1, 32000},
    {"32 kbps, 22 kHz, stereo CBR", 22050, 2, 32000},
    {"32 kbps, 22 kHz, mono CBR", 22050, 1, 32000},
    {"24 kbps, 32 kHz, mono CBR", 32000, 1, 24000},
    {"24 kbps, 22 kHz, mono CBR", 22050, 1, 24000},
    {"24 kbps, 16 kHz, stereo CBR", 16000, 2, 24000},
    {"24 kbps, 16 kHz, mono CBR", 16000, 1, 24000},
    // The encoder takes 11.025 and 8 kHz from 24 kbit/s up; without these, Auto would move
    // such sources to 16 kHz.
    {"24 kbps, 11 kHz, stereo CBR", 11025, 2, 24000},
    {"24 kbps, 11 kHz, mono CBR", 11025, 1, 24000},
    {"24 kbps, 8 kHz, stereo CBR", 8000, 2, 24000},
    {"24 kbps, 8 kHz, mono CBR", 8000, 1, 24000},
    {"22 kbps, 22 kHz, stereo CBR", 22050, 2, 22000},
    {"20 kbps, 22 kHz, stereo CBR", 22050, 2, 20000},
    {"20 kbps, 22 kHz, mono CBR", 22050, 1, 20000},
    {"20 kbps, 16 kHz, stereo CBR", 16000, 2, 20000},
    {"16 kbps, 22 kHz, mono CBR", 22050, 1, 16000},
    {"16 kbps, 16 kHz, stereo CBR", 16000, 2, 16000},
    {"16 kbps, 16 kHz, mono CBR", 16000, 1, 16000},
    {"12 kbps, 16 kHz, mono CBR", 16000, 1, 12000},
    {"12 kbps, 8 kHz, stereo CBR", 8000, 2, 12000},
    {"10 kbps, 16 kHz, mono CBR", 16000, 1, 10000},
    {"10 kbps, 11 kHz, mono CBR", 11025, 1, 10000},
    {"8 kbps, 11 kHz, mono CBR", 11025, 1, 8000},
    {"8 kbps, 8 kHz, mono CBR", 8000, 1, 8000},
    {"6 kbps, 8 kHz, mono CBR", 8000, 1, 6000},
    {"5 kbps, 8 kHz, mono CBR", 8000, 1, 5000},
};

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;

// An encoder set up for the format; null when the encoder refuses it.
CodecPtr OpenEncoder(const AVCodec* codec, int sampleRate, int channels, int bitrate,
                     bool forMuxer) {
    CodecPtr c(avcodec_alloc_context3(codec));
    if (!c) return nullptr;
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    c->sample_rate = sampleRate;
    av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = bitrate;
    c->time_base = AVRational{1, sampleRate};
    if (forMuxer) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
    return c;
}

}  // namespace

bool LoadWmaRuntime() {
    std::lock_guard lock(g_mutex);
    if (g_loaded) return true;
    g_encoder = avcodec_find_encoder_by_name(g_encoderName);
    g_muxer = av_guess_format(g_muxerName, nullptr, nullptr);
    if (!g_encoder || !g_muxer || g_encoder->type != AVMEDIA_TYPE_AUDIO) {
        g_encoder = nullptr;
        g_muxer = nullptr;
        return false;
    }
    // The probe of the format list makes the encoder refuse formats; that is not worth a line
    // on the terminal.
    if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_QUIET);
    g_loaded = true;
    return true;
}

bool IsWmaRuntimeLoaded() {
    std::lock_guard lock(g_mutex);
    return g_loaded;
}

void SetRuntimeNamesForTesting(const char* encoder, const char* muxer) {
    std::lock_guard lock(g_mutex);
    g_encoderName = encoder ? encoder : kEncoderName;
    g_muxerName = muxer ? muxer : kMuxerName;
}

void UnloadWmaRuntimeForTesting() {
    std::lock_guard lock(g_mutex);
    g_loaded = false;
    g_encoder = nullptr;
    g_muxer = nullptr;
}

std::vector<CodecFormat> CodecFormats() {
    std::vector<CodecFormat> formats;
    const AVCodec* codec = nullptr;
    {
        std::lock_guard lock(g_mutex);
        if (!g_loaded) return formats;
        codec = g_encoder;
    }
    for (const Candidate& c : kCandidates)
        if (OpenEncoder(codec, c.sampleRate, c.channels, c.bitrate, false))
            formats.push_back({c.description, c.sampleRate, c.channels, c.bitrate});
    return formats;
}

struct CWmaFileWriter::Impl {
    ~Impl() { Release(); }

    void Release() {
        if (fmt) {
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
            fmt = nullptr;
        }
        enc.reset();
        swr_free(&swr);
        if (fifo) av_audio_fifo_free(fifo);
        fifo = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (converted) av_freep(&converted[0]);
        av_freep(&converted);
        convertedCapacity = 0;
        open = false;
    }

    bool Begin(const std::string& filePath, const CodecFormat& format, const PcmFormat& in,
               const std::vector<Attribute>& attrs) {
        const AVCodec* codec;
        const AVOutputFormat* muxer;
        {
            std::lock_guard lock(g_mutex);
            if (!g_loaded) return false;
            codec = g_encoder;
            muxer = g_muxer;
        }
        if ((in.bitsPerSample != 8 && in.bitsPerSample != 16) || in.channels < 1 ||
            in.channels > 2 || in.sampleRate <= 0)
            return false;
        pcm = in;
        path = filePath;
        attributes = attrs;
        enc = OpenEncoder(codec, format.sampleRate, format.channels, format.bitrate, true);
        if (!enc) return false;

        if (avformat_alloc_output_context2(&fmt, muxer, nullptr, path.c_str()) < 0) return false;
        // No tool name or other attribute of the library's own: the header holds ours alone.
        fmt->flags |= AVFMT_FLAG_BITEXACT;
        AVStream* st = avformat_new_stream(fmt, nullptr);
        if (!st || avcodec_parameters_from_context(st->codecpar, enc.get()) < 0) return false;
        st->time_base = enc->time_base;
        stream = st;
        // The attributes go in once the file is complete; until then the header keeps room for
        // them so that storing them never moves the audio.
        if (!attributes.empty()) {
            size_t needed = AsfAttributeBytes(attributes);
            for (int i = 0; needed > 0; ++i) {
                const size_t chars = std::min<size_t>(needed / 2 + 1, 30000);
                const std::string key = "Reserved" + std::to_string(i);
                av_dict_set(&fmt->metadata, key.c_str(), std::string(chars, '-').c_str(), 0);
                needed -= std::min(needed, chars * 2);
            }
        }
        if (avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
        if (avformat_write_header(fmt, nullptr) < 0 || fmt->pb->error) return false;

        AVChannelLayout inLayout;
        av_channel_layout_default(&inLayout, pcm.channels);
        const AVSampleFormat inFormat =
            pcm.bitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
        if (swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &inLayout,
                                inFormat, pcm.sampleRate, 0, nullptr) < 0)
            return false;
        // The default matrix would treat mono as a centre channel (3 dB down in each of two, and
        // a stereo mix 3 dB up, clipping): mono goes to both channels as it is, and stereo
        // becomes (L+R)/2, the levels of every other output format.
        const int outChannels = enc->ch_layout.nb_channels;
        if (outChannels != pcm.channels) {
            const double toBoth[2] = {1.0, 1.0};
            const double mix[2] = {0.5, 0.5};
            if (swr_set_matrix(swr, outChannels == 2 ? toBoth : mix, pcm.channels) < 0)
                return false;
        }
        if (swr_init(swr) < 0) return false;
        fifo = av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels,
                                   std::max(enc->frame_size, 1) * 4);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!fifo || !frame || !packet || enc->frame_size <= 0) return false;
        frame->nb_samples = enc->frame_size;
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0 ||
            av_frame_get_buffer(frame, 0) < 0)
            return false;
        inputFrames = 0;
        lastTime = -1;
        leadIn = false;
        nextPts = 0;
        open = true;
        return true;
    }

    // Converts `frames` input frames (null: the converter's remainder) into the queue.
    bool Convert(const uint8_t* samples, int frames) {
        // Room for at least a few frames, so that the converter always takes the input (and
        // keeps what it cannot give out yet).
        int capacity = swr_get_out_samples(swr, frames);
        if (capacity < 0) return false;
        capacity = std::max(capacity, 16);
        if (capacity > convertedCapacity) {
            if (converted) av_freep(&converted[0]);
            av_freep(&converted);
            convertedCapacity = 0;
            if (av_samples_alloc_array_and_samples(&converted, nullptr, enc->ch_layout.nb_channels,
                                                   capacity, enc->sample_fmt, 0) < 0)
                return false;
            convertedCapacity = capacity;
        }
        const uint8_t* in[1] = {samples};
        const int n = swr_convert(swr, converted, capacity, samples ? in : nullptr, frames);
        if (n < 0) return false;
        return n == 0 || av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted), n) == n;
    }

    bool Drain(bool all) {
        while (av_audio_fifo_size(fifo) >= enc->frame_size ||
               (all && av_audio_fifo_size(fifo) > 0)) {
            if (av_frame_make_writable(frame) < 0) return false;
            const int n =
                av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), enc->frame_size);
            if (n <= 0) return false;
            // The encoder takes whole frames only: the last one is completed with silence.
            if (n < enc->frame_size)
                av_samples_set_silence(frame->data, n, enc->frame_size - n,
                                       enc->ch_layout.nb_channels, enc->sample_fmt);
            frame->pts = nextPts;
            nextPts += enc->frame_size;
            if (!Encode(frame)) return false;
        }
        return true;
    }

    bool Encode(AVFrame* f) {
        if (avcodec_send_frame(enc.get(), f) < 0) return false;
        for (;;) {
            const int r = avcodec_receive_packet(enc.get(), packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(fmt, packet) < 0 || fmt->pb->error) return false;
        }
    }

    bool Write(int64_t time, const void* samples, int frames) {
        if (!open || frames < 0 || time < lastTime) return false;
        lastTime = time;
        // A WMA decoder gives nothing out for the first frame of a stream (it only starts its
        // overlap), so that frame is silence of our own: the first sample written is the first
        // one heard, and a stream of a single sample still plays it. A file without samples
        // gets no frame at all.
        if (!leadIn) {
            if (av_frame_make_writable(frame) < 0 ||
                av_samples_set_silence(frame->data, 0, enc->frame_size, enc->ch_layout.nb_channels,
                                       enc->sample_fmt) < 0 ||
                av_audio_fifo_write(fifo, reinterpret_cast<void**>(frame->data), enc->frame_size) !=
                    enc->frame_size)
                return false;
            leadIn = true;
        }
        // A gap of more than a millisecond before this sample is kept as silence.
        const int64_t due = static_cast<int64_t>(
            std::llround(static_cast<double>(time) * pcm.sampleRate / kTicksPerSecond));
        const int64_t gap = due - inputFrames;
        if (gap > pcm.sampleRate / 1000) {
            const uint8_t silence = pcm.bitsPerSample == 8 ? 0x80 : 0;
            std::vector<uint8_t> quiet(
                static_cast<size_t>(std::min<int64_t>(gap, 4096)) * BytesPerFrame(), silence);
            for (int64_t left = gap; left > 0;) {
                const int n = static_cast<int>(std::min<int64_t>(left, 4096));
                if (!Convert(quiet.data(), n) || !Drain(false)) return false;
                left -= n;
            }
            inputFrames += gap;
        }
        if (!Convert(static_cast<const uint8_t*>(samples), frames) || !Drain(false)) return false;
        inputFrames += frames;
        return true;
    }

    size_t BytesPerFrame() const {
        return static_cast<size_t>(pcm.channels) * static_cast<size_t>(pcm.bitsPerSample / 8);
    }

    bool End() {
        if (!open) return false;
        bool ok = Convert(nullptr, 0) && Drain(true) && Encode(nullptr);
        ok = ok && av_write_trailer(fmt) == 0 && !fmt->pb->error;
        const int closed = avio_closep(&fmt->pb);
        ok = ok && closed == 0;
        Release();
        return ok && (attributes.empty() || StoreAsfAttributes(path, attributes));
    }

    PcmFormat pcm;
    std::string path;
    std::vector<Attribute> attributes;
    CodecPtr enc;
    AVFormatContext* fmt = nullptr;
    AVStream* stream = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    uint8_t** converted = nullptr;
    int convertedCapacity = 0;
    int64_t inputFrames = 0;
    int64_t lastTime = -1;
    int64_t nextPts = 0;
    bool leadIn = false;  // the silent first frame is queued
    bool open = false;
};

CWmaFileWriter::CWmaFileWriter() : m_impl(std::make_unique<Impl>()) {}
CWmaFileWriter::~CWmaFileWriter() = default;

bool CWmaFileWriter::BeginWriting(const std::string& path, const CodecFormat& format,
                                  const PcmFormat& pcm, const std::vector<Attribute>& attributes) {
    m_impl->Release();
    if (m_impl->Begin(path, format, pcm, attributes)) return true;
    m_impl->Release();
    return false;
}

bool CWmaFileWriter::WriteSample(int64_t time, const void* samples, int frames) {
    return m_impl->Write(time, samples, frames);
}

bool CWmaFileWriter::EndWriting() {
    return m_impl->End();
}

void CWmaFileWriter::Abort() {
    m_impl->Release();
}

}  // namespace brevimo::wmrt
