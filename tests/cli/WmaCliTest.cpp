// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WMA output through the real brevimo-cli binary: both run paths, channel levels equal to WAV
// output's and the shortest inputs. (A full disk and Ctrl+C: SafetyCliTest, for every format.)
#include <gtest/gtest.h>
#include <taglib/asffile.h>

#include <cmath>
#include <filesystem>
#include <utility>

#include "sources/FFmpegFixtures.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"
#include "writers/WmaCheck.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

class WmaCliTest : public ::testing::Test {
protected:
    TempDir dir;
    test::CliRunner cli{dir.path()};

    void WriteWav(const std::string& path, int seconds) {
        test::WriteWav(path, 44100, 2, test::Tones(2, 44100 * seconds, 44100));
    }
};

TEST_F(WmaCliTest, BothRunPathsWriteTheSameFiles) {
    fs::create_directories(dir / "in");
    WriteWav(dir / "in/a.wav", 2);
    WriteWav(dir / "in/b.wav", 1);
    const std::vector<std::string> common = {
        "-q", "-f", "wma", "-s", "WMAID3TagType=0", "-s", "WMATag/Artist=Bänd"};
    auto run = [&](const char* jobs, const std::string& out) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"-j", jobs, "-o", out, dir / "in"});
        return cli.Run(args);
    };
    test::CliResult seq = run("1", dir / "seq");
    ASSERT_EQ(seq.code, 0) << seq.err;
    EXPECT_EQ(seq.out, (dir / "in/a.wav") + "\ta.wma\n" + (dir / "in/b.wav") + "\tb.wma\n");
    ASSERT_EQ(run("2", dir / "par").code, 0);
    for (const char* name : {"a.wma", "b.wma"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / (std::string("seq/") + name);
        EXPECT_EQ(ReadFile(path), ReadFile(dir / (std::string("par/") + name)));
        test::WmaFile f = test::ReadWma(path);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.rate, 44100);
        EXPECT_EQ(f.channels, 2);
        EXPECT_EQ(f.bitrate, 128000);
        EXPECT_EQ(f.tags["artist"], "Bänd");
    }
    EXPECT_NE(cli.Run({"--help"}).out.find("|wma"), std::string::npos);
}

// Per channel: RMS in dB of full scale between 0.5 s and 2.5 s, the largest magnitude, and how
// many samples sit at full scale.
struct Levels {
    std::vector<double> rmsDb;
    double peak = 0;
    int clipped = 0;
};

Levels Measure(const std::vector<float>& samples, int channels, int rate) {
    Levels l;
    for (int c = 0; c < channels; ++c) {
        double sum = 0;
        size_t n = 0;
        for (size_t i = size_t(rate) / 2; i < size_t(rate) * 5 / 2; ++i, ++n) {
            const double v = samples.at(i * size_t(channels) + size_t(c));
            sum += v * v;
        }
        l.rmsDb.push_back(10 * std::log10(sum / double(n)));
    }
    for (float v : samples) {
        l.peak = std::max(l.peak, double(std::fabs(v)));
        if (std::fabs(v) >= 32767.0f / 32768.0f) ++l.clipped;
    }
    return l;
}

