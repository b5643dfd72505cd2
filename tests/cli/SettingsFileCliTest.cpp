// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Settings as the real brevimo-cli binary sees them: a value means the same from the settings
// file and from -s, and a text typed by hand into the file keeps its characters.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "support/CliRunner.h"
#include "support/FfmpegTags.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"

namespace brevimo {
namespace {

using test::FfmpegTags;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using Result = test::CliResult;

// A quiet tone (peak 200), so that gains up to 160 times stay below clipping.
void WriteQuietWav(const std::string& path, int channels) {
    std::vector<int16_t> data(static_cast<size_t>(4410 * channels));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<int16_t>(std::lround(200 * std::sin(static_cast<double>(i) * 0.05)));
    test::WriteWav(path, 22050, channels, data);
}

// Each value goes through the checks of loading whether it comes from the settings file or -s:
// the two runs write the same bytes.
TEST(SettingsFileCliTest, SetValuesPassTheLoadChecks) {
    struct Case {
        const char* format;
        int channels;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"mp3", 2, {"AutoDestMP3EncodingParam=0", "MP3ChannelMode=2"}},  // joint stereo
        {"mp3", 1, {"AmplifyMp3=1", "AmplifyMp3Coeff=5"}},               // 10 percent
        {"wav", 1, {"AmplifyWav=1", "AmplifyWavCoeff=5000"}},            // 3000 percent
        {"wav", 1, {"AutoDestWAVEncodingParam=0", "WAVSampleRate=22050", "WAVChannelNum=7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        TempDir dir;
        test::CliRunner cli(dir.path());
        WriteQuietWav(dir / "in.wav", c.channels);
        const std::string out = std::string("in.") + c.format;

        std::string file = "[Options]\n";
        for (const std::string& v : c.values) file += v + "\n";
        WriteFile(cli.Config(), file);
        Result fromFile = cli.Run({"-f", c.format, "-o", dir / "file", dir / "in.wav"});
        ASSERT_EQ(fromFile.code, 0) << fromFile.err;

        WriteFile(cli.Config(), "");
        std::vector<std::string> args{"-f", c.format, "-o", dir / "set"};
        for (const std::string& v : c.values) args.insert(args.end(), {"-s", v});
        args.push_back(dir / "in.wav");
        Result fromSet = cli.Run(args);
        ASSERT_EQ(fromSet.code, 0) << fromSet.err;

        const std::string bytes = ReadFile(dir / "file/" + out);
        EXPECT_FALSE(bytes.empty());
        EXPECT_TRUE(bytes == ReadFile(dir / "set/" + out)) << "the two runs differ";
    }

    // What the checks made of them, read back by independent decoders.
    TempDir dir;
    test::CliRunner cli(dir.path());
    WriteQuietWav(dir / "in.wav", 1);
    WriteQuietWav(dir / "st.wav", 2);
    ASSERT_EQ(cli.Run({"-s", "AutoDestMP3EncodingParam=0", "-s", "MP3ChannelMode=2", "-o",
                       dir / "o", dir / "st.wav"})
                  .code,
              0);
    EXPECT_EQ(test::DecodeMp3(dir / "o/st.mp3").mode, 1) << "joint stereo";
    ASSERT_EQ(cli.Run({"-f", "wav", "-s", "AmplifyWav=1", "-s", "AmplifyWavCoeff=5000", "-s",
                       "AutoDestWAVEncodingParam=0", "-s", "WAVSampleRate=22050", "-s",
                       "WAVChannelNum=7", "-o", dir / "o", dir / "in.wav"})
                  .code,
              0);
    const test::DecodedWav in = test::ReadWav(dir / "in.wav"),
                           wav = test::ReadWav(dir / "o/in.wav");
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.samples.size(), in.samples.size() * 2);
    for (size_t i = 0; i < in.samples.size(); ++i)
        ASSERT_EQ(wav.samples[2 * i], in.samples[i] * 30) << i;
}

// A value that fails its check, from the settings file or from -s, is noted on stderr and the
// run goes on with what stands in for it: the output is the one the stand-in value gives.
TEST(SettingsFileCliTest, BadValuesFallBackWithANote) {
    struct Case {
        const char* format;
        int channels;
        std::vector<std::string> with;  // what makes the value count
        const char* bad;
        const char* fallback;
    };
    const std::vector<std::string> manualWav = {"AutoDestWAVEncodingParam=0"};
    const Case cases[] = {
        {"wav", 1, manualWav, "WAVSampleRate=1", "44100"},
        {"wav", 1, manualWav, "WAVSampleRate=2000000000", "44100"},
        {"wav", 1, manualWav, "WAVBitsPerSample=7", "16"},
        {"wav", 1, manualWav, "WAVBitsPerSample=12", "16"},
        {"wav", 1, manualWav, "WAVBitsPerSample=20", "16"},
        {"mp3", 1, {"AutoDestMP3EncodingParam=0"}, "MP3SampleRate=12345", "44100"},
        {"aac", 2, {"AutoDestAACEncodingParam=0"}, "AACBlockType=9", "0"},
        {"m4a", 2, {"AutoDestM4AEncodingParam=0"}, "M4ABlockType=9", "0"},
        {"aac", 1, {"AmplifyAAC=1"}, "AmplifyAACCoef=1000000", "3000"},  // not a square wave
        {"m4a", 1, {"AmplifyM4A=1"}, "AmplifyM4ACoef=5", "10"},          // percent, as the others
        {"amr", 1, {}, "AMRMode=9", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        TempDir dir;
        test::CliRunner cli(dir.path());
        WriteQuietWav(dir / "in.wav", c.channels);
        const std::string bad = c.bad;
        const std::string name = bad.substr(0, bad.find('='));
        const std::string note =
            "brevimo-cli: settings: " + bad + " is out of range; using " + c.fallback + "\n";
        const std::string out = std::string("in.") + c.format;
        auto run = [&](const std::string& file, const std::vector<std::string>& sets,
                       const std::string& folder) {
            WriteFile(cli.Config(), "[Options]\n" + file);
            std::vector<std::string> args{"-q", "-f", c.format, "-o", dir / folder};
            for (const std::string& v : c.with) args.insert(args.end(), {"-s", v});
            for (const std::string& v : sets) args.insert(args.end(), {"-s", v});
            args.push_back(dir / "in.wav");
            return cli.Run(args);
        };

        const Result fromFile = run(bad + "\n", {}, "file");
        EXPECT_EQ(fromFile.code, 0) << fromFile.err;
        EXPECT_EQ(fromFile.err, note);
        const Result fromSet = run("", {bad}, "set");
        EXPECT_EQ(fromSet.code, 0) << fromSet.err;
        EXPECT_EQ(fromSet.err, note);
        const Result standIn = run("", {name + "=" + c.fallback}, "standin");
        ASSERT_EQ(standIn.code, 0) << standIn.err;
        EXPECT_EQ(standIn.err, "");

        const std::string bytes = ReadFile(dir / "standin/" + out);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(ReadFile(dir / "file/" + out) == bytes) << "the settings file's run differs";
        EXPECT_TRUE(ReadFile(dir / "set/" + out) == bytes) << "the -s run differs";
    }
}

// A text typed into the settings file by hand, with commas, semicolons and spaces, reaches the
// tag as typed; texts that QSettings itself quoted read back as before.
TEST(SettingsFileCliTest, HandWrittenTextsKeepTheirCharacters) {
    TempDir dir;
    test::CliRunner cli(dir.path());
    WriteQuietWav(dir / "in.wav", 1);
    WriteFile(cli.Config(),
              "[Options]\n"
              "MP3ID3TagType=0\n"
              "MP3WriteID3Version=2\n"
              "MP3Tag\\TitleAsFileName=0\n"
              "MP3Tag\\Title=Hello, World\n"
              "MP3Tag\\Genre=Rock ; x\n"
              "MP3Tag\\Comment=a,b,,c\n"
              "MP3Tag\\Artist=\"Quoted, kept\"\n"
              "MP3Tag\\Copyright=He said \"hi\", twice\n"
              "MP3Tag\\Album=  spaced ,  out  \n"
              "[Options/MP3Tag]\n"
              "Composer=Me; You, Them\n");
    Result r = cli.Run({"-o", dir / "out", dir / "in.wav"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto tags = FfmpegTags(dir / "out/in.mp3");
    EXPECT_EQ(tags["title"], "Hello, World");
    EXPECT_EQ(tags["genre"], "Rock ; x");
    EXPECT_EQ(tags["comment"], "a,b,,c");
    EXPECT_EQ(tags["artist"], "Quoted, kept");
    EXPECT_EQ(tags["copyright"], "He said \"hi\", twice");
    EXPECT_EQ(tags["album"], "spaced ,  out");
    EXPECT_EQ(tags["composer"], "Me; You, Them");
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace brevimo
