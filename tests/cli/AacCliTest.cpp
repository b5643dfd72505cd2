// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// AAC and MP4-family output through the real brevimo-cli binary: the source's format carried
// over, rates AAC has no code for resampled, MP4 files that play exactly the source, settings
// reaching the encoder, items from the tag options and from M4A inputs, and the shortest inputs
// (write errors and interruption: SafetyCliTest, for every format). Audio is read back by the
// ffmpeg tool and, for MP4 files, a second time through libfaad; items by TagLib and FFmpeg's
// demuxer.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "sources/FFmpegFixtures.h"
#include "support/CliRunner.h"
#include "support/FfmpegTags.h"
#include "support/TestSupport.h"
#include "writers/AacCheck.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::FfmpegTags;
using test::ReadFile;
using test::TempDir;
using Result = test::CliResult;

class AacCliTest : public ::testing::Test {
protected:
    TempDir dir;

    Result Run(std::vector<std::string> args, unsigned long long sizeLimit = 0) {
        test::CliRunner runner(dir.path());
        runner.SetFileSizeLimit(sizeLimit);
        return runner.Run(args);
    }

    // Music-like sound as a WAV file of 16 or 8 bits; returns the 16-bit samples it holds.
    std::vector<int16_t> WriteWav(const std::string& path, int rate, int channels, int frames,
                                  int bits = 16) {
        std::vector<int16_t> data = test::MusicLike(channels, frames, rate);
        if (bits == 8)
            for (auto& s : data) s = static_cast<int16_t>((s >> 8) * 256);
        test::WriteWav(path, rate, channels, data,
                       SF_FORMAT_WAV | (bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16));
        return data;
    }

    // Sweeps, 100 Hz up to 2000 Hz left and 1500 Hz down to 300 Hz right over the first
    // second (their sum for one channel), at `rate`: the same sound at any rate.
    static std::vector<int16_t> Sweeps(int channels, int frames, int rate) {
        std::vector<int16_t> out(size_t(frames) * size_t(channels));
        for (int i = 0; i < frames; ++i) {
            const double t = double(i) / rate;
            const double l = 0.3 * std::sin(2 * M_PI * (100 * t + 950 * t * t));
            const double r = 0.3 * std::sin(2 * M_PI * (1500 * t - 600 * t * t));
            for (int c = 0; c < channels; ++c)
                out[size_t(i) * size_t(channels) + size_t(c)] =
                    static_cast<int16_t>(std::lround((channels == 1 ? l + r
                                                      : c           ? r
                                                                    : l) *
                                                     32767));
        }
        return out;
    }

    size_t FilesIn(const std::string& folder) {
        size_t n = 0;
        if (fs::exists(folder))
            for (const auto& f : fs::directory_iterator(folder)) n += 1 + 0 * f.is_regular_file();
        return n;
    }
};