TEST_F(WmaCliTest, ChannelLevelsEqualWavOutput) {
    // A mono format gets (L+R)/2 of a stereo source and a stereo format the mono source's
    // samples in both channels, as WAV output does.
    const int rate = 44100;
    const struct {
        const char* what;
        int srcChannels;
        double left, right;  // peak of a 1 kHz sine per source channel
        int channels, bitrate;
    } cases[] = {
        {"stereo, L = R, into mono", 2, 0.9, 0.9, 1, 48000},
        {"stereo, R silent, into mono", 2, 0.9, 0.0, 1, 48000},
        {"mono into stereo", 1, 0.9, 0.0, 2, 128000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "out");
        std::vector<int16_t> pcm(size_t(rate) * 3 * size_t(c.srcChannels));
        for (size_t i = 0; i < pcm.size() / size_t(c.srcChannels); ++i)
            for (int ch = 0; ch < c.srcChannels; ++ch)
                pcm[i * size_t(c.srcChannels) + size_t(ch)] =
                    static_cast<int16_t>(std::lround((ch ? c.right : c.left) * 32767 *
                                                     std::sin(2 * M_PI * 1000 * double(i) / rate)));
        test::WriteWav(dir / "in.wav", rate, c.srcChannels, pcm);

        const std::string channels = std::to_string(c.channels);
        test::CliResult r =
            cli.Run({"-q", "-f", "wav", "-o", dir / "out", "-s", "MonoType=0", "-s",
                     "AutoDestWAVEncodingParam=0", "-s", "WAVChannelNum=" + channels, "-s",
                     "WAVSampleRate=44100", "-s", "WAVBitsPerSample=16", dir / "in.wav"});
        ASSERT_EQ(r.code, 0) << r.err;
        r = cli.Run({"-q", "-f", "wma", "-o", dir / "out", "-s", "MonoType=0", "-s",
                     "AutoDestWMAEncodingParam=0", "-s", "WMAChannels=" + channels, "-s",
                     "WMASampleRate=44100", "-s", "WMABitRate=" + std::to_string(c.bitrate),
                     dir / "in.wav"});
        ASSERT_EQ(r.code, 0) << r.err;
        const test::WmaFile wma = test::ReadWma(dir / "out/in.wma");
        ASSERT_TRUE(wma.ok);
        ASSERT_EQ(wma.channels, c.channels);
        const Levels got = Measure(wma.samples, c.channels, rate);
        const Levels want = Measure(test::DecodeFloat(dir / "out/in.wav"), c.channels, rate);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR(got.rmsDb[size_t(ch)], want.rmsDb[size_t(ch)], 0.1) << "channel " << ch;
        EXPECT_LT(got.peak, 0.95);
        EXPECT_EQ(got.clipped, 0);
    }
}

TEST_F(WmaCliTest, ShortestInputs) {
    // No sample: a valid file with its stream and no packet, which players open and play as
    // nothing. One sample: it is heard, first thing.
    for (const auto& [name, frames] : {std::pair<const char*, int>{"zero", 0}, {"one", 1}}) {
        const std::vector<int16_t> pcm = {16000, -16000};
        test::WriteWav(dir / (std::string(name) + ".wav"), 44100, 2,
                       {pcm.begin(), pcm.begin() + 2 * frames});
    }
    test::CliResult r =
        cli.Run({"-q", "-f", "wma", "-o", dir / "out", dir / "zero.wav", dir / "one.wav"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "zero.wav") + "\tzero.wma\n" + (dir / "one.wav") + "\tone.wma\n");

    const test::WmaFile empty = test::ReadWma(dir / "out/zero.wma");
    EXPECT_EQ(empty.codec, "wmav2");
    EXPECT_EQ(empty.rate, 44100);
    EXPECT_EQ(empty.channels, 2);
    EXPECT_FALSE(empty.packets);
    EXPECT_TRUE(test::RunFfmpeg("-i " + (dir / "out/zero.wma") + " -f null -"));
    EXPECT_TRUE(TagLib::ASF::File((dir / "out/zero.wma").c_str()).isValid());

    const test::WmaFile one = test::ReadWma(dir / "out/one.wma");
    ASSERT_TRUE(one.ok);
    ASSERT_GE(one.samples.size(), 2u);
    // The sample, much as it was, and louder than anything the codec spreads around it.
    EXPECT_NEAR(one.samples[0], 16000 / 32768.0, 0.2);
    EXPECT_NEAR(one.samples[1], -16000 / 32768.0, 0.2);
    for (size_t i = 2; i < one.samples.size(); ++i) ASSERT_LT(std::fabs(one.samples[i]), 0.2) << i;
}

}  // namespace
}  // namespace brevimo
