// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 output through the real brevimo-cli binary: the default format, stored settings given with
// -s, tags read back by FFmpeg's demuxer (a reader other than the library that wrote them) and
// audio by libmpg123.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>

#include "platform/DecodeFixtures.h"
#include "support/CliRunner.h"
#include "support/FfmpegTags.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

using Result = test::CliResult;

class Mp3CliTest : public ::testing::Test {
protected:
    TempDir dir;

    Result Run(const std::vector<std::string>& args) {
        return test::CliRunner(dir.path()).Run(args);
    }

    // Tones through libsndfile as a 16-bit WAV file; returns what was written, interleaved.
    std::vector<int16_t> WriteWav(const std::string& path, int rate, int channels, int frames) {
        std::vector<int16_t> data = test::Tones(channels, frames, rate);
        test::WriteWav(path, rate, channels, data);
        return data;
    }
};

using test::FfmpegTags;

// The texts of every tag a tagged format's file holds, as FFmpeg reads them (an Ogg file keeps
// its comments on the stream), names in lower case.
std::map<std::string, std::string> AllTags(const std::string& path) {
    std::map<std::string, std::string> tags;
    for (const auto& [name, value] : FfmpegTags(path, test::TagPlace::kContainerAndStream)) {
        std::string key = name;
        for (char& ch : key) ch = static_cast<char>(std::tolower(ch));
        tags[key] = value;
    }
    return tags;
}

TEST_F(Mp3CliTest, MP3IsTheDefaultOutput) {
    const auto input = WriteWav(dir / "a.wav", 44100, 2, 44100 * 3);
    Result r = Run({"-o", dir / "out", dir / "a.wav"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "a.wav") + "\ta.mp3\n");
    const test::Mp3Stream s = test::DecodeMp3(dir / "out/a.mp3");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.rate, 44100);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.bitrate, 128);
    EXPECT_TRUE(s.constantBitrate);
    EXPECT_GT(test::AlignedSnrDb(input, s.samples, 2), 20.0);
    // A WAV input has no tags to take over: no tag at all.
    EXPECT_TRUE(FfmpegTags(dir / "out/a.mp3").empty());
}

TEST_F(Mp3CliTest, StoredSettingsAndCustomTags) {
    WriteWav(dir / "Live.at.Home.wav", 44100, 2, 44100 * 2);
    std::vector<std::string> args = {"-q", "-f", "mp3", "-o", dir / "out"};
    for (const char* setting :
         {"AutoDestMP3EncodingParam=0", "MP3ChannelMode=3", "MonoType=2", "MP3SampleRate=22050",
          "MP3BitRate=100", "MP3ID3TagType=0", "MP3WriteID3Version=2", "MP3Tag/Artist=Bänd 東京",
          "MP3Tag/Genre=jazz", "MP3Tag/Copyright=(c) Us", "MP3Tag/TrackNumType=2",
          "MP3Tag/CustomTrackNum=300"})
        args.insert(args.end(), {"-s", setting});
    args.push_back(dir / "Live.at.Home.wav");
    Result r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string out = dir / "out/Live.at.Home.mp3";
    const test::Mp3Stream s = test::DecodeMp3(out);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.rate, 22050);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.mode, 3);
    EXPECT_EQ(s.bitrate, 96);
    EXPECT_TRUE(s.constantBitrate);

    auto tags = FfmpegTags(out);
    EXPECT_EQ(tags["title"], "Live.at.Home");
    EXPECT_EQ(tags["artist"], "Bänd 東京");
    EXPECT_EQ(tags["genre"], "jazz");
    EXPECT_EQ(tags["copyright"], "(c) Us");
    EXPECT_EQ(tags["track"], "300") << "ID3v2 holds the whole number";
    const std::string bytes = ReadFile(out);
    EXPECT_EQ(bytes.compare(0, 4, "ID3\x03"), 0);
    ASSERT_GT(bytes.size(), 128u);
    EXPECT_EQ(bytes.compare(bytes.size() - 128, 3, "TAG"), 0);
    EXPECT_EQ(uint8_t(bytes[bytes.size() - 2]), 0) << "a track past the version 1 byte is left out";
    EXPECT_EQ(uint8_t(bytes.back()), 8) << "Jazz in the version 1 genre list";
}

