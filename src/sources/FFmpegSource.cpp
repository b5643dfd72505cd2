// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/FFmpegSource.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <type_traits>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "sources/SampleCodecs.h"
#include "sources/SourceFactory.h"

namespace brevimo {

namespace ffmpeg_detail {
void FormatClose::operator()(AVFormatContext* f) const {
    avformat_close_input(&f);
}
void CodecFree::operator()(AVCodecContext* c) const {
    avcodec_free_context(&c);
}
void PacketFree::operator()(AVPacket* p) const {
    av_packet_free(&p);
}
void FrameFree::operator()(AVFrame* f) const {
    av_frame_free(&f);
}
}  // namespace ffmpeg_detail

namespace {

using ffmpeg_detail::FormatPtr;

constexpr int kFrames = CAudioSource::kChunkFrames;

// The libraries would print their own diagnostics on stderr; sources report failures only by
// their results. A level the program chose itself is left alone.
void QuietLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_QUIET);
    });
}

int ClampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

bool OpenInput(const std::string& path, FormatPtr& format) {
    AVFormatContext* raw = nullptr;
    // On failure the library frees the context and leaves raw null.
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return false;
    format.reset(raw);
    return avformat_find_stream_info(raw, nullptr) >= 0;
}

int FirstStream(const AVFormatContext* format, AVMediaType type) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* st = format->streams[i];
        if (st->codecpar->codec_type == type) return static_cast<int>(i);
    }
    return -1;
}

int DurationSeconds(const AVFormatContext* format) {
    if (format->duration == AV_NOPTS_VALUE) return 0;
    return ClampToInt(format->duration / AV_TIME_BASE);
}

bool IsEightBit(int sampleFormat) {
    return sampleFormat == AV_SAMPLE_FMT_U8 || sampleFormat == AV_SAMPLE_FMT_U8P;
}

// Asks a multichannel decoder for stereo. Decoders that cannot downmix ignore it; the two
// first channels of what they deliver are taken then.
void RequestStereo(AVCodecContext* codec) {
    if (av_opt_set(codec, "downmix", "stereo", AV_OPT_SEARCH_CHILDREN) < 0)
        av_opt_set(codec, "request_channel_layout", "stereo", 0);
}

// Sample values: each source sample format to the delivered 16-bit value.
int16_t FromU8(uint8_t v) {
    return static_cast<int16_t>((v - 0x80) * 256);
}
int16_t FromS16(int16_t v) {
    return v;
}
int16_t FromS32(int32_t v) {
    return static_cast<int16_t>(v >> 16);  // 24-bit samples arrive here left-aligned
}
int16_t FromS64(int64_t v) {
    return static_cast<int16_t>(v >> 48);
}
int16_t FromF32(float v) {
    return FloatTo16(v);
}

// Channel c of a frame from sample `from` on: its first sample and the step to the next, for
// packed and planar layouts alike.
template <typename T>
struct ChannelRun {
    const T* p;
    int step;
    ChannelRun(const AVFrame* frame, int channels, bool planar, int c, int from) {
        if (planar) {
            p = reinterpret_cast<const T*>(frame->extended_data[c]) + from;
            step = 1;
        } else {
            p = reinterpret_cast<const T*>(frame->data[0]) + static_cast<size_t>(from) * channels +
                c;
            step = channels;
        }
    }
};

// Copies n frames of channel 0 to left and of rightChannel (-1: none) to right, from frame
// `from` of the decoded frame to index `at` of the caller's buffers.
template <typename T, int16_t (*Convert)(T)>
void Copy(const AVFrame* frame, int channels, bool planar, int from, int n, bool eightBit,
          int rightChannel, void* left, void* right, int at) {
    auto copyOne = [&](int c, void* out) {
        const ChannelRun<T> run(frame, channels, planar, c, from);
        const T* p = run.p;
        if (eightBit) {
            auto* o = static_cast<uint8_t*>(out) + at;
            for (int k = 0; k < n; ++k, p += run.step) {
                if constexpr (std::is_same_v<T, uint8_t>)
                    o[k] = *p;  // already the delivered 8-bit form
                else
                    o[k] = static_cast<uint8_t>((Convert(*p) >> 8) + 0x80);
            }
        } else {
            auto* o = static_cast<int16_t*>(out) + at;
            for (int k = 0; k < n; ++k, p += run.step) o[k] = Convert(*p);
        }
    };
    copyOne(0, left);
    if (rightChannel >= 0) copyOne(rightChannel, right);
}