TEST_F(AacCliTest, M4aMp4AndM4bAreTheSameFile) {
    const auto pcm = WriteWav(dir / "song.wav", 44100, 2, 44100 * 3);
    for (const char* format : {"m4a", "mp4", "m4b"}) {
        Result r = Run({"-q", "-f", format, "-o", dir / "out", dir / "song.wav"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, (dir / "song.wav") + "\tsong." + format + "\n");
    }
    const std::string m4a = ReadFile(dir / "out/song.m4a");
    ASSERT_FALSE(m4a.empty());
    EXPECT_EQ(m4a, ReadFile(dir / "out/song.mp4"));
    EXPECT_EQ(m4a, ReadFile(dir / "out/song.m4b"));
    const auto decoded = test::DecodeAac(dir / "out/song.m4b");
    EXPECT_GT(test::AlignedCorrelation(pcm, decoded, 2), 0.98);
}

TEST_F(AacCliTest, SourceFormatGoesOverUnchanged) {
    // MonoType only shapes formats with a channel choice: AAC keeps the source's channels,
    // rate and (widened) samples.
    const struct {
        const char* format;
        int rate, channels, bits;
    } cases[] = {
        {"aac", 44100, 2, 16}, {"m4a", 44100, 2, 16}, {"aac", 22050, 1, 8}, {"m4a", 32000, 2, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.format << " " << c.rate << "/" << c.channels << "/" << c.bits);
        fs::remove_all(dir / "out");
        const auto pcm = WriteWav(dir / "in.wav", c.rate, c.channels, c.rate * 2, c.bits);
        Result r = Run({"-q", "-f", c.format, "-o", dir / "out", "-s", "MonoType=2", "-s",
                        "AutoDestMP3EncodingParam=0", dir / "in.wav"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string out = dir / (std::string("out/in.") + c.format);
        if (std::string(c.format) == "aac") {
            const auto frames = test::AdtsFrames(ReadFile(out));
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(frames[0].channels, c.channels);
        } else {
            TagLib::MP4::File f(out.c_str());
            ASSERT_TRUE(f.isValid());
            EXPECT_EQ(f.audioProperties()->channels(), c.channels);
            EXPECT_EQ(f.audioProperties()->sampleRate(), c.rate);
        }
        const auto decoded = test::DecodeAac(out);
        EXPECT_GE(decoded.size() / c.channels, pcm.size() / c.channels);
        EXPECT_LE(decoded.size() / c.channels, pcm.size() / c.channels + 2048);
        EXPECT_GT(test::AlignedCorrelation(pcm, decoded, c.channels), 0.98);
    }
}

TEST_F(AacCliTest, RatesWithoutAnAacCodeAreResampledToTheNearest) {
    const struct {
        int rate, channels, expect;
        int adtsIndex;  // of the expected rate
    } cases[] = {
        {176400, 2, 48000, 3}, {192000, 2, 48000, 3}, {22000, 1, 22050, 7}, {37800, 2, 32000, 5},
        {44056, 2, 44100, 4},  {6000, 1, 8000, 11},   {7350, 2, 7350, 12},  {96000, 1, 96000, 0},
    };
    std::vector<std::string> inputs;
    for (const auto& c : cases) {
        inputs.push_back(dir / ("in" + std::to_string(c.rate) + ".wav"));
        test::WriteWav(inputs.back(), c.rate, c.channels, Sweeps(c.channels, c.rate, c.rate));
    }
    for (const std::string format : {"aac", "m4a", "mp4", "m4b"}) {
        std::vector<std::string> args = {"-q", "-f", format, "-o", dir / format};
        args.insert(args.end(), inputs.begin(), inputs.end());
        Result r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << format << " from " << c.rate << " Hz");
            const std::string name = "/in" + std::to_string(c.rate) + ".";
            const std::string out = dir / (format + name + format);
            if (format == "mp4" || format == "m4b") {
                EXPECT_EQ(ReadFile(out), ReadFile(dir / ("m4a" + name + "m4a")));
                continue;
            }
            if (format == "aac") {
                const auto frames = test::AdtsFrames(ReadFile(out));
                ASSERT_FALSE(frames.empty());
                EXPECT_EQ(frames[0].rateIndex, c.adtsIndex);
                EXPECT_EQ(frames[0].channels, c.channels);
            } else {
                const test::Mp4Presentation p = test::PresentMp4(out);
                EXPECT_EQ(p.rate, c.expect);
                EXPECT_EQ(p.channels, c.channels);
                // One second in, one second out, to the sample (libfaad knows no 7350 Hz).
                EXPECT_EQ(p.ok, c.expect != 7350);
                if (p.ok) {
                    EXPECT_EQ(p.samples.size(), size_t(c.expect) * size_t(c.channels));
                }
            }
            // The sweeps at their pitch: the same sound, at the new rate.
            const auto decoded = test::DecodeAac(out);
            const auto reference = Sweeps(c.channels, c.expect, c.expect);
            EXPECT_GT(test::AlignedCorrelation(reference, decoded, c.channels), 0.98);
        }
    }
}

TEST_F(AacCliTest, M4aPlaysExactlyTheSourceAndRemuxesCleanly) {
    const int rate = 44100, frames = rate * 2;
    const auto pcm = WriteWav(dir / "in.wav", rate, 2, frames);
    ASSERT_TRUE(test::RunFfmpeg("-i " + (dir / "in.wav") + " -c:a aac " + (dir / "ffmpeg.m4a")));
    Result r = Run({"-q", "-f", "m4a", "-o", dir / "out", dir / "in.wav"});
    ASSERT_EQ(r.code, 0) << r.err;
    // FFmpeg's own encoding of the input is read the same way, which shows the reading right.
    for (const std::string& file : {dir / "ffmpeg.m4a", dir / "out/in.m4a"}) {
        SCOPED_TRACE(file);
        int lag = -1;
        // libfaad after the edit list: the input, to the sample.
        const test::Mp4Presentation p = test::PresentMp4(file);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.samples.size(), pcm.size());
        EXPECT_GT(test::AlignedCorrelation(pcm, p.samples, 2, &lag), 0.98);
        EXPECT_EQ(lag, 0);
        // FFmpeg skips the encoder delay too, and decodes the last frame to its end.
        const auto decoded = test::DecodeAac(file);
        EXPECT_GE(decoded.size(), pcm.size());
        EXPECT_LT(decoded.size(), pcm.size() + 2 * 1024);
        EXPECT_GT(test::AlignedCorrelation(pcm, decoded, 2, &lag), 0.98);
        EXPECT_EQ(lag, 0);
    }
    // Copied into another file and decoded, the stream's times raise no complaint.
    const std::string log = dir / "ffmpeg.log";
    for (const std::string& to : {"-c copy " + (dir / "copy.m4a"), "-f s16le " + (dir / "x.raw")}) {
        SCOPED_TRACE(to);
        ASSERT_EQ(std::system(("ffmpeg -nostdin -hide_banner -loglevel warning -y -i " +
                               (dir / "out/in.m4a") + " " + to + " 2> " + log)
                                  .c_str()),
                  0);
        EXPECT_EQ(ReadFile(log), "");
    }
}

