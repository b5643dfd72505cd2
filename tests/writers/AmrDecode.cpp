// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "writers/AmrDecode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrwb/dec_if.h>
}

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace brevimo::test {

// Out-of-range types return 0 just as unused table entries do, so ParseAmr stops at any such
// header byte.
int AmrFrameBytes(bool wide, int type) {
    static const int kNb[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, 0, 0, 0, 0, 0, 0, 1};
    static const int kWb[16] = {18, 24, 33, 37, 41, 47, 51, 59, 61, 6, 0, 0, 0, 0, 0, 1};
    if (type < 0 || type > 15) return 0;
    return wide ? kWb[type] : kNb[type];
}

AmrFrames ParseAmr(const std::string& path) {
    AmrFrames f;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    // The prefix test checks the narrow-band magic first; it cannot match a wide-band file,
    // because "#!AMR-" differs from "#!AMR\n" at the sixth byte.
    if (bytes.rfind("#!AMR\n", 0) == 0) {
        pos = 6;
    } else if (bytes.rfind("#!AMR-WB\n", 0) == 0) {
        f.wide = true;
        pos = 9;
    } else {
        // An unknown or empty file returns with ok false and no types.
        return f;
    }
    while (pos < bytes.size()) {
        const auto header = static_cast<uint8_t>(bytes[pos]);
        // Example: header 0x3C gives type (0x3C >> 3) & 0x0F = 7; 0x3C & 0x83 is 0 and the 0x04
        // bit is set, so in a narrow-band file it is a good 32-byte frame.
        const int type = (header >> 3) & 0x0F;
        const int size = AmrFrameBytes(f.wide, type);
        // Padding bits are zero and the quality bit is set in a good frame.
        if (size == 0 || (header & 0x83) != 0 || (header & 0x04) == 0 ||
            pos + size_t(size) > bytes.size())
            return f;
        f.types.push_back(type);
        pos += size_t(size);
    }
    f.ok = true;
    return f;
}

AmrAudio DecodeAmrWithFFmpeg(const std::string& path) {
    AmrAudio a;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) != 0) return a;
    AVCodecContext* ctx = nullptr;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // The flag starts true, so every early exit reports failure, and the cleanup at the end runs
    // on every path.
    bool failed = true;
    const int stream = avformat_find_stream_info(fmt, nullptr) >= 0
                           ? av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)
                           : -1;
    const AVCodec* codec =
        stream >= 0 ? avcodec_find_decoder(fmt->streams[stream]->codecpar->codec_id) : nullptr;
    if (codec && (codec->id == AV_CODEC_ID_AMR_NB || codec->id == AV_CODEC_ID_AMR_WB)) {
        ctx = avcodec_alloc_context3(codec);
        if (ctx && avcodec_parameters_to_context(ctx, fmt->streams[stream]->codecpar) >= 0 &&
            avcodec_open2(ctx, codec, nullptr) >= 0) {
            failed = false;
            // Pulls every frame the decoder has ready and appends its first data plane as 16-bit
            // samples. A sample format other than float marks the whole decode failed.
            auto drain = [&] {
                while (avcodec_receive_frame(ctx, frame) == 0) {
                    a.rate = frame->sample_rate;
                    a.channels = frame->ch_layout.nb_channels;
                    if (frame->format != AV_SAMPLE_FMT_FLT && frame->format != AV_SAMPLE_FMT_FLTP) {
                        failed = true;
                        return;
                    }
                    const auto* data = reinterpret_cast<const float*>(frame->data[0]);
                    for (int i = 0; i < frame->nb_samples; ++i) {
                        const float v = std::clamp(data[i], -1.0f, 1.0f);
                        // Clamped floats scale to ±32767; for example, 0.5 gives lrint(16383.5) =
                        // 16384.
                        a.samples.push_back(static_cast<int16_t>(std::lrint(v * 32767.0f)));
                    }
                }
            };
            while (!failed && av_read_frame(fmt, pkt) >= 0) {
                // Packets of other streams are skipped. A refused packet only raises badFrames,
                // and decoding goes on.
                if (pkt->stream_index == stream && avcodec_send_packet(ctx, pkt) < 0)
                    ++a.badFrames;
                av_packet_unref(pkt);
                drain();
            }
            // A null packet flushes the decoder, so the last drain collects frames it still held.
            avcodec_send_packet(ctx, nullptr);
            drain();
        }
    }
    // rate is set only inside drain, so success also needs at least one decoded frame.
    a.ok = !failed && a.rate > 0;
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return a;
}

AmrAudio DecodeAmrFrames(const std::string& path) {
    AmrAudio a;
    const AmrFrames f = ParseAmr(path);
    if (!f.ok) return a;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    void* state = f.wide ? D_IF_init() : Decoder_Interface_init();
    const size_t length = f.wide ? 320 : 160;
    // The read starts past the magic that ParseAmr matched. Because ParseAmr checked every frame
    // against the file size, each copy below stays in bounds.
    size_t pos = f.wide ? 9 : 6;
    for (int type : f.types) {
        // The decoders may read a little past a short frame; give them a full-size copy.
        unsigned char frame[64] = {};
        const size_t size = size_t(AmrFrameBytes(f.wide, type));
        std::copy_n(bytes.data() + pos, size, reinterpret_cast<char*>(frame));
        pos += size;
        const size_t at = a.samples.size();
        // Each frame, "no data" ones included, adds a full 20 ms: 160 samples at 8000 Hz or 320 at
        // 16000 Hz.
        a.samples.resize(at + length);
        if (f.wide)
            D_IF_decode(state, frame, a.samples.data() + at, _good_frame);
        else
            Decoder_Interface_Decode(state, frame, a.samples.data() + at, 0);
    }
    if (f.wide)
        D_IF_exit(state);
    else
        Decoder_Interface_exit(state);
    a.ok = true;
    a.rate = f.wide ? 16000 : 8000;
    a.channels = 1;
    return a;
}