// Wide deliveries: 24-bit from the top of an int32, 32-bit as it is, float as it is, and the
// 8/16-bit forms of the two-channel delivery for every channel.
int32_t S24FromS32(int32_t v) {
    return v >> 8;
}
int32_t S32FromS32(int32_t v) {
    return v;
}
float F32FromF32(float v) {
    return v;
}
float F32FromDbl(double v) {
    return static_cast<float>(v);
}
uint8_t U8FromU8(uint8_t v) {
    return v;
}

// Copies n frames of the first planeCount channels from frame `from` into the planes of
// `block` from index `at`.
template <typename T, typename O, O (*Convert)(T)>
void CopyPlanes(const AVFrame* frame, int channels, bool planar, int from, int n, int planeCount,
                const PcmBlock& block, int at) {
    for (int c = 0; c < planeCount; ++c) {
        const ChannelRun<T> run(frame, channels, planar, c, from);
        const T* p = run.p;
        O* o = block.Plane<O>(c) + at;
        for (int k = 0; k < n; ++k, p += run.step) o[k] = Convert(*p);
    }
}

// The width a lossless stream delivers natively; lossy decoders' float is no width of the file.
SampleFormat NativeSamples(const AVCodecContext* codec) {
    const AVSampleFormat packed = av_get_packed_sample_fmt(codec->sample_fmt);
    if (packed == AV_SAMPLE_FMT_U8) return SampleFormat::kU8;
    const AVCodecDescriptor* desc = avcodec_descriptor_get(codec->codec_id);
    if (!desc || !(desc->props & AV_CODEC_PROP_LOSSLESS)) return SampleFormat::kS16;
    if (packed == AV_SAMPLE_FMT_S32)
        return codec->bits_per_raw_sample > 0 && codec->bits_per_raw_sample <= 24
                   ? SampleFormat::kS24
                   : SampleFormat::kS32;
    if (packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL) return SampleFormat::kF32;
    return SampleFormat::kS16;
}

