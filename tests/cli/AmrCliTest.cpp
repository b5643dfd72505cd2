// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AMR and AWB output through the real brevimo-cli binary from a 44.1 kHz stereo WAV of
// speech-like sound: the stream as FFmpeg decodes it and as our own input path reads it back,
// compared with the input mixed or picked by MonoType and resampled by libswresample.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "support/CliRunner.h"
#include "support/TestSupport.h"
#include "writers/AmrDecode.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr int kRate = 44100;

// Left and right speak at different pitches, so a channel picked by mistake shows.
struct StereoSpeech {
    std::vector<int16_t> left, right;
};

StereoSpeech WriteSpeechWav(const std::string& path, int frames) {
    StereoSpeech s{test::SpeechLike(kRate, frames, 105), test::SpeechLike(kRate, frames, 215)};
    std::vector<int16_t> interleaved(size_t(frames) * 2);
    for (size_t i = 0; i < size_t(frames); ++i) {
        interleaved[2 * i] = s.left[i];
        interleaved[2 * i + 1] = s.right[i];
    }
    test::WriteWav(path, kRate, 2, interleaved);
    return s;
}

class AmrCliTest : public ::testing::Test {
protected:
    TempDir dir;
    test::CliRunner runner{dir.path()};
};

TEST_F(AmrCliTest, StereoSpeechBecomesMonoSpeechOfTheBand) {
    const int frames = kRate * 3;
    const StereoSpeech in = WriteSpeechWav(dir / "talk.wav", frames);
    std::vector<int16_t> mix(static_cast<size_t>(frames));
    for (size_t i = 0; i < mix.size(); ++i) mix[i] = int16_t((in.left[i] + in.right[i]) / 2);

    const struct {
        const char* format;
        int monoType;
        bool wide;
        int mode;  // the default modes: 7.40 and 12.65 kbit/s
    } cases[] = {
        {"amr", 0, false, 4}, {"amr", 1, false, 4}, {"amr", 2, false, 4},
        {"awb", 0, true, 2},  {"awb", 2, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + ", MonoType " + std::to_string(c.monoType));
        const std::string out = dir / ("out" + std::to_string(&c - cases));
        const test::CliResult r = runner.Run({"-f", c.format, "-o", out, "-s",
                                              "MonoType=" + std::to_string(c.monoType),
                                              dir / "talk.wav"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string file = out + "/talk." + c.format;
        EXPECT_EQ(r.out, (dir / "talk.wav") + "\ttalk." + c.format + "\n");

        const int rate = c.wide ? 16000 : 8000;
        const int length = c.wide ? 320 : 160;
        const test::AmrFrames f = test::ParseAmr(file);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.wide, c.wide);
        for (int type : f.types) ASSERT_EQ(type, c.mode);
        // Three seconds at the band's rate, the resampler's tail included, in whole frames.
        EXPECT_NEAR(double(f.types.size()), std::ceil(3.0 * rate / length), 1.0);

        const test::AmrAudio a = test::DecodeAmrWithFFmpeg(file);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.badFrames, 0);
        EXPECT_EQ(a.channels, 1);
        EXPECT_EQ(a.rate, rate);
        EXPECT_EQ(a.samples.size(), f.types.size() * size_t(length));

        // Each reference resampled by another library; the right one must stand out.
        const std::vector<int16_t>* sources[] = {&mix, &in.left, &in.right};
        double corr[3];
        for (int k = 0; k < 3; ++k)
            corr[k] = test::BestCorrelation(test::Resample(*sources[k], kRate, rate), a.samples);
        const double threshold = c.wide ? 0.75 : 0.65;
        EXPECT_GT(corr[c.monoType], threshold);
        for (int k = 0; k < 3; ++k) {
            if (k == c.monoType) continue;
            EXPECT_LT(corr[k], corr[c.monoType]) << "reference " << k;
            // The other channel has nothing in common with the one picked.
            if (c.monoType != 0 && k != 0) {
                EXPECT_LT(corr[k], 0.5);
            }
        }

        // Our own input path reads the file back to a WAV of the same stream: the opencore
        // decoders' samples exactly, and FFmpeg's decoding of the stream within the small
        // differences of two decoders.
        const std::string back = dir / ("back" + std::to_string(&c - cases));
        const test::CliResult rb = runner.Run(
            {"-f", "wav", "-o", back, "-s", "AutoDestWAVEncodingParam=1", file});
        ASSERT_EQ(rb.code, 0) << rb.err;
        const test::DecodedWav w = test::ReadWav(back + "/talk.wav");
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.samplerate, rate);
        EXPECT_EQ(w.samples.size(), a.samples.size());
        EXPECT_TRUE(w.samples == test::DecodeAmrFrames(file).samples);
        EXPECT_GT(test::BestCorrelation(a.samples, w.samples, 0), 0.995);
    }
}

TEST_F(AmrCliTest, AmrTypeOneWritesWideBandIntoDotAmr) {
    WriteSpeechWav(dir / "memo.wav", kRate);
    const test::CliResult r = runner.Run({"-q", "-f", "amr", "-o", dir / "out", "-s", "AMRType=1",
                                          "-s", "AMRWBMode=8", dir / "memo.wav"});
    ASSERT_EQ(r.code, 0) << r.err;
    const test::AmrFrames f = test::ParseAmr(dir / "out/memo.amr");
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(f.wide);
    EXPECT_EQ(f.types.front(), 8);
    const test::AmrAudio a = test::DecodeAmrWithFFmpeg(dir / "out/memo.amr");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.rate, 16000);
}

}  // namespace
}  // namespace brevimo
