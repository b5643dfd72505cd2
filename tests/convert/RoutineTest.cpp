// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>

#include "base/PathUtils.h"
#include "convert/routines/ConversionRoutine.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::RecordingProgress;
using test::TempDir;

// Delivers `frames` frames of a known pattern in chunks of `chunk`, reporting a length in bytes
// (or a chosen one) so that progress can be followed.
class PatternSource : public CAudioSource {
public:
    // Shape describes the stream the next opened source will produce, and Open copies it, so a
    // test sets PatternSource::next before each run and a source already opened keeps its own
    // copy.
    struct Shape {
        int rate = 44100, channels = 2, width = 16, frames = 10000, chunk = 1152;
        int64_t reportedLength = -1;  // -1: the real byte count
    };
    // This one instance is shared by every PatternSource, so each test first resets it with `= {}`
    // and no earlier test's settings carry over.
    static Shape next;
    // Counts only the ReadChunk calls that delivered frames, because the final call that returns 0
    // leaves before the increment.
    int reads = 0;

    void Close() override {}
    int Open(const std::string&, int) override {
        m_shape = next;
        m_sampleRate = m_shape.rate;
        m_channels = m_outputChannels = m_shape.channels;
        m_bitsPerSample = m_shape.width;
        // The true byte count of the whole stream. With the defaults, 10000 frames × 2 channels ×
        // 16 bits / 8 gives 40000 bytes.
        const uint64_t bytes = uint64_t(m_shape.frames) * m_shape.channels * m_shape.width / 8;
        // A negative reportedLength keeps the true count. Any other value replaces it, so 0 gives
        // a source that claims no length at all.
        m_length = m_shape.reportedLength < 0 ? bytes : uint64_t(m_shape.reportedLength);
        return 1;
    }
    // Channel 0 is a ramp from -15000 to 14999 and channel 1 runs from 0 down to -8999. For
    // example, i = 777 gives (10101 % 30000) - 15000 = -4899 on the left and -777 on the right.
    static int16_t Sample(int c, int i) {
        return int16_t(c == 0 ? (i * 13) % 30000 - 15000 : -(i % 9000));
    }
    int ReadChunk(PcmBlock& block) override {
        // Both plane pointers are taken even for mono input, but the channel loop below writes the
        // second plane only when there are two channels.
        void* left = block.planes[0];
        void* right = block.planes[1];
        // The last chunk is clipped to the frames left. With 10000 frames and chunk 1152 (assuming
        // kChunkFrames is not smaller), that gives eight full chunks and a ninth of 784.
        int n = std::min({m_shape.chunk, m_shape.frames - m_done, kChunkFrames});
        // Returning 0 once every frame is delivered marks the end of the input.
        if (n <= 0) return 0;
        for (int k = 0; k < n; ++k) {
            for (int c = 0; c < m_shape.channels; ++c) {
                void* buf = c == 0 ? left : right;
                int16_t s = Sample(c, m_done + k);
                // In 8-bit mode each sample becomes unsigned offset-binary: its high byte plus
                // 128. For example, 11000 >> 8 = 42, and 42 + 128 = 170.
                if (m_shape.width == 16)
                    static_cast<int16_t*>(buf)[k] = s;
                else
                    static_cast<uint8_t*>(buf)[k] = uint8_t((s >> 8) + 128);
            }
        }
        m_done += n;
        // Position is kept in bytes, the same unit as m_length, so progress can be read as
        // position over length.
        m_position = uint64_t(m_done) * m_shape.channels * m_shape.width / 8;
        ++reads;
        return n;
    }

private:
    Shape m_shape;
    int m_done = 0;
};
PatternSource::Shape PatternSource::next;

// Only the bass maker is filled in, so the routine obtains its PatternSource through it.
SourceMakers PatternMakers() {
    SourceMakers m;
    m.bass = [] { return std::make_unique<PatternSource>(); };
    return m;
}

// A routine that collects what the skeleton hands to its writer.
class CollectingRoutine : public CConversionRoutine {
public:
    // The target format that SetUp hands back. Each test sets it to choose channels, width,
    // conditioning and gain.
    TargetFormat format;
    std::vector<int16_t> left, right;
    std::vector<int> chunkFrames;
    // The zero-based index of the chunk at which WriteChunk reports failure. The value -1 never
    // matches.
    int failAtChunk = -1;

protected:
    int RenderRate(const Settings&) const override { return 44100; }
    bool SetUp(const RoutineContext& ctx, CAudioSource&, TargetFormat& target) override {
        target = format;
        // The placeholder written to the target lets the cancel and failure tests check that the
        // routine deletes a target it has started.
        test::WriteFile(ctx.targetPath, "started");
        return true;
    }
    bool WriteChunk(const PcmBlock& block) override {
        // chunkFrames.size() counts the chunks already accepted. So failAtChunk = 1 accepts the
        // first chunk and fails the second.
        if (int(chunkFrames.size()) == failAtChunk) return false;
        const int frames = block.frames;
        chunkFrames.push_back(frames);
        auto* a = block.Plane<const int16_t>(0);
        left.insert(left.end(), a, a + frames);
        // Right samples are collected only from stereo blocks, which is why mono runs leave
        // `right` empty.
        if (block.Channels() == 2)
            right.insert(right.end(), block.Plane<const int16_t>(1),
                         block.Plane<const int16_t>(1) + frames);
        return true;
    }
    bool Finish() override { return true; }
};

