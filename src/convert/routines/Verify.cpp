// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/routines/Verify.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "convert/routines/OutputFormats.h"
#include "settings/Settings.h"
#include "sources/AudioSource.h"

namespace brevimo {

namespace {

// Measured on our writers and decoders. MP3 without its info frame carries no gapless header, so
// its decode keeps the encoder's 576 and the decoder's 529 frames of delay and pads the last
// frame to 1152; Vorbis
// decodes to exactly what was encoded, its granule positions marking both ends; the AMR framer
// pads to whole 20 ms frames. Lossy bars hold down to the lowest bit rates (8 kbit/s
// MP3 resampled to 8 kHz correlates at about 0.85 with the linearly resampled reference).
// Formats without a row of their own get the last one: wide counts and a low bar, so that a
// correct file never fails, while a lost chunk or a broken stream still does.
constexpr std::array<VerifyRule, 8> kRules = {{
    {kFormatWav, VerifyBy::kSamples, 0, 0, 0, 1.0},
    {kFormatFlac, VerifyBy::kSamples, 0, 0, 0, 1.0},
    {kFormatOpus, VerifyBy::kWaveform, 0, 0, 64, 0.75},
    {kFormatMp3, VerifyBy::kWaveform, 1105, 1105 + 1151, 1105 + 64, 0.75},
    {kFormatOgg, VerifyBy::kWaveform, 0, 0, 64, 0.75},
    {kFormatAmr, VerifyBy::kEnvelope, 0, 159, 160, 0.80},
    {kFormatAwb, VerifyBy::kEnvelope, 0, 319, 320, 0.80},
    {0, VerifyBy::kWaveform, -2048, 8192, 4096, 0.50},
}};

constexpr uint64_t kHashStart = 14695981039346656037ull;

inline uint64_t Mix(uint64_t hash, uint32_t value) {
    return (hash ^ value) * 1099511628211ull;
}

inline float SampleAt(const void* data, SampleFormat f, int i) {
    switch (f) {
        case SampleFormat::kU8:
            return (static_cast<const uint8_t*>(data)[i] - 128) * (1.0f / 128.0f);
        case SampleFormat::kS16:
            return static_cast<const int16_t*>(data)[i] * (1.0f / 32768.0f);
        case SampleFormat::kS24:
            return static_cast<float>(static_cast<const int32_t*>(data)[i]) * (1.0f / 8388608.0f);
        case SampleFormat::kS32:
            return static_cast<float>(static_cast<const int32_t*>(data)[i] / 2147483648.0);
        case SampleFormat::kF32:
            return static_cast<const float*>(data)[i];
    }
    return 0;
}

// The sample's bits at full width: 24- and 32-bit integers and float are compared whole.
inline uint32_t RawAt(const void* data, SampleFormat f, int i) {
    switch (f) {
        case SampleFormat::kU8:
            return static_cast<const uint8_t*>(data)[i];
        case SampleFormat::kS16:
            return static_cast<uint16_t>(static_cast<const int16_t*>(data)[i]);
        default:
            return static_cast<const uint32_t*>(data)[i];
    }
}

// Hash and mono mix of a block, the same way for what was written and what was decoded: every
// channel of a frame in turn into the hash, their mean into the mix.
void Absorb(const PcmBlock& block, uint64_t* hash, std::vector<float>& mono, size_t keep) {
    const int channels = std::clamp(block.Channels(), 1, PcmBlock::kMaxChannels);
    for (int c = 0; c < channels; ++c)
        if (!block.planes[static_cast<size_t>(c)]) return;
    const int frames = block.frames;
    const SampleFormat f = block.Samples();
    if (hash) {
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                *hash = Mix(*hash, RawAt(block.planes[static_cast<size_t>(c)], f, i));
    }
    const size_t take = std::min(keep - std::min(keep, mono.size()), static_cast<size_t>(frames));
    for (size_t i = 0; i < take; ++i) {
        const int k = static_cast<int>(i);
        float v = 0;
        for (int c = 0; c < channels; ++c)
            v += SampleAt(block.planes[static_cast<size_t>(c)], f, k);
        mono.push_back(channels == 2 ? 0.5f * v : v / static_cast<float>(channels));
    }
}

double Correlation(const float* a, const float* b, size_t n) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    if (aa <= 0 || bb <= 0) return 0;
    return ab / std::sqrt(aa * bb);
}

// The same in float, for the many windows of the lag search.
double WindowCorrelation(const float* a, const float* b, size_t n) {
    float ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    if (aa <= 0 || bb <= 0) return 0;
    return ab / std::sqrt(static_cast<double>(aa) * bb);
}

// The reference at another rate, by linear interpolation: close enough for a correlation bar.
std::vector<float> Resampled(const std::vector<float>& in, int fromRate, int toRate) {
    if (fromRate == toRate || in.empty()) return in;
    const double step = static_cast<double>(fromRate) / toRate;
    const auto n = static_cast<size_t>(static_cast<double>(in.size()) / step);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) * step;
        const auto k = static_cast<size_t>(x);
        const float f = static_cast<float>(x - static_cast<double>(k));
        out[i] = k + 1 < in.size() ? in[k] * (1 - f) + in[k + 1] * f : in[k];
    }
    return out;
}

