// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AMR output end to end on a scripted source: band, mode and DTX picked from the settings of the
// chosen format as the frame headers show them, the frame count of the stream handed over, the
// audio as FFmpeg decodes it, and failures that leave no file.
#include <gtest/gtest.h>

#include <cmath>

#include "base/PathUtils.h"
#include "convert/routines/ConversionRoutine.h"
#include "support/TestSupport.h"
#include "writers/AmrDecode.h"

namespace brevimo {
namespace {

using test::TempDir;

// Serves speech-like mono 16-bit samples: `voiced` samples of speech, then silence.
class SpeechSource : public CAudioSource {
public:
    struct Script {
        int rate = 8000, frames = 8000, voiced = 8000;
    };
    // Open copies this shared script, so each test sets it before Convert, since the routine
    // builds its own SpeechSource through the makers.
    static Script next;
    static int renderRate;

    void Close() override {}
    // Ignores the path and always succeeds. It keeps the requested rate in renderRate but serves
    // samples at the script's own rate, padded with zeros or cut to `frames` samples.
    int Open(const std::string&, int rate) override {
        renderRate = rate;
        m_script = next;
        m_samples = test::SpeechLike(m_script.rate, m_script.voiced, 140);
        m_samples.resize(size_t(m_script.frames), 0);
        m_sampleRate = m_script.rate;
        m_channels = m_outputChannels = 1;
        m_bitsPerSample = 16;
        m_length = uint64_t(m_script.frames);
        return 1;
    }
    int ReadChunk(PcmBlock& block) override {
        // Serves at most kChunkFrames samples per call and returns 0 once all `frames` samples are
        // out, which ends the routine's read loop.
        const int n = std::min(kChunkFrames, m_script.frames - m_done);
        if (n <= 0) return 0;
        std::copy_n(m_samples.data() + m_done, n, block.Plane<int16_t>(0));
        m_done += n;
        m_position = uint64_t(m_done);
        return n;
    }
    // Rebuilds the same samples Open serves, from the same `next`, so decoded audio can be
    // compared with the input; it matches only while `next` is unchanged.
    static std::vector<int16_t> Samples() {
        auto s = test::SpeechLike(next.rate, next.voiced, 140);
        s.resize(size_t(next.frames), 0);
        return s;
    }

private:
    Script m_script;
    std::vector<int16_t> m_samples;
    int m_done = 0;
};
SpeechSource::Script SpeechSource::next;
int SpeechSource::renderRate = 0;

struct AmrRun {
    TempDir dir;
    Settings settings;
    test::RecordingProgress progress;
    SourceMakers makers;
    std::string target;