struct RoutineRun {
    TempDir dir;
    Settings settings;
    RecordingProgress progress;
    SourceMakers makers = PatternMakers();
    // Type code 2000 is the default. LengthZeroAndStopAtLength passes 3000 and 3050 to get the
    // stop-at-length behaviour. The output goes to out.tmp inside the run's own temp dir.
    int Run(CConversionRoutine& r, int typeCode = 2000) {
        RoutineContext ctx{typeCode, dir / "in.wav", dir / "out.tmp", progress, settings,
                           1,        makers};
        return r.Run(ctx);
    }
    // Returns the progress calls that start with prefix: rfind with a start position of 0 only
    // matches at the front.
    std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& c : progress.calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

TEST(Routine, ProgressByPercentAndByPixel) {
    PatternSource::next = {};
    PatternSource::next.frames = 100000;
    RoutineRun run;
    // A bar of 10 pixels limits bar updates to positions 0 through 10. The test expects at most 11
    // of them and at most 100 percent lines, so repeats of an unchanged value must not be
    // reported.
    run.progress.barWidth = 10;
    CollectingRoutine r;
    r.format = {44100, 2, 16, Conditioning::kNone};
    ASSERT_EQ(run.Run(r), 1);
    auto lines = run.Calls("file ");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "file Converting in.wav...100%");
    EXPECT_LE(lines.size(), 100u);
    auto bars = run.Calls("pos ");
    EXPECT_EQ(bars.front(), "pos 0");
    EXPECT_EQ(bars.back(), "pos 10");
    EXPECT_LE(bars.size(), 11u);
    EXPECT_EQ(r.left.size(), 100000u);
    // With kNone conditioning and a 44100 Hz stereo 16-bit target, samples must reach the writer
    // unchanged.
    EXPECT_EQ(r.left[777], PatternSource::Sample(0, 777));
    EXPECT_EQ(r.right[777], PatternSource::Sample(1, 777));
}

TEST(Routine, LengthZeroAndStopAtLength) {
    PatternSource::next = {};
    PatternSource::next.reportedLength = 0;
    {
        RoutineRun run;
        CollectingRoutine r;
        r.format = {44100, 2, 16, Conditioning::kNone};
        ASSERT_EQ(run.Run(r), 1);
        EXPECT_EQ(run.Calls("file ").front(), "file Converting in.wav...100%");
        // A reported length of zero still gives a 100% line and does not cut the read short: all
        // 10000 frames arrive.
        EXPECT_EQ(r.left.size(), 10000u) << "still read to the end";
    }
    // Synthesised music stops at the first chunk at or past its length estimate.
    PatternSource::next.reportedLength = 4 * 1152 * 2;  // two chunks' worth of bytes
    for (int code : {3000, 3050}) {
        RoutineRun run;
        CollectingRoutine r;
        r.format = {44100, 2, 16, Conditioning::kNone};
        ASSERT_EQ(run.Run(r, code), 1);
        EXPECT_EQ(r.chunkFrames.size(), 2u) << code;
    }
}

TEST(Routine, CancelAndWriteFailureRemoveTheOutput) {
    PatternSource::next = {};
    {
        RoutineRun run;
        int pumps = 0;
        // The counter increments on every cancel check, so the third check is the one that
        // cancels.
        run.progress.cancelWhen = [&] { return ++pumps == 3; };
        CollectingRoutine r;
        r.format = {44100, 2, 16, Conditioning::kNone};
        EXPECT_EQ(run.Run(r), 0);
        EXPECT_EQ(r.chunkFrames.size(), 2u) << "the chunk read before the cancel is not written";
        EXPECT_FALSE(FileExists(run.dir / "out.tmp"));
    }
    {
        RoutineRun run;
        CollectingRoutine r;
        r.format = {44100, 2, 16, Conditioning::kNone};
        // The second chunk fails. Run must then return 0 and delete the out.tmp that SetUp wrote.
        r.failAtChunk = 1;
        EXPECT_EQ(run.Run(r), 0);
        EXPECT_FALSE(FileExists(run.dir / "out.tmp"));
    }
}

