// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/pcm/PcmConverter.h"

#include <soxr.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <vector>

namespace brevimo {

namespace {

inline int16_t Widen(uint8_t u) {
    return static_cast<int16_t>((u - 128) * 256);
}
inline uint8_t Narrow(int16_t s) {
    return static_cast<uint8_t>((s >> 8) + 128);
}

template <class Out, class In>
inline Out Cast(In v) {
    if constexpr (std::is_same_v<In, Out>)
        return v;
    else if constexpr (std::is_same_v<Out, int16_t>)
        return Widen(v);
    else
        return Narrow(v);
}

// Average of two samples of one width; the sum is taken in int so nothing overflows.
inline int16_t Mix(int16_t l, int16_t r) {
    return static_cast<int16_t>((l + r) >> 1);
}
inline uint8_t Mix(uint8_t l, uint8_t r) {
    return static_cast<uint8_t>((l + r) >> 1);
}

inline float ToFloat(int16_t s) {
    return static_cast<float>(s) * (1.0f / 32768.0f);
}
inline float ToFloat(uint8_t u) {
    return static_cast<float>(u - 128) * (1.0f / 128.0f);
}

// Clamps to [-1, 1] before scaling so the integer conversion can never wrap; NaN goes to -1.
inline float Clamp(float x) {
    if (!(x > -1.0f)) return -1.0f;
    return x > 1.0f ? 1.0f : x;
}

template <class Out>
inline Out FromFloat(float x) {
    if constexpr (std::is_same_v<Out, int16_t>)
        return static_cast<int16_t>(Clamp(x) * 32767.0f);
    else
        return static_cast<uint8_t>(128 + static_cast<int>(Clamp(x) * 127.0f));
}

template <class In, class Out>
void ConvertEqualRate(const In* l, const In* r, int frames, int inChannels, int outChannels,
                      Out* outL, Out* outR) {
    if (inChannels == 2 && outChannels == 1) {
        for (int i = 0; i < frames; ++i) outL[i] = Mix(Cast<Out>(l[i]), Cast<Out>(r[i]));
    } else if (inChannels == 2) {
        for (int i = 0; i < frames; ++i) {
            outL[i] = Cast<Out>(l[i]);
            outR[i] = Cast<Out>(r[i]);
        }
    } else {
        for (int i = 0; i < frames; ++i) outL[i] = Cast<Out>(l[i]);
        if (outChannels == 2) std::memcpy(outR, outL, sizeof(Out) * static_cast<size_t>(frames));
    }
}

// One channel as float; a stereo input that goes to one channel is mixed in its own width.
template <class In>
void FillFloat(const In* l, const In* r, int frames, float* dst) {
    if (r) {
        for (int i = 0; i < frames; ++i) dst[i] = ToFloat(Mix(l[i], r[i]));
    } else {
        for (int i = 0; i < frames; ++i) dst[i] = ToFloat(l[i]);
    }
}

template <class Out>
void FillOutput(const float* src, int frames, Out* dst) {
    for (int i = 0; i < frames; ++i) dst[i] = FromFloat<Out>(src[i]);
}

bool ValidChannels(int c) {
    return c == 1 || c == 2;
}
bool ValidWidth(int w) {
    return w == 8 || w == 16;
}

// Wide samples as float at full scale -1..1 and back; integers round to nearest and clip, float
// goes out as it is.
template <class T>
void PlaneToFloat(const T* in, int frames, float scale, float offset, float* dst) {
    for (int i = 0; i < frames; ++i) dst[i] = (static_cast<float>(in[i]) - offset) * scale;
}

void ToFloat(const void* plane, SampleFormat f, int frames, float* dst) {
    switch (f) {
        case SampleFormat::kU8:
            return PlaneToFloat(static_cast<const uint8_t*>(plane), frames, 1.0f / 128, 128, dst);
        case SampleFormat::kS16:
            return PlaneToFloat(static_cast<const int16_t*>(plane), frames, 1.0f / 32768, 0, dst);
        case SampleFormat::kS24:
            return PlaneToFloat(static_cast<const int32_t*>(plane), frames, 1.0f / 8388608, 0, dst);
        case SampleFormat::kS32:
            for (int i = 0; i < frames; ++i)
                dst[i] = static_cast<float>(static_cast<const int32_t*>(plane)[i] *
                                            (1.0 / 2147483648.0));
            return;
        case SampleFormat::kF32:
            std::memcpy(dst, plane, sizeof(float) * static_cast<size_t>(frames));
            return;
    }
}

template <class T>
void PlaneFromFloat(const float* src, int frames, double scale, double lo, double hi, double offset,
                    T* dst) {
    for (int i = 0; i < frames; ++i) {
        const double x = static_cast<double>(src[i]) * scale;
        // NaN becomes silence; the clip happens before the conversion, which cannot wrap.
        const double r = x == x ? std::nearbyint(std::clamp(x, lo, hi)) : 0.0;
        dst[i] = static_cast<T>(r + offset);
    }
}

void FromFloat(const float* src, int frames, void* plane, SampleFormat f) {
    switch (f) {
        case SampleFormat::kU8:
            return PlaneFromFloat(src, frames, 128.0, -128.0, 127.0, 128.0,
                                  static_cast<uint8_t*>(plane));
        case SampleFormat::kS16:
            return PlaneFromFloat(src, frames, 32768.0, -32768.0, 32767.0, 0.0,
                                  static_cast<int16_t*>(plane));
        case SampleFormat::kS24:
            return PlaneFromFloat(src, frames, 8388608.0, -8388608.0, 8388607.0, 0.0,
                                  static_cast<int32_t*>(plane));
        case SampleFormat::kS32:
            return PlaneFromFloat(src, frames, 2147483648.0, -2147483648.0, 2147483647.0, 0.0,
                                  static_cast<int32_t*>(plane));
        case SampleFormat::kF32:
            std::memcpy(plane, src, sizeof(float) * static_cast<size_t>(frames));
            return;
    }
}

std::optional<SampleFormat> FormatOf(int width, bool isFloat) {
    if (isFloat) return width == 32 ? std::optional(SampleFormat::kF32) : std::nullopt;
    return IntegerFormatOfBits(width);
}

// Speaker bits of the WAVE mask, as libswresample names them.
enum : int {
    kFL = 0,
    kFR,
    kFC,
    kLFE,
    kBL,
    kBR,
    kFLC,
    kFRC,
    kBC,
    kSL,
    kSR,
};

bool Has(uint64_t mask, int bit) {
    return (mask >> bit) & 1;
}

// Whether libswresample would take the layout: a front speaker and only symmetric pairs.
bool SaneLayout(uint64_t mask) {
    auto even = [mask](int a, int b) { return Has(mask, a) == Has(mask, b); };
    return (mask & 0x7) && even(kFL, kFR) && even(kSL, kSR) && even(kBL, kBR) && even(kFLC, kFRC);
}

}  // namespace

std::vector<float> MixMatrix(int inChannels, uint64_t inMask, int outChannels) {
    std::vector<float> m(static_cast<size_t>(inChannels) * static_cast<size_t>(outChannels), 0.0f);
    auto at = [&](int out, int in) -> float& {
        return m[static_cast<size_t>(out) * static_cast<size_t>(inChannels) +
                 static_cast<size_t>(in)];
    };
    if (inChannels <= 0 || outChannels <= 0) return m;
    if (inChannels <= outChannels || inChannels <= 2) {
        if (inChannels == 2 && outChannels == 1) {
            at(0, 0) = at(0, 1) = 0.5f;
        } else if (inChannels == 1 && outChannels >= 2) {
            at(0, 0) = at(1, 0) = 1.0f;
        } else {
            for (int c = 0; c < std::min(inChannels, outChannels); ++c) at(c, c) = 1.0f;
        }
        return m;
    }
    uint64_t mask = std::popcount(inMask) == inChannels ? inMask : DefaultChannelMask(inChannels);
    // Rows by speaker (stereo, or the mono centre); the columns follow the mask's bits in order.
    double left[64] = {}, right[64] = {}, centre[64] = {};
    const bool known = mask != 0 && SaneLayout(mask);
    if (!known) {
        left[0] = 1.0;
        right[1] = 1.0;
        centre[0] = centre[1] = 0.5;
        mask = 0;
    } else {
        const double kSqrt1_2 = 0.70710678118654752440;
        const double clev = kSqrt1_2, slev = kSqrt1_2;
        if (Has(mask, kFL)) left[kFL] = 1.0;
        if (Has(mask, kFR)) right[kFR] = 1.0;
        if (Has(mask, kFC)) {
            left[kFC] += clev;
            right[kFC] += clev;
        }
        if (Has(mask, kBC)) {
            left[kBC] += slev * kSqrt1_2;
            right[kBC] += slev * kSqrt1_2;
        }
        if (Has(mask, kBL)) {
            left[kBL] += slev;
            right[kBR] += slev;
        }
        if (Has(mask, kSL)) {
            left[kSL] += slev;
            right[kSR] += slev;
        }
        if (Has(mask, kFLC)) {
            left[kFLC] += 1.0;
            right[kFRC] += 1.0;
        }
        // A mono target is the centre speaker: the front pair at -3 dB, a centre the source
        // has at full level, every surround at -6 dB.
        if (Has(mask, kFC)) centre[kFC] = clev * std::sqrt(2.0);
        for (int b : {kFL, kFR, kFLC, kFRC}) centre[b] = Has(mask, b) ? kSqrt1_2 : 0.0;
        for (int b : {kBC, kBL, kBR, kSL, kSR}) centre[b] = Has(mask, b) ? slev * kSqrt1_2 : 0.0;
        // The LFE is mixed at level 0, other speakers (top) are left out, as by default there;
        // each target is scaled so that its largest row sums to one.
        auto normalise = [](std::initializer_list<double*> rows) {
            double maxSum = 0;
            for (const double* row : rows) {
                double sum = 0;
                for (int b = 0; b < 64; ++b) sum += std::fabs(row[b]);
                maxSum = std::max(maxSum, sum);
            }
            if (maxSum > 1.0)
                for (double* row : rows)
                    for (int b = 0; b < 64; ++b) row[b] /= maxSum;
        };
        normalise({left, right});
        normalise({centre});
    }
    int column = 0;
    for (int b = 0; b < 64 && column < inChannels; ++b) {
        if (mask && !Has(mask, b)) continue;
        const int bit = mask ? b : column;
        if (outChannels == 1) {
            at(0, column) = static_cast<float>(centre[bit]);
        } else {
            at(0, column) = static_cast<float>(left[bit]);
            at(1, column) = static_cast<float>(right[bit]);
        }
        ++column;
    }
    return m;
}

struct CPcmConverter::Impl {
    bool prepared = false;
    bool flushed = false;
    bool wide = false;  // through float: wide or float samples, or more than two channels
    int resampled = 0;  // channels that go through the resampler
    soxr_t resampler = nullptr;
    // Resampled frames not yet handed out, one buffer per channel, from the front.
    std::vector<std::vector<float>> out;
    int filled = 0;
    std::vector<std::vector<float>> in;
    // The wide path: the input as float, the mixing matrix (out x in) and its formats.
    std::vector<std::vector<float>> source;
    std::vector<float> matrix;
    bool identity = false;
    SampleFormat inSamples = SampleFormat::kS16, outSamples = SampleFormat::kS16;

