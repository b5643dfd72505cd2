// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "convert/pcm/PcmConverter.h"

namespace brevimo {
namespace {

// Fields are copied straight into the converter's in/out channel, rate and width members by
// Configure. The width is in bits: 8 or 16 in every supported case.
struct Format {
    int channels, rate, width;
};

// Planar samples as ints: 16-bit signed or 8-bit unsigned values; right empty for mono.
struct Planar {
    // Each vector holds one sample per frame, so left.size() is the frame count. Stream and
    // Process treat an empty right as a missing second plane.
    std::vector<int> left, right;
};

// Turns count ints starting at first into the raw bytes of one plane. At 16 bits each value goes
// in as a native-order int16_t; at 8 bits only the low byte is kept, so the values must already be
// 0..255.
std::vector<uint8_t> Pack(const std::vector<int>& v, size_t first, size_t count, int width) {
    // Bytes per plane are frames times bytes per sample, e.g. 1152 frames at 16 bits give 2304
    // bytes.
    std::vector<uint8_t> bytes(count * width / 8);
    for (size_t i = 0; i < count; ++i) {
        if (width == 16) {
            const int16_t s = static_cast<int16_t>(v[first + i]);
            std::memcpy(bytes.data() + 2 * i, &s, 2);
        } else {
            bytes[i] = static_cast<uint8_t>(v[first + i]);
        }
    }
    return bytes;
}

// Appends, not replaces, so Stream can gather every chunk and flush into one vector. 8-bit bytes
// come back as 0..255 and 16-bit samples as signed values.
void Unpack(const std::vector<uint8_t>& bytes, int frames, int width, std::vector<int>& dst) {
    for (int i = 0; i < frames; ++i) {
        if (width == 16) {
            int16_t s;
            std::memcpy(&s, bytes.data() + 2 * i, 2);
            dst.push_back(s);
        } else {
            dst.push_back(bytes[i]);
        }
    }
}

// A width with no integer sample format, such as the 12 in the rejection test, falls back to
// 16-bit so that a block can still be built and handed to a converter that refused it.
PcmFormat BlockFormat(int channels, int rate, int width) {
    return {rate, channels, IntegerFormatOfBits(width).value_or(SampleFormat::kS16)};
}

// The converter's block calls over the test's buffers; a null pointer is a missing plane.
int Process(CPcmConverter& c, const void* l, const void* r, int frames, void* ol, void* orr,
            int* produced) {
    // The input block carries frames frames. The output block starts at zero frames, and Process
    // sets its frame count to what it wrote; that count is read back as *produced.
    const PcmBlock in = WrapPlanes(BlockFormat(c.inChannels, c.inRate, c.inWidth), frames, l, r);
    PcmBlock out = WrapPlanes(BlockFormat(c.outChannels, c.outRate, c.outWidth), 0, ol, orr);
    // Every test treats 1 as accepted and 0 as refused.
    const int rc = c.Process(in, out);
    *produced = out.frames;
    return rc;
}

// capacity caps the frames one call may write. The returned count must match the frame count left
// in the block.
int Flush(CPcmConverter& c, void* ol, void* orr, int capacity) {
    PcmBlock out = WrapPlanes(BlockFormat(c.outChannels, c.outRate, c.outWidth), 0, ol, orr);
    const int n = c.Flush(out, capacity);
    EXPECT_EQ(out.frames, n);
    return n;
}

// The sample format follows from T. With channels at 1, only l is touched, which the Amplify tests
// rely on to see r left unchanged.
template <class T>
void AmplifyPlanes(T* l, T* r, int frames, int channels, float factor) {
    PcmBlock block = WrapPlanes({44100, channels, *FormatOfType<T>()}, frames, l, r);
    Amplify(block, factor);
}

// Prepare's verdict is returned as is. A false result leaves the converter refusing every later
// Process call.
bool Configure(CPcmConverter& c, Format in, Format out) {
    c.inChannels = in.channels;
    c.inRate = in.rate;
    c.inWidth = in.width;
    c.outChannels = out.channels;
    c.outRate = out.rate;
    c.outWidth = out.width;
    return c.Prepare();
}

// Feeds `in` chunk by chunk (sizes taken from `chunks` in turn) into output buffers of exactly
// OutputCapacity frames, so an overrun shows up under the address sanitizer, then drains the
// resampler when `flush` is set. `produced` collects the frames of every Process call.
Planar Stream(CPcmConverter& c, const Planar& in, const std::vector<int>& chunks, bool flush = true,
              std::vector<int>* produced = nullptr) {
    Planar out;
    const size_t total = in.left.size();
    const bool stereoOut = c.outChannels == 2;
    auto take = [&](std::vector<uint8_t>& l, std::vector<uint8_t>& r, int frames) {
        Unpack(l, frames, c.outWidth, out.left);
        if (stereoOut) Unpack(r, frames, c.outWidth, out.right);
    };
    size_t pos = 0;
    // Chunk sizes cycle through chunks by k modulo its size, and the last chunk is cut to what
    // remains, e.g. 2500 frames with {1152} give 1152, 1152, 196.
    for (size_t k = 0; pos < total; ++k) {
        const int frames =
            static_cast<int>(std::min<size_t>(chunks[k % chunks.size()], total - pos));
        const auto l = Pack(in.left, pos, frames, c.inWidth);
        // For mono input, r is only a placeholder copy of l: the call below passes nullptr, so the
        // converter sees one plane.
        const auto r = in.right.empty() ? l : Pack(in.right, pos, frames, c.inWidth);
        // The buffers are exactly OutputCapacity(frames) frames long with no slack, so a write
        // past the promised capacity is an out-of-bounds write.
        const size_t capBytes = static_cast<size_t>(c.OutputCapacity(frames)) * c.outWidth / 8;
        std::vector<uint8_t> ol(capBytes), orr(capBytes);
        // Starting at -1 makes a Process call that never sets the count fail the EXPECT_GE below.
        int n = -1;
        EXPECT_EQ(Process(c, l.data(), in.right.empty() ? nullptr : r.data(), frames, ol.data(),
                          stereoOut ? orr.data() : nullptr, &n),
                  1);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, c.OutputCapacity(frames));
        if (produced) produced->push_back(n);
        take(ol, orr, n);
        pos += frames;
    }
    if (flush) {
        // Draining uses a buffer sized for a 1152-frame chunk and repeats until Flush returns 0.
        const int cap = c.OutputCapacity(1152);
        std::vector<uint8_t> ol(cap * c.outWidth / 8), orr(ol.size());
        for (int n; (n = Flush(c, ol.data(), stereoOut ? orr.data() : nullptr, cap)) > 0;) {
            EXPECT_LE(n, cap);
            take(ol, orr, n);
        }
    }
    return out;
}

// 16-bit samples are centred on 0 and clamped to -32768..32767. 8-bit samples are centred on 128
// and clamped to 0..255. An amplitude above full scale, such as 40000, therefore gives a clipped
// wave.
std::vector<int> Sine(size_t frames, double hz, int rate, double amplitude, int width) {
    std::vector<int> v(frames);
    const double lo = width == 16 ? -32768 : 0, hi = width == 16 ? 32767 : 255;
    const double centre = width == 16 ? 0 : 128;
    for (size_t i = 0; i < frames; ++i) {
        const double x =
            centre + amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate);
        v[i] = static_cast<int>(std::clamp(std::round(x), lo, hi));
    }
    return v;
}