TEST(Routine, ChannelPlanAndGain) {
    PatternSource::next = {};
    PatternSource::next.frames = 3000;
    struct Case {
        int monoType;
        std::function<int16_t(int)> expect;
    };
    const Case cases[] = {
        {0,
         [](int i) {
             // For example, at i = 777 the mix is (-4899 + -777) >> 1 = -2838.
             return int16_t((PatternSource::Sample(0, i) + PatternSource::Sample(1, i)) >> 1);
         }},
        {1, [](int i) { return PatternSource::Sample(0, i); }},
        {2, [](int i) { return PatternSource::Sample(1, i); }},
    };
    for (const Case& c : cases) {
        RoutineRun run;
        run.settings.MonoType = c.monoType;
        CollectingRoutine r;
        r.format = {44100, 1, 16, Conditioning::kWhole};
        ASSERT_EQ(run.Run(r), 1);
        ASSERT_EQ(r.left.size(), 3000u);
        EXPECT_TRUE(r.right.empty());
        int bad = 0;
        // Mismatches are counted rather than asserted one by one, which keeps the failure output
        // to a single line per MonoType.
        for (int i = 0; i < 3000; ++i) bad += r.left[i] != c.expect(i);
        EXPECT_EQ(bad, 0) << "MonoType " << c.monoType;
    }
    // 100 % with the switch on changes nothing; 50 % halves toward zero.
    for (float factor : {1.0f, 0.5f}) {
        RoutineRun run;
        CollectingRoutine r;
        // The last two fields turn gain on and give its factor.
        r.format = {44100, 2, 16, Conditioning::kWhole, true, factor};
        ASSERT_EQ(run.Run(r), 1);
        // The expected value comes from float multiplication truncated toward zero. For example,
        // Sample(0,101) = -13687, and -13687 × 0.5 = -6843.5, which becomes -6843.
        EXPECT_EQ(r.left[101], int16_t(PatternSource::Sample(0, 101) * factor));
        EXPECT_EQ(r.right[55], int16_t(PatternSource::Sample(1, 55) * factor));
    }
}

TEST(Routine, EightBitMonoToSixteenBitStereoAtTwiceTheRate) {
    PatternSource::next = {};
    PatternSource::next.rate = 22050;
    PatternSource::next.channels = 1;
    PatternSource::next.width = 8;
    PatternSource::next.frames = 22050;
    RoutineRun run;
    CollectingRoutine r;
    // Doubling the rate, from 22050 to 44100, makes 22050 input frames (one second) come out near
    // 44100 frames.
    r.format = {44100, 2, 16, Conditioning::kWhole};
    ASSERT_EQ(run.Run(r), 1);
    EXPECT_NEAR(double(r.left.size()), 44100.0, 4.0) << "the resampler's tail is kept";
    // A mono source feeding a stereo target must put identical samples on both channels.
    EXPECT_EQ(r.left, r.right);
    // The resampled stream reaches the writer while the input is read (behind by no more than
    // the filter's delay), not in one piece at the end.
    ASSERT_GT(r.chunkFrames.size(), 10u);
    long long given = 0;
    for (size_t k = 0; k < 10; ++k) given += r.chunkFrames[k];
    // Each 1152-frame input chunk should give about 2304 output frames. Ten chunks therefore sum
    // to roughly 23040, and the margin allows for the filter's delay.
    EXPECT_NEAR(static_cast<double>(given), 2.0 * 1152 * 10, 4096);
}

TEST(WavRoutine, WritesARealWavFile) {
    PatternSource::next = {};
    PatternSource::next.frames = 5000;
    RoutineRun run;
    // Fixed parameters with WAVSampleRate 0. The file is then expected at 44100 Hz, the source's
    // rate, in 8-bit mono.
    run.settings.AutoDestWAVEncodingParam = 0;
    run.settings.WAVSampleRate = 0;
    run.settings.WAVChannelNum = 1;
    run.settings.WAVBitsPerSample = 8;
    // MonoType 2 takes the right channel.
    run.settings.MonoType = 2;
    RoutineContext ctx{2000, run.dir / "in.wav", run.dir / "out.wav", run.progress, run.settings,
                       1,    run.makers};
    ASSERT_EQ(ConvertToWav(ctx), 1);
    SF_INFO info{};
    SNDFILE* f = sf_open((run.dir / "out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.frames, 5000);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    std::vector<short> data(5000);
    sf_readf_short(f, data.data(), 5000);
    sf_close(f);
    // 8-bit output of the right channel: libsndfile scales u8 back by 256.
    EXPECT_EQ(data[1234], ((PatternSource::Sample(1, 1234) >> 8)) * 256);

    // A width the writer cannot produce fails cleanly and leaves nothing.
    run.settings.WAVBitsPerSample = 12;
    EXPECT_EQ(ConvertToWav(ctx), 0);
    EXPECT_FALSE(FileExists(run.dir / "out.wav"));
}

}  // namespace
}  // namespace brevimo