    ~Impl() { CloseResampler(); }

    void CloseResampler() {
        if (resampler) soxr_delete(resampler);
        resampler = nullptr;
        filled = 0;
    }

    void Grow(size_t need) {
        for (int k = 0; k < resampled; ++k)
            if (out[static_cast<size_t>(k)].size() < need) out[static_cast<size_t>(k)].resize(need);
    }

    // Feeds `frames` frames of every channel (null: the end of the stream) and takes out all the
    // resampler has ready. soxr keeps what does not fit in its own buffer, so call it until the
    // input is used up and it hands out less than there was room for.
    bool Run(const float* const* input, int frames) {
        size_t consumed = 0;
        const size_t total = static_cast<size_t>(frames);
        for (;;) {
            if (out[0].size() <= static_cast<size_t>(filled)) Grow(out[0].size() * 2 + 256);
            const size_t room = out[0].size() - static_cast<size_t>(filled);
            const float* inPtr[PcmBlock::kMaxChannels] = {};
            float* outPtr[PcmBlock::kMaxChannels] = {};
            for (int k = 0; k < resampled; ++k) {
                if (input) inPtr[k] = input[k] + consumed;
                outPtr[k] = out[static_cast<size_t>(k)].data() + filled;
            }
            size_t used = 0, got = 0;
            if (soxr_process(resampler, input ? inPtr : nullptr, total - consumed, &used, outPtr,
                             room, &got))
                return false;
            consumed += used;
            filled += static_cast<int>(got);
            if (consumed >= total && got < room) return true;
            if (used == 0 && got == 0) return false;
        }
    }

