// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the converter's sample-rate conversion the way one judges a resampler: gain flatness
// across the passband, rejection of tones the target rate cannot hold, and what a 20 Hz - 20 kHz
// sweep leaves behind (error where it must pass, leftovers where it must vanish). libresample's
// high-quality filter, which the converter used before, is measured alongside as the bar to meet.
// The figures are printed, so a run of this test is also the quality report.
#include <gtest/gtest.h>
#include <libresample.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "convert/pcm/PcmConverter.h"

namespace brevimo {
namespace {

constexpr double kAmplitude = 0.5;

using Resampler = std::function<std::vector<double>(const std::vector<int16_t>&, int, int)>;

std::vector<int16_t> Quantise(const std::vector<double>& x) {
    std::vector<int16_t> v(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        v[i] = static_cast<int16_t>(std::lround(std::clamp(x[i], -1.0, 1.0) * 32767.0));
    return v;
}

// Mono 16-bit through CPcmConverter in 1152-frame chunks, flushed.
std::vector<double> ViaConverter(const std::vector<int16_t>& in, int inRate, int outRate) {
    CPcmConverter c;
    c.inChannels = c.outChannels = 1;
    c.inWidth = c.outWidth = 16;
    c.inRate = inRate;
    c.outRate = outRate;
    EXPECT_TRUE(c.Prepare());
    std::vector<double> out;
    std::vector<int16_t> buf(static_cast<size_t>(c.OutputCapacity(1152)));
    PcmBlock block = WrapPlanes({outRate, 1, SampleFormat::kS16}, 0, buf.data());
    auto take = [&] {
        for (int i = 0; i < block.frames; ++i) out.push_back(buf[static_cast<size_t>(i)] / 32768.0);
    };
    for (size_t pos = 0; pos < in.size(); pos += 1152) {
        const int frames = static_cast<int>(std::min<size_t>(1152, in.size() - pos));
        const PcmBlock chunk =
            WrapPlanes({inRate, 1, SampleFormat::kS16}, frames, in.data() + pos);
        EXPECT_EQ(c.Process(chunk, block), 1);
        take();
    }
    while (c.Flush(block, static_cast<int>(buf.size())) > 0) take();
    return out;
}

// The same through libresample's high-quality filter, rounded to 16 bits the same way.
std::vector<double> ViaLibresample(const std::vector<int16_t>& in, int inRate, int outRate) {
    const double factor = static_cast<double>(outRate) / inRate;
    void* r = resample_open(1, factor, factor);
    EXPECT_NE(r, nullptr);
    std::vector<float> src(in.size());
    for (size_t i = 0; i < in.size(); ++i) src[i] = static_cast<float>(in[i] / 32768.0);
    std::vector<float> dst(static_cast<size_t>(static_cast<double>(in.size()) * factor) + 4096);
    size_t done = 0, filled = 0;
    for (;;) {
        int used = 0;
        const int got = resample_process(r, factor, src.data() + done,
                                         static_cast<int>(src.size() - done), 1, &used,
                                         dst.data() + filled, static_cast<int>(dst.size() - filled));
        if (got <= 0) break;
        done += static_cast<size_t>(used);
        filled += static_cast<size_t>(got);
    }
    resample_close(r);
    std::vector<double> out(filled);
    for (size_t i = 0; i < filled; ++i)
        out[i] = static_cast<int16_t>(std::clamp(dst[i], -1.0f, 1.0f) * 32767.0f) / 32768.0;
    return out;
}

std::vector<double> Tone(double hz, int rate, double seconds) {
    std::vector<double> x(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = kAmplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate);
    return x;
}

// Amplitude of the `hz` component over the middle half (a least-squares fit of sin and cos, so
// it needs no whole number of periods).
double FittedAmplitude(const std::vector<double>& y, double hz, int rate) {
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t i = y.size() / 4; i < y.size() * 3 / 4; ++i) {
        const double w = 2 * M_PI * hz * static_cast<double>(i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s, cc += c * c, sc += s * c, ys += y[i] * s, yc += y[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return std::hypot(a, b);
}

double Rms(const std::vector<double>& y, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to; ++i) e += y[i] * y[i];
    return to > from ? std::sqrt(e / static_cast<double>(to - from)) : 0;
}

double Db(double ratio) {
    return 20 * std::log10(std::max(ratio, 1e-7));  // floor: -140 dB
}

struct Figures {
    double passbandDeviationDb = 0;  // worst |gain| of tones up to 0.9 x Nyquist
    double stopbandDb = -140;        // worst level of a tone above the target's Nyquist
    double sweepErrorDb = 0;         // sweep below 0.9 x Nyquist: error against the ideal
    double sweepAliasDb = -140;      // sweep above the target's Nyquist: what is left
};

Figures Measure(const Resampler& resample, int inRate, int outRate) {
    Figures f;
    const double nyquist = std::min(inRate, outRate) / 2.0;
    for (double k : {0.05, 0.2, 0.4, 0.6, 0.8, 0.9}) {
        const auto out = resample(Quantise(Tone(k * nyquist, inRate, 0.25)), inRate, outRate);
        const double gain = Db(FittedAmplitude(out, k * nyquist, outRate) / kAmplitude);
        f.passbandDeviationDb = std::max(f.passbandDeviationDb, std::abs(gain));
    }
    if (outRate < inRate) {
        const double lo = 1.05 * outRate / 2, hi = 0.98 * inRate / 2;
        for (double hz : {lo, (lo + hi) / 2, hi}) {
            const auto out = resample(Quantise(Tone(hz, inRate, 0.25)), inRate, outRate);
            const double level = Db(Rms(out, out.size() / 4, out.size() * 3 / 4) * std::sqrt(2.0) /
                                    kAmplitude);
            f.stopbandDb = std::max(f.stopbandDb, level);
        }
    }
    // Exponential sweep 20 Hz to 20 kHz over two seconds; its phase is known at any time.
    const double seconds = 2, f0 = 20, f1 = std::min(20000.0, 0.99 * inRate / 2);
    const double l = std::log(f1 / f0);
    auto phase = [&](double t) { return 2 * M_PI * f0 * seconds / l * (std::exp(t * l / seconds) - 1); };
    auto freq = [&](double t) { return f0 * std::exp(t * l / seconds); };
    std::vector<double> sweep(static_cast<size_t>(seconds * inRate));
    for (size_t i = 0; i < sweep.size(); ++i)
        sweep[i] = kAmplitude * std::sin(phase(static_cast<double>(i) / inRate));
    const auto out = resample(Quantise(sweep), inRate, outRate);
    double signal = 0, error = 0, left = 0;
    size_t stopCount = 0;
    for (size_t i = 1000; i + 1000 < std::min(out.size(), static_cast<size_t>(seconds * outRate));
         ++i) {
        const double t = static_cast<double>(i) / outRate;
        if (freq(t) < 0.9 * nyquist) {
            const double ideal = kAmplitude * std::sin(phase(t));
            signal += ideal * ideal;
            error += (out[i] - ideal) * (out[i] - ideal);
        } else if (freq(t) > 1.05 * outRate / 2) {
            left += out[i] * out[i];
            ++stopCount;
        }
    }
    f.sweepErrorDb = 10 * std::log10(std::max(error, 1e-30) / signal);
    if (stopCount)
        f.sweepAliasDb = Db(std::sqrt(left / static_cast<double>(stopCount)) * std::sqrt(2.0) /
                            kAmplitude);
    return f;
}

TEST(ResampleQualityTest, ConverterMeetsLibresampleHighQualityAndItsOwnBounds) {
    struct Case {
        int inRate, outRate;
    };
    const Case cases[] = {{44100, 22050}, {48000, 44100}, {44100, 8000}};
    std::printf("%-14s %-12s %10s %10s %10s %10s\n", "rates", "resampler", "passband",
                "stopband", "sweep err", "sweep left");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.inRate << " -> " << c.outRate);
        const Figures mine = Measure(ViaConverter, c.inRate, c.outRate);
        const Figures ref = Measure(ViaLibresample, c.inRate, c.outRate);
        for (const auto& [name, f] : {std::pair{"converter", mine}, std::pair{"libresample", ref}})
            std::printf("%6d->%-6d %-12s %7.3f dB %7.1f dB %7.1f dB %7.1f dB\n", c.inRate,
                        c.outRate, name, f.passbandDeviationDb, f.stopbandDb, f.sweepErrorDb,
                        f.sweepAliasDb);
        // At least as good as the filter it replaces, on every figure.
        EXPECT_LE(mine.passbandDeviationDb, ref.passbandDeviationDb);
        EXPECT_LE(mine.stopbandDb, ref.stopbandDb);
        EXPECT_LE(mine.sweepErrorDb, ref.sweepErrorDb);
        EXPECT_LE(mine.sweepAliasDb, ref.sweepAliasDb);
        // And near what 16 bits can show.
        EXPECT_LT(mine.passbandDeviationDb, 0.05);
        EXPECT_LT(mine.stopbandDb, -85);
        EXPECT_LT(mine.sweepErrorDb, -70);
        EXPECT_LT(mine.sweepAliasDb, -85);
    }
}

}  // namespace
}  // namespace brevimo