TEST_F(AacCliTest, ShortestInputs) {
    // No sample: ADTS has no empty stream and an MP4 file without a track plays nothing, so
    // the file fails. One sample: it plays, first after the encoder's priming in ADTS (which
    // cannot say to skip it), at once in MP4 files (whose edit list does).
    WriteWav(dir / "zero.wav", 44100, 2, 0);
    test::WriteWav(dir / "one.wav", 44100, 2, {16000, -16000});
    for (const char* format : {"aac", "m4a", "mp4", "m4b"}) {
        SCOPED_TRACE(format);
        fs::remove_all(dir / "out");
        Result r = Run({"-q", "-f", format, "-o", dir / "out", dir / "zero.wav", dir / "one.wav"});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, (dir / "zero.wav") + "\tConversion Failure\n" + (dir / "one.wav") +
                             "\tone." + format + "\n");
        EXPECT_EQ(FilesIn(dir / "out"), 1u);
        const std::string out = dir / ("out/one." + std::string(format));
        const auto decoded = test::DecodeAac(out);
        const size_t at = std::string(format) == "aac" ? 2 * 1024 : 0;
        ASSERT_GT(decoded.size(), at + 1);
        // The sample, much as it was, and louder than anything the codec spreads around it.
        EXPECT_NEAR(decoded[at], 16000, 2400);
        EXPECT_NEAR(decoded[at + 1], -16000, 2400);
        for (size_t i = 0; i < decoded.size(); ++i) {
            if (i == at || i == at + 1) continue;
            ASSERT_LT(std::abs(decoded[i]), 8000) << i;
        }
        if (std::string(format) != "aac") {
            const test::Mp4Presentation p = test::PresentMp4(out);
            ASSERT_TRUE(p.ok);
            ASSERT_EQ(p.samples.size(), 2u);
            EXPECT_NEAR(p.samples[0], 16000, 2400);
            EXPECT_NEAR(p.samples[1], -16000, 2400);
        }
    }
}