    // Hands out at most `limit` frames of every resampled channel; the rest stays for the next
    // call.
    template <class Out>
    int Deliver(Out* outL, Out* outR, int outChannels, int limit) {
        const int n = std::min(limit, filled);
        Out* dst[2] = {outL, outR};
        for (int k = 0; k < resampled; ++k) {
            FillOutput(out[static_cast<size_t>(k)].data(), n, dst[k]);
            Consume(k, n);
        }
        filled -= n;
        if (outChannels == 2 && resampled == 1)
            std::memcpy(outR, outL, sizeof(Out) * static_cast<size_t>(n));
        return n;
    }

    // The same for the wide path: every channel went through the resampler.
    int DeliverWide(const PcmBlock& block, int limit) {
        const int n = std::min(limit, filled);
        for (int k = 0; k < resampled; ++k) {
            FromFloat(out[static_cast<size_t>(k)].data(), n, block.planes[static_cast<size_t>(k)],
                      outSamples);
            Consume(k, n);
        }
        filled -= n;
        return n;
    }

    void Consume(int k, int n) {
        std::vector<float>& b = out[static_cast<size_t>(k)];
        std::memmove(b.data(), b.data() + n, sizeof(float) * static_cast<size_t>(filled - n));
    }

    bool OpenResampler(int channels, int inRate, int outRate) {
        resampled = channels;
        out.assign(static_cast<size_t>(channels), {});
        in.resize(std::max<size_t>(in.size(), static_cast<size_t>(channels)));
        // Linear phase, 20-bit precision, flat (within 0.01 dB) to 91 % of the lower Nyquist
        // frequency: well beyond what a 16-bit output can show. Planar float in and out.
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        resampler = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &error, &io,
                                &quality, &runtime);
        if (!resampler || error) {
            CloseResampler();
            resampled = 0;
            return false;
        }
        return true;
    }
};