std::vector<int16_t> SpeechLike(int rate, int samples, double pitchHz) {
    // Formants (F1, F2, F3) of a few vowels, one per syllable in turn.
    static const double kVowels[][3] = {
        {730, 1090, 2440}, {270, 2290, 3010}, {530, 1840, 2480}, {300, 870, 2240}, {570, 840, 2410}};
    // At 8000 Hz, a syllable is 2000 samples, of which 1600 are voiced.
    const int syllable = rate / 4;  // 250 ms: 200 ms voiced, 50 ms pause
    const int voiced = syllable * 4 / 5;
    std::vector<int16_t> out(size_t(samples), 0);
    double phase = 0;
    double y[3][2] = {};
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        const int s = i / syllable, k = i % syllable;
        const double* f = kVowels[s % 5];
        // Pitch swings ±15% at 0.7 Hz and rises by up to 10% across each syllable.
        const double f0 = pitchHz * (1.0 + 0.15 * std::sin(2 * M_PI * 0.7 * t) +
                                     0.1 * double(k) / syllable);
        // A phase accumulator in cycles: each time it passes 1, one unit pulse goes in and the
        // remainder is kept, so pulse spacing follows f0.
        phase += f0 / rate;
        double x = 0;
        if (phase >= 1.0) {
            phase -= 1.0;
            x = 1.0;  // one glottal pulse per period
        }
        // Three resonators in cascade, bandwidth 80..160 Hz.
        for (int r = 0; r < 3; ++r) {
            const double bw = 80.0 * (r + 1);
            // A two-pole resonator with pole radius exp(-π·bw/rate) and angle 2π·f/rate. The (1 -
            // rad) input gain keeps the output from growing with narrow bandwidths.
            const double rad = std::exp(-M_PI * bw / rate);
            const double c1 = 2 * rad * std::cos(2 * M_PI * f[r] / rate), c2 = -rad * rad;
            const double v = (1 - rad) * x + c1 * y[r][0] + c2 * y[r][1];
            y[r][1] = y[r][0];
            y[r][0] = v;
            x = v;
        }
        // A half-sine envelope over the voiced part, and zero through the pause.
        const double env = k < voiced ? std::sin(M_PI * k / voiced) : 0.0;
        out[size_t(i)] = static_cast<int16_t>(std::clamp(x * env * 6000.0, -32767.0, 32767.0));
    }
    // Scale to a steady level whatever the rate did to the resonators' gain.
    double peak = 1;
    for (int16_t v : out) peak = std::max(peak, std::fabs(double(v)));
    for (auto& v : out) v = static_cast<int16_t>(std::lrint(double(v) * 12000.0 / peak));
    return out;
}

std::vector<int16_t> Resample(const std::vector<int16_t>& in, int inRate, int outRate) {
    SwrContext* swr = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, outRate, &mono, AV_SAMPLE_FMT_S16,
                            inRate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        return {};
    }
    // The estimate plus 64 samples leaves room for both the converted samples and the flushed
    // tail.
    std::vector<int16_t> out(size_t(swr_get_out_samples(swr, int(in.size()))) + 64);
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    const auto* src = reinterpret_cast<const uint8_t*>(in.data());
    int n = swr_convert(swr, &dst, int(out.size()), &src, int(in.size()));
    if (n < 0) n = 0;
    uint8_t* tail = reinterpret_cast<uint8_t*>(out.data() + n);
    // Converting with no input drains the samples the resampler still holds into the space after
    // the first n.
    const int rest = swr_convert(swr, &tail, int(out.size()) - n, nullptr, 0);
    // A negative return from either call counts as no samples.
    out.resize(size_t(n + std::max(rest, 0)));
    swr_free(&swr);
    return out;
}

double BestCorrelation(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                       int maxLag) {
    auto correlation = [&](size_t lag, size_t length) {
        double xy = 0, xx = 0, yy = 0;
        // The sum stops at the shortest of length, reference, and decoded shifted by lag.
        for (size_t i = 0; i < length && i < reference.size() && i + lag < decoded.size(); ++i) {
            const double x = reference[i], y = decoded[i + lag];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        // Silence on either side gives -1 rather than a division by zero.
        return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : -1.0;
    };
    // The lag is found on the first second or so, then the whole overlap is measured there.
    size_t bestLag = 0;
    // Starting below -1 means some lag is always chosen, even when every correlation is -1. The
    // strict > keeps the smallest lag on ties.
    double best = -2;
    for (size_t lag = 0; lag <= size_t(maxLag); ++lag) {
        const double c = correlation(lag, 12000);
        if (c > best) best = c, bestLag = lag;
    }
    // Example: decoded output that is 40 samples late peaks at lag 40, aligning reference[i] with
    // decoded[i + 40].
    return correlation(bestLag, reference.size());
}

}  // namespace brevimo::test