// RMS of each block of `block` frames.
std::vector<double> Envelope(const std::vector<float>& x, size_t block) {
    std::vector<double> out;
    for (size_t at = 0; at + block <= x.size(); at += block) {
        double e = 0;
        for (size_t i = at; i < at + block; ++i) e += static_cast<double>(x[i]) * x[i];
        out.push_back(std::sqrt(e / static_cast<double>(block)));
    }
    return out;
}

// Pearson correlation of two envelopes; a steady envelope (nothing to correlate) is judged by
// its level instead, within 20 dB: DTX may replace a steady quiet sound by comfort noise.
double EnvelopeMatch(const std::vector<double>& a, const std::vector<double>& b, size_t lag) {
    if (b.size() <= lag) return 0;
    const size_t n = std::min(a.size(), b.size() - lag);
    if (n < 2) return 1;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i + lag];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i + lag] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i + lag] - mb) * (b[i + lag] - mb);
    }
    if (std::sqrt(aa / static_cast<double>(n)) < 0.25 * ma)
        return mb > 0.1 * ma && mb < 10 * ma ? 1 : 0;
    if (aa <= 0 || bb <= 0) return 0;
    return ab / std::sqrt(aa * bb);
}

// Waveform correlation at the best lag up to maxLead, the lag found on a window where the
// sound begins.
double WaveformMatch(const std::vector<float>& ref, const std::vector<float>& dec, int maxLead) {
    const size_t window = std::min<size_t>(4096, ref.size());
    size_t start = 0;
    while (start + window < ref.size() && std::fabs(ref[start]) < 1e-3f) ++start;
    int bestLag = 0;
    double best = -2;
    for (int lag = 0; lag <= maxLead; ++lag) {
        const size_t at = start + static_cast<size_t>(lag);
        if (at + window > dec.size()) break;
        const double c = WindowCorrelation(ref.data() + start, dec.data() + at, window);
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    const size_t lag = static_cast<size_t>(bestLag);
    if (dec.size() <= lag) return 0;
    return Correlation(ref.data(), dec.data() + lag, std::min(ref.size(), dec.size() - lag));
}

bool Fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
}

}  // namespace

void CPcmRecord::Begin(const PcmFormat& format) {
    sampleRate = format.sampleRate;
    channels = format.channels;
    bitsPerSample = BitsPerSample(format.sampleFormat);
    samples = format.sampleFormat;
    frames = 0;
    hash = kHashStart;
    mono.clear();
    mono.reserve(static_cast<size_t>(sampleRate) * kCompareSeconds);
}

void CPcmRecord::Take(const PcmBlock& block) {
    if (block.frames <= 0) return;
    Absorb(block, hashSamples ? &hash : nullptr, mono,
           static_cast<size_t>(sampleRate) * kCompareSeconds);
    frames += static_cast<uint64_t>(block.frames);
}

std::span<const VerifyRule> VerifyRules() {
    return kRules;
}

const VerifyRule& VerifyRuleFor(int code) {
    for (const VerifyRule& r : kRules)
        if (r.code == code) return r;
    return kRules.back();
}

