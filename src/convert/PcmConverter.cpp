#include "convert/PcmConverter.h"

#include <libresample.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>
#include <vector>

namespace brevimo {

namespace {

// Room kept beyond a chunk's share in each resampled channel: the resampler may hand out a frame
// more than the chunk's share now and then, which waits there for the next call.
constexpr int kSpareFrames = 64;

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
    struct Channel {
        void* resampler = nullptr;
        std::vector<float> out;  // resampled frames not yet handed out, from the front
        int filled = 0;
    };

    bool prepared = false;
    bool flushed = false;
    double factor = 0;
    int resampled = 0;  // channels that go through a resampler: 0, 1 or 2
    Channel channel[2];
    std::vector<float> in;

    ~Impl() { CloseResamplers(); }

    void CloseResamplers() {
        for (Channel& c : channel) {
            if (c.resampler) resample_close(c.resampler);
            c.resampler = nullptr;
            c.filled = 0;
        }
    }

    // Feeds the whole input to one resampler. libresample stops early when its output does not
    // fit and keeps the rest inside, so call it until the input is used up and it returns less
    // than it was offered.
    bool Run(Channel& c, float* input, int frames, int last) {
        int consumed = 0;
        for (;;) {
            if (c.out.size() <= static_cast<size_t>(c.filled)) c.out.resize(c.out.size() * 2 + 256);
            const int room = static_cast<int>(c.out.size()) - c.filled;
            int used = 0;
            const int got =
                resample_process(c.resampler, factor, input + consumed, frames - consumed, last,
                                 &used, c.out.data() + c.filled, room);
            if (got < 0 || (got == 0 && used == 0 && consumed < frames)) return false;
            consumed += used;
            c.filled += got;
            if (consumed >= frames && got < room) return true;
        }
    }

    void Reserve(Channel& c, int frames) {
        const size_t need = static_cast<size_t>(c.filled) + static_cast<size_t>(frames) + 1;
        if (c.out.size() < need) c.out.resize(need + kSpareFrames);
    }

    // Hands out at most `limit` frames of every resampled channel; the rest stays for the next
    // call.
    template <class Out>
    int Deliver(Out* outL, Out* outR, int outChannels, int limit) {
        int n = std::min(limit, channel[0].filled);
        if (resampled == 2) n = std::min(n, channel[1].filled);
        Out* dst[2] = {outL, outR};
        for (int k = 0; k < resampled; ++k) {
            Channel& c = channel[k];
            FillOutput(c.out.data(), n, dst[k]);
            std::memmove(c.out.data(), c.out.data() + n, sizeof(float) * (c.filled - n));
            c.filled -= n;
        }
        if (outChannels == 2 && resampled == 1)
            std::memcpy(outR, outL, sizeof(Out) * static_cast<size_t>(n));
        return n;
    }
};

CPcmConverter::CPcmConverter() : m_impl(std::make_unique<Impl>()) {}

CPcmConverter::~CPcmConverter() = default;

bool CPcmConverter::Prepare() {
    Impl& d = *m_impl;
    d.CloseResamplers();
    d.prepared = false;
    d.flushed = false;
    d.resampled = 0;
    d.factor = 0;
    if (!ValidChannels(inChannels) || !ValidChannels(outChannels) || !ValidWidth(inWidth) ||
        !ValidWidth(outWidth) || inRate <= 0 || outRate <= 0)
        return false;
    if (inRate != outRate) {
        d.factor = static_cast<double>(outRate) / static_cast<double>(inRate);
        // A mono input feeds both output channels from one resampler.
        d.resampled = (inChannels == 2 && outChannels == 2) ? 2 : 1;
        for (int k = 0; k < d.resampled; ++k) {
            d.channel[k].resampler = resample_open(1, d.factor, d.factor);
            if (!d.channel[k].resampler) {
                d.CloseResamplers();
                return false;
            }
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

int CPcmConverter::Process(const void* inLeft, const void* inRight, int frames, void* outLeft,
                           void* outRight, int* produced) {
    Impl& d = *m_impl;
    if (produced) *produced = 0;
    if (!d.prepared || d.flushed || !produced || frames < 0 || !inLeft || !outLeft ||
        (inChannels == 2 && !inRight) || (outChannels == 2 && !outRight))
        return 0;
    if (frames == 0) return 1;

    if (d.resampled == 0) {
        auto run = [&](auto in, auto out) {
            using In = std::remove_const_t<std::remove_pointer_t<decltype(in)>>;
            using Out = std::remove_pointer_t<decltype(out)>;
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
        *produced = frames;
        return 1;
    }

    if (d.in.size() < static_cast<size_t>(frames)) d.in.resize(frames);
    const int capacity = OutputCapacity(frames);
    // Stereo to mono is mixed before resampling, so one resampler does the work.
    const bool mixFirst = inChannels == 2 && outChannels == 1;
    for (int k = 0; k < d.resampled; ++k) {
        const void* src = k == 0 ? inLeft : inRight;
        const void* second = mixFirst ? inRight : nullptr;
        if (inWidth == 16)
            FillFloat(static_cast<const int16_t*>(src), static_cast<const int16_t*>(second), frames,
                      d.in.data());
        else
            FillFloat(static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(second), frames,
                      d.in.data());
        d.Reserve(d.channel[k], capacity);
        if (!d.Run(d.channel[k], d.in.data(), frames, 0)) return 0;
    }
    *produced = outWidth == 16 ? d.Deliver(static_cast<int16_t*>(outLeft),
                                           static_cast<int16_t*>(outRight), outChannels, capacity)
                               : d.Deliver(static_cast<uint8_t*>(outLeft),
                                           static_cast<uint8_t*>(outRight), outChannels, capacity);
    return 1;
}

int CPcmConverter::Flush(void* outLeft, void* outRight, int capacityFrames) {
    Impl& d = *m_impl;
    if (!d.prepared || d.resampled == 0 || capacityFrames <= 0 || !outLeft ||
        (outChannels == 2 && !outRight))
        return 0;
    if (!d.flushed) {
        // The filter's look-ahead still holds the last input; the last flag pads it with
        // silence and lets it out, once.
        d.flushed = true;
        float none = 0;
        for (int k = 0; k < d.resampled; ++k)
            if (!d.Run(d.channel[k], &none, 0, 1)) return 0;
    }
    return outWidth == 16 ? d.Deliver(static_cast<int16_t*>(outLeft),
                                      static_cast<int16_t*>(outRight), outChannels, capacityFrames)
                          : d.Deliver(static_cast<uint8_t*>(outLeft),
                                      static_cast<uint8_t*>(outRight), outChannels, capacityFrames);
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

}  // namespace

void Amplify16(int16_t* left, int16_t* right, int frames, int channels, float factor) {
    // A factor of one changes nothing, not even -32768.
    if (factor == 1.0f) return;
    auto amplify = [&](int16_t* p) {
        if (!p) return;
        for (int i = 0; i < frames; ++i)
            p[i] = static_cast<int16_t>(Scaled(p[i], factor, -32767, 32767));
    };
    amplify(left);
    if (channels == 2) amplify(right);
}

void Amplify8(uint8_t* left, uint8_t* right, int frames, int channels, float factor) {
    if (factor == 1.0f) return;
    auto amplify = [&](uint8_t* p) {
        if (!p) return;
        for (int i = 0; i < frames; ++i)
            p[i] = static_cast<uint8_t>(Scaled(p[i] - 128, factor, -128, 127) + 128);
    };
    amplify(left);
    if (channels == 2) amplify(right);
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
