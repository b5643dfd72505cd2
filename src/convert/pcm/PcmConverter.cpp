// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/pcm/PcmConverter.h"

#include <soxr.h>

#include <algorithm>
#include <climits>
#include <cstring>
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

}  // namespace

struct CPcmConverter::Impl {
    bool prepared = false;
    bool flushed = false;
    int resampled = 0;  // channels that go through the resampler: 0, 1 or 2
    soxr_t resampler = nullptr;
    // Resampled frames not yet handed out, one buffer per channel, from the front.
    std::vector<float> out[2];
    int filled = 0;
    std::vector<float> in[2];

    ~Impl() { CloseResampler(); }

    void CloseResampler() {
        if (resampler) soxr_delete(resampler);
        resampler = nullptr;
        filled = 0;
    }

    void Grow(size_t need) {
        for (int k = 0; k < resampled; ++k)
            if (out[k].size() < need) out[k].resize(need);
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
            const float* inPtr[2] = {};
            float* outPtr[2] = {};
            for (int k = 0; k < resampled; ++k) {
                if (input) inPtr[k] = input[k] + consumed;
                outPtr[k] = out[k].data() + filled;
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
            FillOutput(out[k].data(), n, dst[k]);
            std::memmove(out[k].data(), out[k].data() + n,
                         sizeof(float) * static_cast<size_t>(filled - n));
        }
        filled -= n;
        if (outChannels == 2 && resampled == 1)
            std::memcpy(outR, outL, sizeof(Out) * static_cast<size_t>(n));
        return n;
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
    if (!ValidChannels(inChannels) || !ValidChannels(outChannels) || !ValidWidth(inWidth) ||
        !ValidWidth(outWidth) || inRate <= 0 || outRate <= 0)
        return false;
    if (inRate != outRate) {
        // A mono input feeds both output channels from one channel of the resampler.
        d.resampled = (inChannels == 2 && outChannels == 2) ? 2 : 1;
        // Linear phase, 20-bit precision, flat (within 0.01 dB) to 91 % of the lower Nyquist
        // frequency: well beyond what a 16-bit output can show. Planar float in and out.
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        d.resampler = soxr_create(inRate, outRate, static_cast<unsigned>(d.resampled), &error, &io,
                                  &quality, &runtime);
        if (!d.resampler || error) {
            d.CloseResampler();
            d.resampled = 0;
            return false;
        }
    }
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
    const float* channels[2] = {};
    for (int k = 0; k < d.resampled; ++k) {
        std::vector<float>& buffer = d.in[k];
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

int CPcmConverter::Flush(PcmBlock& out, int capacityFrames) {
    Impl& d = *m_impl;
    out.frames = 0;
    void* outLeft = out.planes[0];
    void* outRight = out.planes[1];
    if (!d.prepared || d.resampled == 0 || capacityFrames <= 0 || !outLeft ||
        (outChannels == 2 && !outRight))
        return 0;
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