TEST_F(AacCliTest, StoredSettingsReachTheEncoder) {
    const int rate = 44100, seconds = 6;
    const auto pcm = WriteWav(dir / "in.wav", rate, 2, rate * seconds);
    auto rms = [](const std::vector<int16_t>& v) {
        double sum = 0;
        for (int16_t x : v) sum += double(x) * x;
        return std::sqrt(sum / double(v.empty() ? 1 : v.size()));
    };
    const double inputRms = rms(pcm);
    const struct {
        const char* format;
        std::vector<std::string> settings;
        int adtsId;   // -1: not ADTS
        double kbps;  // 0: not checked
        double gain;  // decoded level against the input's
    } cases[] = {
        {"aac", {"AutoDestAACEncodingParam=0", "AACMpegVersion=1"}, 1, 0, 1.0},
        {"aac", {"AutoDestAACEncodingParam=1", "AACMpegVersion=1"}, 0, 0, 1.0},
        {"aac", {"AutoDestAACEncodingParam=0", "AACVBR=0", "AACABRBitRate=64"}, 0, 64, 1.0},
        {"aac", {"AmplifyAAC=1", "AmplifyAACCoef=50"}, 0, 0, 0.5},
        {"m4a", {"AutoDestM4AEncodingParam=0", "M4AVBR=0", "M4AABRBitRate=96"}, -1, 96, 1.0},
        {"m4a", {"AmplifyM4A=1", "AmplifyM4ACoef=50"}, -1, 0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.format << " " << c.settings[0] << " " << c.settings[1]);
        fs::remove_all(dir / "out");
        std::vector<std::string> args = {"-q", "-f", c.format, "-o", dir / "out"};
        for (const auto& s : c.settings) args.insert(args.end(), {"-s", s});
        args.push_back(dir / "in.wav");
        Result r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string out = dir / (std::string("out/in.") + c.format);
        if (c.adtsId >= 0) {
            const auto frames = test::AdtsFrames(ReadFile(out));
            ASSERT_FALSE(frames.empty());
            for (const auto& f : frames) ASSERT_EQ(f.id, c.adtsId);
        }
        if (c.kbps > 0) {
            const double kbps = static_cast<double>(ReadFile(out).size()) * 8.0 / seconds / 1000.0;
            EXPECT_NEAR(kbps, c.kbps, c.kbps * 0.15);
        }
        const auto decoded = test::DecodeAac(out);
        EXPECT_NEAR(rms(decoded) / inputRms, c.gain, c.gain * 0.1);
        EXPECT_GT(test::AlignedCorrelation(pcm, decoded, 2), 0.98);
    }
}

TEST_F(AacCliTest, CustomItemsWithoutCopyrightAndM4aItemsCarriedToMp3) {
    WriteWav(dir / "Live.at.Home.wav", 44100, 2, 44100);
    std::vector<std::string> args = {"-q", "-f", "m4a", "-o", dir / "m4a"};
    for (const char* setting :
         {"M4AID3TagType=0", "M4ATag/Artist=Zoë Café", "M4ATag/Album=Album", "M4ATag/Year=2004",
          "M4ATag/Genre=Jazz", "M4ATag/Comment=Note", "M4ATag/Composer=Writer",
          "M4ATag/Copyright=(c) Us", "M4ATag/TrackNumType=2", "M4ATag/CustomTrackNum=7"})
        args.insert(args.end(), {"-s", setting});
    args.push_back(dir / "Live.at.Home.wav");
    Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string m4a = dir / "m4a/Live.at.Home.m4a";
    {
        TagLib::MP4::File f(m4a.c_str());
        ASSERT_TRUE(f.isValid());
        const TagLib::MP4::Tag* t = f.tag();
        EXPECT_EQ(t->title().to8Bit(true), "Live.at.Home");
        EXPECT_EQ(t->artist().to8Bit(true), "Zoë Café");
        EXPECT_EQ(t->item("\251wrt").toStringList().toString().to8Bit(true), "Writer");
        EXPECT_EQ(t->track(), 7u);
        EXPECT_FALSE(t->contains("cprt"));
        EXPECT_FALSE(t->contains("\251cpy"));
    }
    EXPECT_NE(ReadFile(m4a).find("Zo\xC3\xAB Caf\xC3\xA9"), std::string::npos);
    EXPECT_EQ(ReadFile(m4a).find("(c) Us"), std::string::npos);
    auto tags = FfmpegTags(m4a);
    EXPECT_EQ(tags["artist"], "Zoë Café");
    EXPECT_EQ(tags["date"], "2004");
    EXPECT_EQ(tags.count("copyright"), 0u);

    // The M4A file as input: its items become the MP3's ID3 frames.
    r = Run({"-q", "-f", "mp3", "-o", dir / "mp3", "-s", "MP3ID3TagType=1", m4a});
    ASSERT_EQ(r.code, 0) << r.err;
    tags = FfmpegTags(dir / "mp3/Live.at.Home.mp3");
    EXPECT_EQ(tags["title"], "Live.at.Home");
    EXPECT_EQ(tags["artist"], "Zoë Café");
    EXPECT_EQ(tags["album"], "Album");
    EXPECT_EQ(tags["genre"], "Jazz");
    EXPECT_EQ(tags["composer"], "Writer");
    EXPECT_EQ(tags["track"], "7");
}

}  // namespace
}  // namespace brevimo
