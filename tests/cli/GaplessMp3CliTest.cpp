// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Gapless MP3 through the real brevimo-cli: the encoder's info frame carries the start delay and
// the end padding, so that two independent decoders (FFmpeg and libmpg123) give back exactly as
// many samples as went in; without the frame the bytes are those the writer always made.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/CliRunner.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"

namespace brevimo {
namespace {

using test::ReadFile;
using test::TempDir;

// Frames FFmpeg decodes from `path`, all channels downmixed to one; -1 when it fails.
long FfmpegFrames(const std::string& path) {
    const std::string command =
        "ffmpeg -nostdin -v error -i '" + path + "' -ac 1 -f s16le - 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    long bytes = 0;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) bytes += long(n);
    return ::pclose(p) == 0 ? bytes / 2 : -1;
}

// FNV-1a over a file's bytes: a fingerprint of outputs recorded before the info frame existed.
uint64_t Fingerprint(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Bytes of the ID3v2 tag a file starts with, 0 without one.
size_t Id3v2Size(const std::string& bytes) {
    if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return 0;
    size_t size = 0;
    for (int i = 6; i < 10; ++i) size = size << 7 | (uint8_t(bytes[size_t(i)]) & 0x7f);
    return 10 + size + ((bytes[5] & 0x10) ? 10 : 0);
}

class GaplessMp3CliTest : public ::testing::Test {
protected:
    TempDir dir;

    // Converts a tone WAV of `frames` frames with `settings`; returns the output's path.
    std::string Convert(const std::string& name, int rate, int channels, int frames,
                        const std::vector<std::string>& settings) {
        test::WriteWav(dir / (name + ".wav"), rate, channels, test::Tones(channels, frames, rate));
        std::vector<std::string> args = {"-q", "-f", "mp3", "-o", dir / "out"};
        for (const auto& s : settings) args.insert(args.end(), {"-s", s});
        args.push_back(dir / (name + ".wav"));
        const test::CliResult r = test::CliRunner(dir.path()).Run(args);
        EXPECT_EQ(r.code, 0) << name << ": " << r.err;
        return dir / ("out/" + name + ".mp3");
    }
};

TEST_F(GaplessMp3CliTest, BothDecodersGiveTheSourceLength) {
    const std::vector<std::string> manual32k = {"AutoDestMP3EncodingParam=0", "MP3SampleRate=32000",
                                                "MP3BitRate=96", "MP3ChannelMode=1"};
    struct Case {
        const char* name;
        int rate, channels, frames;
        std::vector<std::string> settings;
        long expected;  // frames at the output's rate
    } cases[] = {
        {"one", 44100, 2, 1, {}, 1},
        {"frame", 44100, 2, 1152, {}, 1152},
        {"frame-and-one", 44100, 1, 1153, {}, 1153},
        {"ten-s", 44100, 2, 441000, {}, 441000},
        {"odd-48k", 48000, 2, 48000 * 3 + 77, {}, 48000 * 3 + 77},
        {"mono-48k", 48000, 1, 1153, {}, 1153},
        // The encoder's own resampler: 3 s at 44.1 kHz are 3 s at 32 kHz.
        {"resampled", 44100, 2, 44100 * 3, manual32k, 32000 * 3},
        // ID3v2 in front and ID3v1 behind the audio do not move the frame.
        {"tagged",
         44100,
         2,
         44100 + 5,
         {"MP3ID3TagType=0", "MP3WriteID3Version=2", "MP3Tag/Title=Gapless"},
         44100 + 5},
    };
    for (const Case& c : cases) {
        const std::string mp3 = Convert(c.name, c.rate, c.channels, c.frames, c.settings);
        EXPECT_EQ(FfmpegFrames(mp3), c.expected) << c.name;
        const test::Mp3Stream s = test::DecodeMp3(mp3);
        ASSERT_TRUE(s.ok) << c.name;
        EXPECT_EQ(long(s.samples.size() / size_t(s.channels)), c.expected) << c.name;
        // The info frame leads the audio, right after an ID3v2 tag when there is one.
        const std::string bytes = ReadFile(mp3);
        const size_t audio = Id3v2Size(bytes);
        ASSERT_LT(audio + 4, bytes.size()) << c.name;
        EXPECT_EQ(uint8_t(bytes[audio]), 0xff) << c.name;
        const size_t info = bytes.find("Info", audio);
        ASSERT_LT(info, audio + 40) << c.name;
        EXPECT_EQ(bytes.compare(info + 0x78, 4, "LAME"), 0) << c.name;
    }
}

TEST_F(GaplessMp3CliTest, WithoutTheInfoFrameTheBytesAreUnchanged) {
    // Fingerprints of these outputs as the writer made them before it wrote an info frame.
    struct Case {
        const char* name;
        int rate, channels, frames;
        std::vector<std::string> settings;
        uint64_t fingerprint;
    } cases[] = {
        {"plain", 44100, 2, 44100 * 2, {}, 0x900bc36ef4292338},
        {"mono-48k", 48000, 1, 1153, {}, 0x36e76a756e0bc2f8},
        {"resampled",
         44100,
         2,
         44100,
         {"AutoDestMP3EncodingParam=0", "MP3SampleRate=22050", "MP3BitRate=64", "MP3ChannelMode=0"},
         0xb0369d149d8dc5a6},
        {"tagged",
         44100,
         2,
         4410,
         {"MP3ID3TagType=0", "MP3WriteID3Version=2", "MP3Tag/Title=Gapless"},
         0x43672db74e6fd77b},
    };
    for (Case& c : cases) {
        c.settings.push_back("MP3InfoFrame=0");
        const std::string mp3 = Convert(c.name, c.rate, c.channels, c.frames, c.settings);
        const std::string bytes = ReadFile(mp3);
        ASSERT_FALSE(bytes.empty()) << c.name;
        EXPECT_EQ(Fingerprint(bytes), c.fingerprint)
            << c.name << " 0x" << std::hex << Fingerprint(bytes);
        EXPECT_EQ(bytes.find("Info"), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace brevimo