TEST_F(Mp3CliTest, ParallelRunsWriteTheSameFiles) {
    fs::create_directories(dir / "in");
    for (int i = 0; i < 3; ++i)
        WriteWav(dir / ("in/" + std::to_string(i) + ".wav"), 32000 + 6000 * (i % 2), 2 - i % 2,
                 30000);
    ASSERT_EQ(Run({"-q", "-j", "2", "-f", "mp3", "-o", dir / "par", dir / "in"}).code, 0);
    ASSERT_EQ(Run({"-q", "-j", "1", "-f", "mp3", "-o", dir / "seq", dir / "in"}).code, 0);
    for (int i = 0; i < 3; ++i) {
        const std::string name = std::to_string(i) + ".mp3";
        const std::string par = ReadFile(dir / "par/" + name);
        EXPECT_FALSE(par.empty());
        EXPECT_EQ(par, ReadFile(dir / "seq/" + name)) << name;
    }
}

// Tag texts given with -s that are not UTF-8 are read as Latin-1, the same in every tagged
// format: none is dropped or shown as a replacement character.
TEST_F(Mp3CliTest, CustomTagTextsThatAreNotUtf8AreLatin1InEveryFormat) {
    WriteWav(dir / "a.wav", 44100, 1, 22050);
    for (const char* format : {"mp3", "ogg", "m4a", "wma"}) {
        SCOPED_TRACE(format);
        std::string group = format == std::string("m4a") ? "M4A" : format;
        for (char& ch : group) ch = static_cast<char>(std::toupper(ch));
        Result r =
            Run({"-q", "-f", format, "-o", dir / "out", "-s", group + "ID3TagType=0", "-s",
                 group + "Tag/Artist=Caf\xE9", "-s", group + "Tag/Album=Bänd \xB5", dir / "a.wav"});
        ASSERT_EQ(r.code, 0) << r.err;
        auto tags = AllTags(dir / "out/a." + format);
        EXPECT_EQ(tags["artist"], "Café");
        EXPECT_EQ(tags["album"], "BÃ¤nd µ") << "one byte that is not UTF-8 makes all Latin-1";
    }
}

// Tags taken over from the input keep their text and their whole number: a FLAC date of -1
// and track 65535 reach every tagged format as such (ID3v1, one byte, leaves the track out).
TEST_F(Mp3CliTest, SourceDateAndTrackKeepTheirValue) {
    WriteWav(dir / "a.wav", 44100, 1, 22050);
    ASSERT_EQ(test::RunProgram({"flac", "-s", "-T", "TITLE=Far", "-T", "DATE=-1", "-T",
                                "TRACKNUMBER=65535", "-o", dir / "a.flac", dir / "a.wav"}),
              0);
    // The names FFmpeg gives the year: "date" only for a four-digit ID3 year.
    auto first = [](std::map<std::string, std::string>& tags,
                    std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (tags.count(name)) return tags[name];
        return std::string("<none>");
    };
    for (const char* format : {"mp3", "ogg", "m4a", "wma"}) {
        SCOPED_TRACE(format);
        Result r = Run(
            {"-q", "-f", format, "-o", dir / "out", "-s", "MP3WriteID3Version=2", dir / "a.flac"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string out = dir / "out/a." + format;
        auto tags = AllTags(out);
        EXPECT_EQ(tags["title"], "Far");
        EXPECT_EQ(first(tags, {"date", "tyer", "wm/year"}), "-1");
        const std::string bytes = ReadFile(out);
        if (format == std::string("m4a")) {
            // FFmpeg reads the 16-bit item as signed; the item itself: a data box (size, type
            // "data", kind, locale) holding 0, the track and the total, 16 bits each.
            const size_t trkn = bytes.find("trkn");
            ASSERT_NE(trkn, std::string::npos);
            ASSERT_LT(trkn + 24, bytes.size());
            EXPECT_EQ(uint8_t(bytes[trkn + 22]) << 8 | uint8_t(bytes[trkn + 23]), 65535);
        } else {
            EXPECT_EQ(tags["track"], "65535");
        }
        if (format == std::string("mp3")) {
            ASSERT_EQ(bytes.compare(bytes.size() - 128, 3, "TAG"), 0);
            EXPECT_EQ(uint8_t(bytes[bytes.size() - 2]), 0);
        }
    }
}

}  // namespace
}  // namespace brevimo