// The container's text for a tag, else the audio stream's (Ogg keeps its comments there).
std::string TagText(const AVFormatContext* format, int stream,
                    std::initializer_list<const char*> keys, size_t maxBytes) {
    const AVDictionary* dicts[] = {format->metadata,
                                   stream >= 0 ? format->streams[stream]->metadata : nullptr};
    for (const AVDictionary* dict : dicts) {
        for (const char* key : keys) {
            const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0);
            if (!e || !e->value || !*e->value) continue;
            std::string text = e->value;
            if (text.size() > maxBytes) {
                // Cut at a character boundary so the text stays valid UTF-8.
                size_t cut = maxBytes;
                while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
                text.resize(cut);
            }
            return text;
        }
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CFFmpegSource::CFFmpegSource() {
    QuietLibraryOnce();
}

CFFmpegSource::~CFFmpegSource() {
    Close();
}

void CFFmpegSource::Close() {
    // The decoder goes before the input it reads from.
    m_codec.reset();
    m_frame.reset();
    m_packet.reset();
    m_format.reset();
    m_audioStream = -1;
    m_packetHeld = false;
    m_draining = false;
    m_ended = false;
    m_frameOffset = 0;
    ResetFacts();
}

int CFFmpegSource::Open(const std::string& path, int /*renderRate*/) {
    Close();
    m_path = path;
    if (!OpenInput(path, m_format)) return 0;
    AVFormatContext* format = m_format.get();
    m_audioStream = FirstStream(format, AVMEDIA_TYPE_AUDIO);
    if (m_audioStream < 0) return 0;
    // The demuxer can skip what is never decoded instead of handing it out.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != m_audioStream) format->streams[i]->discard = AVDISCARD_ALL;

    const AVStream* stream = format->streams[m_audioStream];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return 0;
    m_codec.reset(avcodec_alloc_context3(decoder));
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    if (!m_codec || !m_packet || !m_frame) return 0;
    AVCodecContext* codec = m_codec.get();
    if (avcodec_parameters_to_context(codec, stream->codecpar) < 0) return 0;
    codec->pkt_timebase = stream->time_base;
    if (codec->ch_layout.nb_channels > 2 && !m_delivery.allChannels) RequestStereo(codec);
    if (avcodec_open2(codec, decoder, nullptr) < 0) return 0;

    const int64_t size = format->pb ? avio_size(format->pb) : 0;
    m_length = size > 0 ? static_cast<uint64_t>(size) : 0;
    const int64_t pos = format->pb ? avio_tell(format->pb) : 0;
    m_position = pos > 0 ? static_cast<uint64_t>(pos) : 0;

    m_sampleRate = codec->sample_rate;
    m_durationSeconds = DurationSeconds(format);
    m_bitrateKbps = ClampToInt(codec->bit_rate / 1000);
    m_channels = codec->ch_layout.nb_channels;
    m_outputChannels = m_channels > 1 ? 2 : 1;
    m_channelMode = m_channels < 2 ? 3 : 0;
    m_bitsPerSample = IsEightBit(codec->sample_fmt) ? 8 : 16;
    m_bytesPerSample = m_bitsPerSample / 8;
    SetDeliveredFormat(
        m_channels, NativeSamples(codec),
        codec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? codec->ch_layout.u.mask : 0);
    return 1;
}

bool CFFmpegSource::HoldsSampleBytes() {
    return FileHoldsSampleBytes(m_path);
}

int CFFmpegSource::ReadChunk(PcmBlock& block) {
    void* left = block.planes[0];
    void* right = block.planes[1];
    if (!m_codec) return 0;
    int frames = 0;
    const bool wide = m_deliveredFormat.sampleRate > 0;
    if (wide && !block.HasPlanes()) return 0;
    while (frames < kFrames) {
        if (m_frameOffset < m_frame->nb_samples) {
            frames += wide ? HandOutAll(block, frames) : HandOut(left, right, frames);
            continue;
        }
        if (!NextFrame()) break;
    }
    if (m_format->pb) {
        const int64_t pos = avio_tell(m_format->pb);
        if (pos > 0) m_position = static_cast<uint64_t>(pos);
    }
    return frames;
}

// Moves the next decoded frame into m_frame; false at the end of the stream.
bool CFFmpegSource::NextFrame() {
    av_frame_unref(m_frame.get());
    m_frameOffset = 0;
    // Turns without a frame and without a packet taken; guards against a decoder that neither
    // yields nor accepts anything.
    int idle = 0;
    while (!m_ended && idle < 1000) {
        const int rc = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (rc >= 0) {
            const AVFrame* f = m_frame.get();
            if (f->nb_samples > 0 && f->ch_layout.nb_channels > 0 && f->format >= 0) return true;
            av_frame_unref(m_frame.get());
            continue;
        }
        if (rc == AVERROR_EOF) break;
        ++idle;
        if (rc != AVERROR(EAGAIN)) continue;  // a frame the decoder rejected; go on
        if (m_draining) break;
        switch (SendHeldOrNextPacket()) {
            case Feed::kSent:
                idle = 0;
                break;
            case Feed::kKept:
                break;
            case Feed::kEnd:
                // End of input or a read error: collect what the decoder still holds.
                avcodec_send_packet(m_codec.get(), nullptr);
                m_draining = true;
                break;
        }
    }
    m_ended = true;
    return false;
}

// Hands the decoder one packet of the audio stream.
CFFmpegSource::Feed CFFmpegSource::SendHeldOrNextPacket() {
    AVPacket* packet = m_packet.get();
    for (;;) {
        if (!m_packetHeld) {
            if (av_read_frame(m_format.get(), packet) < 0) return Feed::kEnd;
            // An empty packet would tell the decoder the stream has ended.
            if (packet->stream_index != m_audioStream || packet->size <= 0) {
                av_packet_unref(packet);
                continue;
            }
            m_packetHeld = true;
        }
        const int rc = avcodec_send_packet(m_codec.get(), packet);
        if (rc == AVERROR(EAGAIN)) return Feed::kKept;  // offered again next time
        av_packet_unref(packet);
        m_packetHeld = false;
        if (rc >= 0) return Feed::kSent;
        // A packet the decoder rejects is dropped; decoding goes on with the next one.
    }
}

int CFFmpegSource::HandOut(void* left, void* right, int done) {
    const AVFrame* f = m_frame.get();
    const int channels = f->ch_layout.nb_channels;
    const int n = std::min(kFrames - done, f->nb_samples - m_frameOffset);
    int rightChannel = -1;
    if (m_outputChannels == 2) rightChannel = channels > 1 ? 1 : 0;
    const bool eightBit = m_bitsPerSample == 8;
    const auto format = static_cast<AVSampleFormat>(f->format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
            Copy<uint8_t, FromU8>(f, channels, planar, m_frameOffset, n, eightBit, rightChannel,
                                  left, right, done);
            break;
        case AV_SAMPLE_FMT_S16:
            Copy<int16_t, FromS16>(f, channels, planar, m_frameOffset, n, eightBit, rightChannel,
                                   left, right, done);
            break;
        case AV_SAMPLE_FMT_S32:
            Copy<int32_t, FromS32>(f, channels, planar, m_frameOffset, n, eightBit, rightChannel,
                                   left, right, done);
            break;
        case AV_SAMPLE_FMT_S64:
            Copy<int64_t, FromS64>(f, channels, planar, m_frameOffset, n, eightBit, rightChannel,
                                   left, right, done);
            break;
        case AV_SAMPLE_FMT_FLT:
            Copy<float, FromF32>(f, channels, planar, m_frameOffset, n, eightBit, rightChannel,
                                 left, right, done);
            break;
        case AV_SAMPLE_FMT_DBL:
            Copy<double, FloatTo16>(f, channels, planar, m_frameOffset, n, eightBit, rightChannel,
                                    left, right, done);
            break;
        default:
            // A sample format without a meaning here: the frame is dropped.
            m_frameOffset = f->nb_samples;
            return 0;
    }
    m_frameOffset += n;
    return n;
}

int CFFmpegSource::HandOutAll(const PcmBlock& block, int done) {
    const AVFrame* f = m_frame.get();
    const int channels = f->ch_layout.nb_channels;
    const int n = std::min(kFrames - done, f->nb_samples - m_frameOffset);
    const int planes = std::min(channels, block.Channels());
    const auto format = static_cast<AVSampleFormat>(f->format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int from = m_frameOffset;
    // A frame of another channel count than the stream began with is dropped, as is one of
    // another sample format.
    bool ok = channels == block.Channels();
    switch (ok ? block.Samples() : SampleFormat::kU8) {
        case SampleFormat::kU8:
            ok = ok && av_get_packed_sample_fmt(format) == AV_SAMPLE_FMT_U8;
            if (ok)
                CopyPlanes<uint8_t, uint8_t, U8FromU8>(f, channels, planar, from, n, planes, block,
                                                       done);
            break;
        case SampleFormat::kS16:
            switch (av_get_packed_sample_fmt(format)) {
                case AV_SAMPLE_FMT_U8:
                    CopyPlanes<uint8_t, int16_t, FromU8>(f, channels, planar, from, n, planes,
                                                         block, done);
                    break;
                case AV_SAMPLE_FMT_S16:
                    CopyPlanes<int16_t, int16_t, FromS16>(f, channels, planar, from, n, planes,
                                                          block, done);
                    break;
                case AV_SAMPLE_FMT_S32:
                    CopyPlanes<int32_t, int16_t, FromS32>(f, channels, planar, from, n, planes,
                                                          block, done);
                    break;
                case AV_SAMPLE_FMT_S64:
                    CopyPlanes<int64_t, int16_t, FromS64>(f, channels, planar, from, n, planes,
                                                          block, done);
                    break;
                case AV_SAMPLE_FMT_FLT:
                    CopyPlanes<float, int16_t, FromF32>(f, channels, planar, from, n, planes, block,
                                                        done);
                    break;
                case AV_SAMPLE_FMT_DBL:
                    CopyPlanes<double, int16_t, FloatTo16>(f, channels, planar, from, n, planes,
                                                           block, done);
                    break;
                default:
                    ok = false;
            }
            break;
        case SampleFormat::kS24:
        case SampleFormat::kS32:
            ok = av_get_packed_sample_fmt(format) == AV_SAMPLE_FMT_S32;
            if (ok && block.Samples() == SampleFormat::kS24)
                CopyPlanes<int32_t, int32_t, S24FromS32>(f, channels, planar, from, n, planes,
                                                         block, done);
            else if (ok)
                CopyPlanes<int32_t, int32_t, S32FromS32>(f, channels, planar, from, n, planes,
                                                         block, done);
            break;
        case SampleFormat::kF32:
            if (av_get_packed_sample_fmt(format) == AV_SAMPLE_FMT_FLT)
                CopyPlanes<float, float, F32FromF32>(f, channels, planar, from, n, planes, block,
                                                     done);
            else if (av_get_packed_sample_fmt(format) == AV_SAMPLE_FMT_DBL)
                CopyPlanes<double, float, F32FromDbl>(f, channels, planar, from, n, planes, block,
                                                      done);
            else
                ok = false;
            break;
    }
    if (!ok) {
        m_frameOffset = f->nb_samples;
        return 0;
    }
    m_frameOffset += n;
    return n;
}

bool CFFmpegSource::GetTags(TagRecord& tags) {
    if (!m_format) return false;
    const AVFormatContext* f = m_format.get();
    // Field sizes of the container layer's own tag record.
    constexpr size_t kText = 511, kGenre = 31;
    TagRecord read;
    read.title = TagText(f, m_audioStream, {"title"}, kText);
    read.artist = TagText(f, m_audioStream, {"artist", "author"}, kText);
    read.album = TagText(f, m_audioStream, {"album"}, kText);
    read.genre = TagText(f, m_audioStream, {"genre"}, kGenre);
    read.comment = TagText(f, m_audioStream, {"comment"}, kText);
    read.copyright = TagText(f, m_audioStream, {"copyright"}, kText);
    // Year and track are numbers: "2004-05-06" is 2004, "3/12" is 3.
    const long nYear =
        std::strtol(TagText(f, m_audioStream, {"date", "year"}, kText).c_str(), nullptr, 10);
    const long nTrack =
        std::strtol(TagText(f, m_audioStream, {"track"}, kText).c_str(), nullptr, 10);
    if (nYear > 0 && nYear <= INT_MAX) read.year = std::to_string(nYear);
    if (nTrack > 0 && nTrack <= INT_MAX) read.trackText = std::to_string(nTrack);
    if (read.title.empty() && read.artist.empty() && read.album.empty() && read.genre.empty() &&
        read.comment.empty() && read.copyright.empty() && nYear <= 0 && nTrack <= 0)
        return false;
    tags = std::move(read);
    return true;
}

// ---------------------------------------------------------------------------------------------

CFFmpegProbe::CFFmpegProbe() {
    QuietLibraryOnce();
}

CFFmpegProbe::~CFFmpegProbe() {
    Close();
}

void CFFmpegProbe::Close() {
    m_format.reset();
    m_audioStream = -1;
    ResetFacts();
}

int CFFmpegProbe::Open(const std::string& path, int /*renderRate*/) {
    Close();
    if (!OpenInput(path, m_format)) return 0;
    const AVFormatContext* format = m_format.get();

    m_audioStream = FirstStream(format, AVMEDIA_TYPE_AUDIO);
    if (m_audioStream >= 0) {
        const AVCodecParameters* p = format->streams[m_audioStream]->codecpar;
        m_sampleRate = p->sample_rate;
        m_bitrateKbps = ClampToInt(p->bit_rate / 1000);
        m_channels = p->ch_layout.nb_channels;
        m_outputChannels = m_channels > 1 ? 2 : 1;
        m_channelMode = m_channels < 2 ? 3 : 0;
        m_bitsPerSample = IsEightBit(p->format) ? 8 : 16;
        m_bytesPerSample = m_bitsPerSample / 8;
    }
    m_durationSeconds = DurationSeconds(format);
    return 1;
}

int CFFmpegProbe::ReadChunk(PcmBlock& /*block*/) {
    return 0;
}

}  // namespace brevimo