// Every input is shorter than one 1152-frame chunk, so each case is a single Process call. The
// worked values follow from the expected tables: 8-bit 0 becomes (0-128)*256 = -32768 and 255
// becomes 127*256 = 32512. 16-bit -1 becomes (-1>>8)+128 = 127, and 1000 mixed with -3001 gives
// -2001>>1 = -1001.
TEST(PcmConverterTest, EqualRateConvertsWidthThenChannels) {
    struct Case {
        Format in, out;
        Planar input, expected;
    };
    const Case cases[] = {
        // Mixing in 32-bit ints, shifted (so -3 and 0 give -2).
        {{2, 44100, 16},
         {1, 44100, 16},
         {{1000, -3, 32767, -32768}, {-3001, 0, 32767, -32768}},
         {{-1001, -2, 32767, -32768}, {}}},
        {{1, 44100, 8}, {1, 44100, 16}, {{0, 128, 255, 1}, {}}, {{-32768, 0, 32512, -32512}, {}}},
        {{1, 44100, 16},
         {1, 44100, 8},
         {{-32768, -1, 32767, 255, 256}, {}},
         {{0, 127, 255, 128, 129}, {}}},
        {{2, 22050, 8},
         {1, 22050, 8},
         {{0, 255, 3, 200}, {1, 255, 0, 100}},
         {{0, 255, 1, 150}, {}}},
        {{1, 8000, 16}, {2, 8000, 16}, {{5, -7, 32767}, {}}, {{5, -7, 32767}, {5, -7, 32767}}},
        {{2, 8000, 8}, {2, 8000, 16}, {{0, 255}, {128, 1}}, {{-32768, 32512}, {0, -32512}}},
        // Width first, then the mix in the output width.
        {{2, 8000, 16}, {1, 8000, 8}, {{-32768, 256}, {32767, -256}}, {{127, 128}, {}}},
        {{1, 8000, 8}, {2, 8000, 16}, {{0, 128}, {}}, {{-32768, 0}, {-32768, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in.channels << "ch " << c.in.width << "bit -> "
                                          << c.out.channels << "ch " << c.out.width << "bit");
        CPcmConverter conv;
        ASSERT_TRUE(Configure(conv, c.in, c.out));
        std::vector<int> produced;
        const Planar out = Stream(conv, c.input, {1152}, true, &produced);
        // At equal rates nothing is held back, so the one call yields exactly the input's frame
        // count.
        EXPECT_EQ(produced, std::vector<int>{static_cast<int>(c.input.left.size())});
        EXPECT_EQ(out.left, c.expected.left);
        EXPECT_EQ(out.right, c.expected.right);
    }
}

TEST(PcmConverterTest, PrepareRejectsFormatsItCannotConvert) {
    const Format good{2, 44100, 16};
    // These formats are rejected: channels of 0 or 33, a rate of 0 or -1, and a width of 12.
    const Format bad[] = {{0, 44100, 16}, {33, 44100, 16}, {2, 0, 16}, {2, -1, 16}, {2, 44100, 12}};
    for (const Format& f : bad) {
        CPcmConverter a, b;
        EXPECT_FALSE(Configure(a, f, good));
        EXPECT_FALSE(Configure(b, good, f));
        int16_t in[4] = {}, out[16] = {};
        int n = -1;
        // After a failed Prepare, Process refuses even well-formed buffers and reports zero frames
        // produced.
        EXPECT_EQ(Process(a, in, in, 2, out, out + 8, &n), 0);
        EXPECT_EQ(n, 0);
    }
    // A converter the caller never prepared converts nothing either.
    CPcmConverter unprepared;
    int16_t in[2] = {}, out[4] = {};
    int n = -1;
    EXPECT_EQ(Process(unprepared, in, nullptr, 2, out, nullptr, &n), 0);
}

// These calls are refused: a stereo input with no right plane, a stereo output with no right
// plane, a negative frame count, and a Flush with no right plane.
TEST(PcmConverterTest, NullBuffersTheFormatNeedsAreRefused) {
    CPcmConverter conv;
    ASSERT_TRUE(Configure(conv, {2, 44100, 16}, {2, 48000, 16}));
    int16_t in[8] = {}, out[32] = {};
    int n = -1;
    EXPECT_EQ(Process(conv, in, nullptr, 8, out, out + 16, &n), 0);
    EXPECT_EQ(Process(conv, in, in, 8, out, nullptr, &n), 0);
    EXPECT_EQ(Process(conv, in, in, -1, out, out + 16, &n), 0);
    EXPECT_EQ(Flush(conv, out, nullptr, 16), 0);
}

TEST(PcmConverterTest, MonoToStereoResampleGivesTwoEqualChannelsAtTwiceTheFrames) {
    struct Case {
        Format in, out;
    };
    const Case cases[] = {
        {{1, 8000, 16}, {2, 16000, 16}},
        {{1, 22050, 8}, {2, 44100, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in.rate << " " << c.in.width << "bit");
        CPcmConverter conv;
        ASSERT_TRUE(Configure(conv, c.in, c.out));
        Planar in{Sine(20 * 1152, 440, c.in.rate, c.in.width == 16 ? 20000 : 100, c.in.width), {}};
        std::vector<int> produced;
        const Planar out = Stream(conv, in, {1152}, true, &produced);
        EXPECT_EQ(out.left, out.right);
        // The resampler works in blocks, so the output comes in steps, but it keeps flowing:
        // after each chunk at most a bounded delay is held back, never a growing backlog.
        long long taken = 0, given = 0;
        for (size_t k = 0; k < produced.size(); ++k) {
            taken += 1152;
            given += produced[k];
            // The upper bound is twice the input so far, and the lower bound trails it by at most
            // 4096 frames. After the first chunk, for example, anything from 0 to 2304 passes,
            // since 2304-4096 is negative.
            EXPECT_LE(given, 2 * taken) << k;
            EXPECT_GE(given, 2 * taken - 4096) << k;
        }
        // After the flush, the total is within 3 frames of double the 23040 input frames.
        EXPECT_NEAR(static_cast<double>(out.left.size()), 2.0 * static_cast<double>(in.left.size()),
                    3);
    }
}

// The filter overshoots on a full-scale signal; the conversion back must clip, not
// wrap around. The output must also follow the input closely (no delay, nothing lost).
TEST(PcmConverterTest, ResampledFullScaleSignalIsClippedAndFollowsTheInput) {
    struct Case {
        Format in, out;
        double amplitude;  // above full scale: the input is clipped, a hard case for the filter
        int tolerance;
        int lo, hi;
    };
    const Case cases[] = {
        {{1, 8000, 16}, {1, 22050, 16}, 40000, 600, -32767, 32767},
        {{2, 44100, 16}, {1, 32000, 16}, 40000, 100, -32767, 32767},
        {{1, 11025, 8}, {1, 16000, 8}, 160, 4, 1, 255},
        {{1, 48000, 16}, {2, 44100, 8}, 40000, 2, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.in.rate << "->" << c.out.rate << " " << c.out.width << "bit");
        CPcmConverter conv;
        ASSERT_TRUE(Configure(conv, c.in, c.out));
        const double hz = 150;
        // Half a second of input at the input rate.
        const size_t frames = c.in.rate / 2;
        Planar in{Sine(frames, hz, c.in.rate, c.amplitude, c.in.width), {}};
        if (c.in.channels == 2) in.right = in.left;
        const Planar out = Stream(conv, in, {1152});
        ASSERT_NEAR(static_cast<double>(out.left.size()),
                    static_cast<double>(frames) * c.out.rate / c.in.rate, 3);
        // The ideal output: the clipped input signal at the output's sample times, in its width.
        const double inScale = c.in.width == 16 ? 32768 : 128;
        const double outScale = c.out.width == 16 ? 32767 : 127;
        const double outCentre = c.out.width == 16 ? 0 : 128;
        const double amp = c.amplitude / inScale;
        int hitLo = 0, hitHi = 0;
        for (size_t i = 0; i < out.left.size(); ++i) {
            const int v = out.left[i];
            // The output stays within outCentre ± outScale. That is -32767..32767 at 16 bits and
            // 1..255 at 8 bits, so -32768 and 0 never appear.
            ASSERT_GE(v, c.lo) << i;
            ASSERT_LE(v, c.hi) << i;
            hitLo += v == c.lo;
            hitHi += v == c.hi;
            // Skip the edges, where the filter sees the silence around the stream.
            if (i < 100 || i + 100 > out.left.size()) continue;
            const double t = double(i) / c.out.rate;
            const double ideal =
                outCentre + outScale * std::clamp(amp * std::sin(2 * M_PI * hz * t), -1.0, 1.0);
            ASSERT_NEAR(v, ideal, c.tolerance) << i;
        }
        // The overshoot reached the clipping point (an 8-bit input peaks only at -1.0).
        EXPECT_GT(hitLo, 0);
        if (c.in.width == 16) {
            EXPECT_GT(hitHi, 0);
        }
        if (c.out.channels == 2) {
            EXPECT_EQ(out.left, out.right);
        }
    }
}

// The last chunk's filter delay is let out by Flush, so the output lasts as long as the input.
TEST(PcmConverterTest, FlushKeepsTheTail) {
    struct Case {
        int inRate, outRate;
    };
    const Case cases[] = {{22050, 44100}, {44100, 48000}, {48000, 8000}, {8000, 48000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.inRate << "->" << c.outRate);
        CPcmConverter conv;
        ASSERT_TRUE(Configure(conv, {1, c.inRate, 16}, {1, c.outRate, 16}));
        Planar in{Sine(c.inRate, 1000, c.inRate, 10000, 16), {}};
        const size_t withoutFlush = Stream(conv, in, {1152}, false).left.size();
        int16_t out[16 * 1152];
        size_t tail = 0;
        // Flush is drained in 64-frame slices to show that it resumes across calls with a small
        // capacity.
        for (int n; (n = Flush(conv, out, nullptr, 64)) > 0;) {
            EXPECT_LE(n, 64);
            tail += n;
        }
        EXPECT_GT(tail, 0u);
        // The tolerance uses integer division: 8000 to 48000 allows 6+3 = 9 frames, while 48000 to
        // 8000 allows 0+3 = 3.
        EXPECT_NEAR(static_cast<double>(withoutFlush + tail), c.outRate, c.outRate / c.inRate + 3);
        // Drained: nothing more, and the stream takes no further input.
        EXPECT_EQ(Flush(conv, out, nullptr, 64), 0);
        int16_t one = 0;
        int n = -1;
        // After the drain, even a one-frame input is refused.
        EXPECT_EQ(Process(conv, &one, nullptr, 1, out, nullptr, &n), 0);
    }
    CPcmConverter equal;
    ASSERT_TRUE(Configure(equal, {2, 44100, 16}, {1, 44100, 16}));
    int16_t out[8];
    // At equal rates nothing is held back, so Flush has nothing to give.
    EXPECT_EQ(Flush(equal, out, nullptr, 8), 0);
}

// The resamplers keep their state between chunks: however the stream is cut, the output is the
// same, and no call writes more than OutputCapacity frames.
TEST(PcmConverterTest, ChunkSizesDoNotChangeTheResampledStream) {
    struct Case {
        Format in, out;
    };
    const Case cases[] = {
        {{2, 22050, 16}, {2, 44100, 16}}, {{2, 44100, 16}, {2, 48000, 16}},
        {{2, 48000, 16}, {1, 44100, 16}}, {{1, 48000, 8}, {1, 8000, 16}},
        {{2, 8000, 16}, {2, 15999, 8}},   {{1, 44100, 16}, {2, 44099, 16}},
    };
    // The sizes include single frames and the sizes either side of 1152, so the cuts land at many
    // different points in the resampler's work.
    const std::vector<int> irregular = {1, 7, 1152, 500, 3, 1151, 64, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in.channels << "ch " << c.in.rate << " -> "
                                          << c.out.channels << "ch " << c.out.rate);
        const size_t frames = 20000;
        const double amp = c.in.width == 16 ? 25000 : 120;
        Planar in{Sine(frames, 440, c.in.rate, amp, c.in.width), {}};
        // A different frequency on the right makes a swap or mix of the channels visible in the
        // comparison below.
        if (c.in.channels == 2) in.right = Sine(frames, 97, c.in.rate, amp, c.in.width);
        // Two converters with the same settings: one gets regular chunks, the other irregular
        // ones, and their outputs must match sample for sample.
        CPcmConverter a, b;
        ASSERT_TRUE(Configure(a, c.in, c.out));
        ASSERT_TRUE(Configure(b, c.in, c.out));
        const Planar whole = Stream(a, in, {1152});
        const Planar cut = Stream(b, in, irregular);
        EXPECT_NEAR(static_cast<double>(whole.left.size()),
                    static_cast<double>(frames) * c.out.rate / c.in.rate, 3);
        EXPECT_EQ(whole.left, cut.left);
        EXPECT_EQ(whole.right, cut.right);
        // Two different input channels stay two different output channels.
        if (c.in.channels == 2 && c.out.channels == 2) {
            EXPECT_NE(whole.left, whole.right);
        }
    }
}

TEST(PcmConverterTest, OutputCapacity) {
    CPcmConverter conv;
    ASSERT_TRUE(Configure(conv, {1, 22050, 16}, {2, 48000, 16}));
    // For 22050 to 48000, a ratio of about 2.18, the room promised is three times the input
    // frames.
    EXPECT_EQ(conv.OutputCapacity(1152), 3 * 1152);
    ASSERT_TRUE(Configure(conv, {1, 48000, 16}, {2, 44100, 16}));
    // For 48000 to 44100, a ratio below 1, the room promised equals the input frames.
    EXPECT_EQ(conv.OutputCapacity(1152), 1152);
}

// The cases pin the rounding and clipping. 0.5 × 3 = 1.5 gives 1 and 0.5 × -3 gives -1, so
// truncation is toward zero. Clipping is symmetric at ±32767, so -32768 only survives a factor of
// exactly 1.
TEST(PcmConverterTest, Amplify16ClipsAndTruncates) {
    struct Case {
        float factor;
        int16_t in, out;
    };
    const Case cases[] = {
        {2.0f, 20000, 32767},
        {2.0f, -20000, -32767},
        {0.5f, 3, 1},
        {0.5f, -3, -1},
        {1.0f, -32768, -32768},
        {1.0f, 12345, 12345},
        {1000.0f, -32768, -32767},
        {1.5f, -32768, -32767},
        {0.0f, 32767, 0},
        {-1.0f, -32768, 32767},
        {1.1f, 1000, 1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.factor << " x " << c.in);
        // Two frames, one channel: both left samples change and r is left alone.
        int16_t l[2] = {c.in, c.in}, r[2] = {c.in, c.in};
        AmplifyPlanes(l, r, 2, 1, c.factor);
        EXPECT_EQ(l[0], c.out);
        EXPECT_EQ(l[1], c.out);
        EXPECT_EQ(r[0], c.in);  // one channel: right untouched
        // Now one frame with two channels: r[0] is scaled and r[1] is not. l is scaled a second
        // time, but it is not checked.
        AmplifyPlanes(l, r, 1, 2, c.factor);
        EXPECT_EQ(r[0], c.out);
        EXPECT_EQ(r[1], c.in);  // beyond the frame count
    }
}

// Scaling works on the distance from 128, truncates toward 128, and clips to 0..255. For example,
// 131 at 0.5 gives 128+1 = 129, 130 at 3 gives 128+6 = 134, and 1 at 1e9 goes down to 0.
TEST(PcmConverterTest, Amplify8ClipsAndTruncatesAroundSilence) {
    struct Case {
        float factor;
        uint8_t in, out;
    };
    const Case cases[] = {
        {2.0f, 255, 255}, {2.0f, 0, 0},   {2.0f, 200, 255}, {0.5f, 131, 129}, {0.5f, 125, 127},
        {1.0f, 0, 0},     {1.0f, 77, 77}, {3.0f, 130, 134}, {0.0f, 255, 128}, {1e9f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.factor << " x " << int(c.in));
        uint8_t l[1] = {c.in}, r[1] = {c.in};
        AmplifyPlanes(l, r, 1, 1, c.factor);
        EXPECT_EQ(l[0], c.out);
        EXPECT_EQ(r[0], c.in);
        AmplifyPlanes(l, r, 1, 2, c.factor);
        EXPECT_EQ(r[0], c.out);
    }
}

// MonoType only matters for a mono target from stereo. 0 mixes, so the converter takes both
// channels; 1 and 2 select channel 0 or 1, which makes the converter needless unless the rate or
// width changes too. A mono source going to stereo, or any width change, still needs it.
TEST(PcmConverterTest, ChannelPlan) {
    struct Case {
        int srcCh, srcRate, srcWidth, dstCh, dstRate, dstWidth, monoType;
        bool select;
        int selected, converterInput;
        bool needed;
    };
    const Case cases[] = {
        // Stereo to mono: mixing needs the converter; a chosen channel goes on as it is.
        {2, 44100, 16, 1, 44100, 16, 0, false, 0, 2, true},
        {2, 44100, 16, 1, 44100, 16, 1, true, 0, 1, false},
        {2, 44100, 16, 1, 44100, 16, 2, true, 1, 1, false},
        {2, 44100, 16, 1, 22050, 16, 2, true, 1, 1, true},
        {2, 44100, 16, 1, 44100, 8, 1, true, 0, 1, true},
        // A stereo target keeps both channels whatever MonoType says.
        {2, 44100, 16, 2, 44100, 16, 0, false, 0, 2, false},
        {2, 44100, 16, 2, 44100, 16, 1, false, 0, 2, false},
        {2, 44100, 16, 2, 44100, 16, 2, false, 0, 2, false},
        {2, 44100, 16, 2, 48000, 16, 2, false, 0, 2, true},
        {1, 44100, 16, 2, 44100, 16, 2, false, 0, 1, true},
        {1, 44100, 16, 1, 44100, 16, 1, false, 0, 1, false},
        {1, 44100, 8, 1, 44100, 16, 0, false, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.srcCh << "ch " << c.srcRate << " " << c.srcWidth << "bit -> " << c.dstCh
                     << "ch " << c.dstRate << " " << c.dstWidth << "bit, MonoType " << c.monoType);
        const ChannelPlan p = MakeChannelPlan(c.srcCh, c.srcRate, c.srcWidth, c.dstCh, c.dstRate,
                                              c.dstWidth, c.monoType);
        EXPECT_EQ(p.selectChannel, c.select);
        EXPECT_EQ(p.selectedChannel, c.selected);
        EXPECT_EQ(p.converterInputChannels, c.converterInput);
        EXPECT_EQ(p.converterNeeded, c.needed);
    }
}

}  // namespace
}  // namespace brevimo