CPcmConverter::CPcmConverter() : m_impl(std::make_unique<Impl>()) {}

CPcmConverter::~CPcmConverter() = default;

bool CPcmConverter::Prepare() {
    Impl& d = *m_impl;
    d.CloseResampler();
    d.prepared = false;
    d.flushed = false;
    d.resampled = 0;
    d.wide = false;
    if (inRate <= 0 || outRate <= 0) return false;
    if (ValidChannels(inChannels) && ValidChannels(outChannels) && ValidWidth(inWidth) &&
        ValidWidth(outWidth) && !inFloat && !outFloat) {
        // A mono input feeds both output channels from one channel of the resampler.
        if (inRate != outRate &&
            !d.OpenResampler((inChannels == 2 && outChannels == 2) ? 2 : 1, inRate, outRate))
            return false;
        d.prepared = true;
        return true;
    }
    const auto inSamples = FormatOf(inWidth, inFloat);
    const auto outSamples = FormatOf(outWidth, outFloat);
    if (!inSamples || !outSamples || inChannels < 1 || inChannels > PcmBlock::kMaxChannels ||
        outChannels < 1 || outChannels > PcmBlock::kMaxChannels)
        return false;
    d.wide = true;
    d.inSamples = *inSamples;
    d.outSamples = *outSamples;
    d.matrix = MixMatrix(inChannels, inMask, outChannels);
    d.identity = inChannels == outChannels;
    d.source.resize(static_cast<size_t>(inChannels));
    d.in.resize(static_cast<size_t>(outChannels));
    // Mixed before resampling, so the resampler carries only the channels that go out.
    if (inRate != outRate && !d.OpenResampler(outChannels, inRate, outRate)) return false;
    d.prepared = true;
    return true;
}