    explicit AmrRun(int format) {
        // Every source the routine asks for is the scripted speech instead of a decoder.
        makers.bass = [] { return std::make_unique<SpeechSource>(); };
        settings.OutputFormat = format;
        target = dir / (format == kFormatAwb ? "out.awb" : "out.amr");
    }
    int Convert() {
        // Open ignores the source path, so in.wav need not exist.
        RoutineContext ctx{kInputWav, dir / "in.wav", target, progress, settings, 1, makers};
        return ConvertToAmr(ctx);
    }
};

TEST(AmrRoutine, BandModeAndDtxFollowTheChosenFormatsSettings) {
    const struct {
        const char* what;
        int format, amrType, amrMode, amrWbMode, amrDtx, awbMode, awbDtx;
        bool wide;
        int type;
        bool dtx;
    } cases[] = {
        {"AMR narrow-band", kFormatAmr, 0, 7, 1, 0, 5, 1, false, 7, false},
        {"AMR narrow-band with DTX", kFormatAmr, 0, 0, 1, 1, 5, 0, false, 0, true},
        {"AMR wide-band in a .amr file", kFormatAmr, 1, 7, 1, 1, 5, 0, true, 1, true},
        {"AMR wide-band, any non-zero type", kFormatAmr, 2, 7, 8, 0, 5, 1, true, 8, false},
        {"AWB ignores AMRType and the AMR settings", kFormatAwb, 0, 7, 1, 1, 5, 0, true, 5, false},
        {"AWB with DTX", kFormatAwb, 1, 7, 1, 0, 0, 1, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // AMR frames hold 20 ms, so 160 samples at 8 kHz and 320 at 16 kHz.
        const int rate = c.wide ? 16000 : 8000;
        // One and a half seconds of speech, one of silence, and a partial last frame.
        SpeechSource::next = {rate, rate * 5 / 2 + 77, rate * 3 / 2};
        // A fresh run per case gives each its own temporary folder and default settings.
        AmrRun run(c.format);
        Settings& s = run.settings;
        s.AMRType = c.amrType;
        s.AMRMode = c.amrMode;
        s.AMRWBMode = c.amrWbMode;
        s.AMRDTX = c.amrDtx;
        s.AWBMode = c.awbMode;
        s.AWBDTX = c.awbDtx;
        ASSERT_EQ(run.Convert(), 1);
        EXPECT_EQ(SpeechSource::renderRate, rate);

        const test::AmrFrames f = test::ParseAmr(run.target);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.wide, c.wide);
        const int length = c.wide ? 320 : 160;
        // The partial frame is padded to a whole one. Narrow band: 20077 samples make 125 full
        // frames of 160 plus 77 left over, so 126 frames. Wide band: 40077 over 320 also gives
        // 126.
        EXPECT_EQ(f.types.size(), size_t((SpeechSource::next.frames + length - 1) / length));
        // The first frame's type is the mode taken from the format's settings, for example AWBMode
        // 5 for AWB whatever AMRType and AMRWBMode say.
        EXPECT_EQ(f.types.front(), c.type);
        // Types 8 (narrow) and 9 (wide) are comfort-noise descriptor frames and 15 carries no
        // data; the second of silence gives DTX the chance to emit them.
        const auto silent = std::count(f.types.begin(), f.types.end(), c.wide ? 9 : 8) +
                            std::count(f.types.begin(), f.types.end(), 15);
        EXPECT_EQ(silent > 0, c.dtx);

        // FFmpeg, a decoder of its own, unless DTX frames need the comfort noise only the
        // opencore decoders make.
        const test::AmrAudio a =
            c.dtx ? test::DecodeAmrFrames(run.target) : test::DecodeAmrWithFFmpeg(run.target);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.badFrames, 0);
        EXPECT_EQ(a.rate, rate);
        EXPECT_EQ(a.channels, 1);
        // The decoder outputs whole frames, so the count includes the padding, for example 126 ×
        // 160 = 20160 narrow-band samples.
        EXPECT_EQ(a.samples.size(), f.types.size() * size_t(length));
        EXPECT_GT(test::BestCorrelation(SpeechSource::Samples(), a.samples), c.wide ? 0.75 : 0.65);
    }
}

// Gives 0 for an empty vector instead of dividing by zero.
double Rms(const std::vector<int16_t>& v) {
    double sum = 0;
    for (int16_t s : v) sum += double(s) * s;
    return v.empty() ? 0 : std::sqrt(sum / double(v.size()));
}

TEST(AmrRoutine, AmplificationScalesTheSpeech) {
    double level[2] = {};
    for (int on : {0, 1}) {
        SpeechSource::next = {8000, 16000, 16000};
        AmrRun run(kFormatAmr);
        run.settings.AMRMode = 7;
        run.settings.AmplifyAMR = on;
        run.settings.AmplifyAMRCoef = 50;
        ASSERT_EQ(run.Convert(), 1);
        level[on] = Rms(test::DecodeAmrWithFFmpeg(run.target).samples);
    }
    // With the coefficient at 50 the amplified run should be about half as loud as the plain one.
    EXPECT_NEAR(level[1] / level[0], 0.5, 0.1);
}

TEST(AmrRoutine, FailuresLeaveNothingBehind) {
    const struct {
        const char* what;
        int format, amrMode, awbMode;
        bool cancel, missingFolder;
    } cases[] = {
        {"narrow-band mode 8", kFormatAmr, 8, 2, false, false},
        {"wide-band mode 9", kFormatAwb, 4, 9, false, false},
        {"wide-band mode -1", kFormatAwb, 4, -1, false, false},
        {"cancel", kFormatAmr, 4, 2, true, false},
        {"folder missing", kFormatAwb, 4, 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Twenty seconds of speech, so the fifth progress pump comes well before the end.
        SpeechSource::next = {8000, 8000 * 20, 8000 * 20};
        AmrRun run(c.format);
        run.settings.AMRMode = c.amrMode;
        run.settings.AWBMode = c.awbMode;
        // The "gone" subfolder is never created, so the target cannot be opened.
        if (c.missingFolder) run.target = run.dir / "gone/out.awb";
        int pumps = 0;
        // Cancels on exactly the fifth call of the progress check.
        if (c.cancel) run.progress.cancelWhen = [&] { return ++pumps == 5; };
        EXPECT_EQ(run.Convert(), 0);
        // A failed or cancelled run must not leave a partial output at the target.
        EXPECT_FALSE(FileExists(run.target));
    }
}

}  // namespace
}  // namespace brevimo