bool VerifyOutput(const std::string& path, const CPcmRecord& record, int formatCode,
                  const SourceMakers& sources, std::string* why) {
    const VerifyRule& rule = VerifyRuleFor(formatCode);
    // The output may be an unnamed file (/proc/self/fd/N): its kind comes from the format.
    const OutputFormatInfo* format = FindOutputFormat(formatCode);
    const int typeCode = format ? GetInputTypeCodeOfName(std::string("output") + format->extension)
                                : GetInputTypeCode(path);
    // Every channel at the file's own width, so that an exact rule compares every bit.
    std::unique_ptr<CAudioSource> source = OpenAudioSource(
        path, typeCode, 0, true, sources, {.allChannels = true, .nativeWidth = true});
    if (record.sampleRate <= 0) return Fail(why, "nothing was recorded of what was written");
    if (!source) return Fail(why, "the output cannot be opened");
    const PcmFormat delivered = source->BlockFormat();
    const int rate = delivered.sampleRate;
    const int channels = delivered.channels;
    const int width = BitsPerSample(delivered.sampleFormat);
    if (rate <= 0 || channels < 1 || channels > PcmBlock::kMaxChannels)
        return Fail(why, "the output's stream facts are not usable");

    const size_t keep = static_cast<size_t>(rate) * CPcmRecord::kCompareSeconds +
                        static_cast<size_t>(std::max(rule.maxLead, 0));
    CPcmBuffer buffer;
    buffer.Allocate(source->BlockFormat(), CAudioSource::kChunkFrames);
    PcmBlock& decoded = buffer.Block();
    std::vector<float> mono;
    mono.reserve(keep);
    uint64_t hash = kHashStart, frames = 0;
    const bool exact = rule.by == VerifyBy::kSamples;
    while (source->Read(decoded) >= 1) {
        Absorb(decoded, exact ? &hash : nullptr, mono, exact ? 0 : keep);
        frames += static_cast<uint64_t>(decoded.frames);
    }
    source->Close();

    if (rule.by == VerifyBy::kSamples) {
        if (!record.hashSamples) return Fail(why, "no sample hash was kept");
        if (rate != record.sampleRate || channels != record.channels ||
            width != record.bitsPerSample || delivered.sampleFormat != record.samples)
            return Fail(why, "the output's format differs from what was written");
        if (frames != record.frames)
            return Fail(why, "decoded " + std::to_string(frames) + " frames of " +
                                 std::to_string(record.frames) + " written");
        if (hash != record.hash) return Fail(why, "the decoded samples differ");
        return true;
    }

    // The count, at the output's rate; a resampling encoder may be a few milliseconds off.
    const bool resampled = rate != record.sampleRate;
    const auto expected = static_cast<int64_t>(
        resampled ? std::llround(static_cast<double>(record.frames) * rate / record.sampleRate)
                  : static_cast<long long>(record.frames));
    const int64_t slack = resampled ? rate / 50 : 0;
    const int64_t extra = static_cast<int64_t>(frames) - expected;
    const int minExtra = record.trimmed ? 0 : rule.minExtra;
    const int maxExtra = record.trimmed ? 0 : rule.maxExtra;
    if (extra < minExtra - slack || extra > maxExtra + slack)
        return Fail(why, "decoded " + std::to_string(frames) + " frames where " +
                             std::to_string(expected) + " were written");

    const std::vector<float> ref = Resampled(record.mono, record.sampleRate, rate);
    // Too short to judge by correlation; the count above has been checked.
    if (ref.size() < 2048) return true;
    double refEnergy = 0;
    for (float v : ref) refEnergy += static_cast<double>(v) * v;
    if (refEnergy / static_cast<double>(ref.size()) < 1e-8) {
        double decEnergy = 0;
        for (float v : mono) decEnergy += static_cast<double>(v) * v;
        if (!mono.empty() && decEnergy / static_cast<double>(mono.size()) > 1e-4)
            return Fail(why, "silence was written but the output is not silent");
        return true;
    }

    double c = 0;
    if (rule.by == VerifyBy::kEnvelope) {
        const size_t block = static_cast<size_t>(std::max(rate / 10, 1));
        const std::vector<double> a = Envelope(ref, block), b = Envelope(mono, block);
        const size_t maxLag = static_cast<size_t>(std::max(rule.maxLead, 0)) / block + 1;
        c = -2;
        for (size_t lag = 0; lag <= maxLag; ++lag) c = std::max(c, EnvelopeMatch(a, b, lag));
    } else {
        c = WaveformMatch(ref, mono, rule.maxLead);
    }
    if (c < rule.minCorrelation) {
        char text[96];
        std::snprintf(text, sizeof text, "correlation %.3f is below %.2f", c, rule.minCorrelation);
        return Fail(why, text);
    }
    return true;
}

}  // namespace brevimo