int CPcmConverter::OutputCapacity(int frames) const {
    if (frames <= 0 || inRate <= 0 || outRate <= 0) return 0;
    const long long n = (static_cast<long long>(outRate / inRate) + 1) * frames;
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

int CPcmConverter::Process(const PcmBlock& in, PcmBlock& out) {
    Impl& d = *m_impl;
    out.frames = 0;
    if (d.wide) return ProcessWide(in, out);
    const void* inLeft = in.planes[0];
    const void* inRight = in.planes[1];
    void* outLeft = out.planes[0];
    void* outRight = out.planes[1];
    const int frames = in.frames;
    if (!d.prepared || d.flushed || frames < 0 || !inLeft || !outLeft ||
        (inChannels == 2 && !inRight) || (outChannels == 2 && !outRight))
        return 0;
    if (frames == 0) return 1;

    if (d.resampled == 0) {
        auto run = [&](auto inTag, auto outTag) {
            using In = std::remove_const_t<std::remove_pointer_t<decltype(inTag)>>;
            using Out = std::remove_pointer_t<decltype(outTag)>;
            ConvertEqualRate<In, Out>(
                static_cast<const In*>(inLeft), static_cast<const In*>(inRight), frames, inChannels,
                outChannels, static_cast<Out*>(outLeft), static_cast<Out*>(outRight));
        };
        if (inWidth == 16 && outWidth == 16)
            run(static_cast<const int16_t*>(nullptr), static_cast<int16_t*>(nullptr));
        else if (inWidth == 16)
            run(static_cast<const int16_t*>(nullptr), static_cast<uint8_t*>(nullptr));
        else if (outWidth == 16)
            run(static_cast<const uint8_t*>(nullptr), static_cast<int16_t*>(nullptr));
        else
            run(static_cast<const uint8_t*>(nullptr), static_cast<uint8_t*>(nullptr));
        out.frames = frames;
        return 1;
    }

    const int capacity = OutputCapacity(frames);
    // Stereo to mono is mixed before resampling, so one channel does the work.
    const bool mixFirst = inChannels == 2 && outChannels == 1;
    const float* channels[PcmBlock::kMaxChannels] = {};
    for (int k = 0; k < d.resampled; ++k) {
        std::vector<float>& buffer = d.in[static_cast<size_t>(k)];
        if (buffer.size() < static_cast<size_t>(frames)) buffer.resize(static_cast<size_t>(frames));
        const void* src = k == 0 ? inLeft : inRight;
        const void* second = mixFirst ? inRight : nullptr;
        if (inWidth == 16)
            FillFloat(static_cast<const int16_t*>(src), static_cast<const int16_t*>(second), frames,
                      buffer.data());
        else
            FillFloat(static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(second), frames,
                      buffer.data());
        channels[k] = buffer.data();
    }
    d.Grow(static_cast<size_t>(d.filled) + static_cast<size_t>(capacity) + 1);
    if (!d.Run(channels, frames)) return 0;
    out.frames = outWidth == 16 ? d.Deliver(static_cast<int16_t*>(outLeft),
                                            static_cast<int16_t*>(outRight), outChannels, capacity)
                                : d.Deliver(static_cast<uint8_t*>(outLeft),
                                            static_cast<uint8_t*>(outRight), outChannels, capacity);
    return 1;
}

int CPcmConverter::ProcessWide(const PcmBlock& in, PcmBlock& out) {
    Impl& d = *m_impl;
    const int frames = in.frames;
    if (!d.prepared || d.flushed || frames < 0 || in.Channels() < inChannels ||
        out.Channels() < outChannels)
        return 0;
    for (int c = 0; c < inChannels; ++c)
        if (!in.planes[static_cast<size_t>(c)]) return 0;
    for (int c = 0; c < outChannels; ++c)
        if (!out.planes[static_cast<size_t>(c)]) return 0;
    if (frames == 0) return 1;
    const size_t n = static_cast<size_t>(frames);
    for (int c = 0; c < inChannels; ++c) {
        std::vector<float>& b = d.source[static_cast<size_t>(c)];
        if (b.size() < n) b.resize(n);
        ToFloat(in.planes[static_cast<size_t>(c)], d.inSamples, frames, b.data());
    }
    const float* mixed[PcmBlock::kMaxChannels] = {};
    for (int o = 0; o < outChannels; ++o) {
        if (d.identity) {
            mixed[o] = d.source[static_cast<size_t>(o)].data();
            continue;
        }
        std::vector<float>& b = d.in[static_cast<size_t>(o)];
        b.assign(n, 0.0f);
        for (int c = 0; c < inChannels; ++c) {
            const float k = d.matrix[static_cast<size_t>(o * inChannels + c)];
            if (k == 0.0f) continue;
            const float* src = d.source[static_cast<size_t>(c)].data();
            for (size_t i = 0; i < n; ++i) b[i] += k * src[i];
        }
        mixed[o] = b.data();
    }
    if (d.resampled == 0) {
        for (int o = 0; o < outChannels; ++o)
            FromFloat(mixed[o], frames, out.planes[static_cast<size_t>(o)], d.outSamples);
        out.frames = frames;
        return 1;
    }
    const int capacity = OutputCapacity(frames);
    d.Grow(static_cast<size_t>(d.filled) + static_cast<size_t>(capacity) + 1);
    if (!d.Run(mixed, frames)) return 0;
    out.frames = d.DeliverWide(out, capacity);
    return 1;
}

int CPcmConverter::Flush(PcmBlock& out, int capacityFrames) {
    Impl& d = *m_impl;
    out.frames = 0;
    void* outLeft = out.planes[0];
    void* outRight = out.planes[1];
    if (!d.prepared || d.resampled == 0 || capacityFrames <= 0 || !outLeft ||
        (outChannels == 2 && !outRight))
        return 0;
    if (d.wide) {
        for (int c = 0; c < outChannels; ++c)
            if (!out.planes[static_cast<size_t>(c)]) return 0;
        if (!d.flushed) {
            d.flushed = true;
            if (!d.Run(nullptr, 0)) return 0;
        }
        out.frames = d.DeliverWide(out, capacityFrames);
        return out.frames;
    }
    if (!d.flushed) {
        // The filter's look-ahead still holds the last input; the end of the stream pads it
        // with silence and lets it out, once.
        d.flushed = true;
        if (!d.Run(nullptr, 0)) return 0;
    }
    out.frames = outWidth == 16
                     ? d.Deliver(static_cast<int16_t*>(outLeft), static_cast<int16_t*>(outRight),
                                 outChannels, capacityFrames)
                     : d.Deliver(static_cast<uint8_t*>(outLeft), static_cast<uint8_t*>(outRight),
                                 outChannels, capacityFrames);
    return out.frames;
}

namespace {

// Gain in float, clipped before the conversion so a large factor cannot overflow the int.
inline int Scaled(int v, float factor, int lo, int hi) {
    const float x = static_cast<float>(v) * factor;
    if (x != x) return 0;
    if (x >= static_cast<float>(hi)) return hi;
    if (x <= static_cast<float>(lo)) return lo;
    return static_cast<int>(x);  // truncates toward zero
}

inline int16_t Gain(int16_t s, float factor) {
    return static_cast<int16_t>(Scaled(s, factor, -32767, 32767));
}
inline uint8_t Gain(uint8_t u, float factor) {
    return static_cast<uint8_t>(Scaled(u - 128, factor, -128, 127) + 128);
}

}  // namespace

void Amplify(PcmBlock& block, float factor) {
    // A factor of one changes nothing, not even -32768.
    if (factor == 1.0f) return;
    const SampleFormat f = block.Samples();
    if (f == SampleFormat::kS24 || f == SampleFormat::kS32 || f == SampleFormat::kF32) {
        // In double, so that every 32-bit value keeps its precision; float is not clipped.
        const double hi = f == SampleFormat::kS24 ? 8388607.0 : 2147483647.0;
        for (int c = 0; c < block.Channels(); ++c) {
            void* plane = block.planes[static_cast<size_t>(c)];
            if (!plane) continue;
            if (f == SampleFormat::kF32) {
                auto* p = static_cast<float*>(plane);
                for (int i = 0; i < block.frames; ++i) p[i] *= factor;
                continue;
            }
            auto* p = static_cast<int32_t*>(plane);
            for (int i = 0; i < block.frames; ++i) {
                const double x = static_cast<double>(p[i]) * factor;
                p[i] = x != x ? 0 : static_cast<int32_t>(std::clamp(x, -hi, hi));
            }
        }
        return;
    }
    WithSamples<int16_t, uint8_t>(block, [factor](auto& planes, int channels, int frames) {
        for (int c = 0; c < channels; ++c) {
            auto* p = planes[static_cast<size_t>(c)];
            if (!p) continue;
            for (int i = 0; i < frames; ++i) p[i] = Gain(p[i], factor);
        }
        return true;
    });
}

ChannelPlan MakeChannelPlan(int srcChannels, int srcRate, int srcWidth, int dstChannels,
                            int dstRate, int dstWidth, int monoType) {
    ChannelPlan plan;
    plan.selectChannel = dstChannels < srcChannels && monoType > 0;
    plan.selectedChannel = plan.selectChannel && monoType == 2 ? 1 : 0;
    plan.converterInputChannels = plan.selectChannel ? 1 : srcChannels;
    // Fewer target channels without a selected channel means mixing, which needs the converter.
    plan.converterNeeded = srcRate != dstRate || srcWidth != dstWidth ||
                           srcChannels < dstChannels ||
                           (srcChannels > dstChannels && !plan.selectChannel);
    return plan;
}

}  // namespace brevimo
