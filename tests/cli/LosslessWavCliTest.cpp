// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WAV output "same as the source" keeps every bit and every channel: sources of each width,
// container and channel count convert (with --verify) to WAV files that the ffmpeg tool decodes
// to exactly the source's samples, in the source's width, channel count and speaker layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/PathUtils.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::TempDir;

// Runs a shell command; true when it succeeded.
bool Sh(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command prints.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// The stream's codec, sample rate, channels and layout as ffprobe names them.
std::string Facts(const std::string& path) {
    return Capture(
        "ffprobe -v error -select_streams a:0 -show_entries "
        "stream=codec_name,sample_rate,channels,channel_layout -of csv=p=0 '" +
        path + "'");
}

// Every sample as a 64-bit float, which holds 8- to 32-bit integers and float exactly.
std::string Samples(const std::string& path) {
    return Capture("ffmpeg -nostdin -v error -i '" + path + "' -f f64le -");
}

TEST(LosslessWavCli, AutoKeepsEverySampleWidthAndChannel) {
    TempDir dir;
    const std::string d = dir.path();
    const std::string tone = "synth 1 sine 440 sine 661 sine 883 sine 1201 sine 1597 sine 1999";
    struct Case {
        const char* name;
        std::string make;      // shell command that writes the source as `name`
        const char* settings;  // extra -s, or empty
        const char* codec;     // of the output
        const char* channels;  // and its channels and layout, as ffprobe says them
    };
    const Case cases[] = {
        {"s16.wav", "sox -n -b 16 -r 44100 -c 2 s16.wav " + std::string(tone), "", "pcm_s16le",
         "2,stereo"},
        {"s24.wav", "sox -n -b 24 -r 48000 -c 2 s24.wav " + std::string(tone), "", "pcm_s24le",
         "2,stereo"},
        {"s32.wav", "sox -n -b 32 -r 48000 -c 2 s32.wav " + std::string(tone), "", "pcm_s32le",
         "2,stereo"},
        {"f32.wav", "sox -n -e floating-point -b 32 -r 44100 -c 2 f32.wav " + std::string(tone), "",
         "pcm_f32le", "2,stereo"},
        {"s24.aiff", "sox -n -b 24 -r 44100 -c 2 s24.aiff " + std::string(tone), "", "pcm_s24le",
         "2,stereo"},
        {"s24.au", "sox -n -b 24 -r 44100 -c 2 s24.au " + std::string(tone), "", "pcm_s24le",
         "2,stereo"},
        {"f32.au", "sox -n -e floating-point -b 32 -r 32000 -c 1 f32.au " + std::string(tone), "",
         "pcm_f32le", "1,mono"},
        {"u8.wav", "sox -n -b 8 -r 22050 -c 2 u8.wav " + std::string(tone), "", "pcm_u8",
         "2,stereo"},
        {"mono.wav", "sox -n -b 16 -r 44100 -c 1 mono.wav " + std::string(tone), "", "pcm_s16le",
         "1,mono"},
        {"six.wav", "sox -n -b 16 -r 48000 -c 6 six.wav " + std::string(tone), "", "pcm_s16le",
         "6,5.1"},
        {"six24.wav", "sox -n -b 24 -r 48000 -c 6 six24.wav " + std::string(tone), "", "pcm_s24le",
         "6,5.1"},
        {"eight.wav", "sox -n -b 16 -r 48000 -c 8 eight.wav " + std::string(tone), "", "pcm_s16le",
         "8,7.1"},
        {"hires.flac", "sox -n -b 24 -r 96000 -c 2 hires.flac " + std::string(tone), "",
         "pcm_s24le", "2,stereo"},
        {"s24.wv",
         "sox -n -b 24 -r 44100 -c 2 src.wav " + std::string(tone) +
             " && wavpack -q src.wav -o s24.wv",
         "", "pcm_s24le", "2,stereo"},
        {"ulaw.au", "sox -n -r 8000 -c 1 -e u-law ulaw.au " + std::string(tone), "", "pcm_s16le",
         "1,mono"},
        // A chosen 24 bits widens a 16-bit source without changing a sample.
        {"widen.wav", "sox -n -b 16 -r 44100 -c 2 widen.wav " + std::string(tone),
         "AutoDestWAVEncodingParam=0 WAVSampleRate=0 WAVChannelNum=0 WAVBitsPerSample=24",
         "pcm_s24le", "2,stereo"},
    };
    for (const Case& c : cases) ASSERT_TRUE(Sh("cd '" + d + "' && " + c.make)) << c.make;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = d + "/out";
        std::vector<std::string> args = {"-q", "-f",       "wav", "-o",
                                         out,  "--verify", "-s",  "AutoDestWAVEncodingParam=1"};
        for (const std::string& s : SplitText(c.settings, ' ')) {
            if (s.empty()) continue;
            args.push_back("-s");
            args.push_back(s);
        }
        args.push_back(d + "/" + c.name);
        TempDir work;
        const test::CliResult r = test::CliRunner(work.path()).Run(args);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        std::string stem = c.name;
        stem = stem.substr(0, stem.rfind('.'));
        const std::string output = out + "/" + stem + ".wav";
        const std::string source = d + "/" + c.name;
        // codec,rate,channels,layout: the source's rate, the expected rest.
        const std::vector<std::string> facts = SplitText(Facts(output), ',');
        const std::vector<std::string> sourceFacts = SplitText(Facts(source), ',');
        ASSERT_GE(facts.size(), 4u);
        ASSERT_GE(sourceFacts.size(), 2u);
        EXPECT_EQ(facts[0], c.codec);
        EXPECT_EQ(facts[1], sourceFacts[1]);
        // The channel count and speakers: a plain PCM header (mono, stereo at 8 or 16 bits)
        // names no speakers, the extensible one does.
        const std::string layout = facts[3].substr(0, facts[3].find('\n'));
        const std::vector<std::string> expect = SplitText(c.channels, ',');
        EXPECT_EQ(facts[2], expect[0]);
        if (layout != "unknown" || std::stoi(expect[0]) > 2) {
            EXPECT_EQ(layout, expect[1]);
        }
        const std::string expected = Samples(source);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(Samples(output) == expected) << "the samples differ";
        std::remove(output.c_str());
    }
}

}  // namespace
}  // namespace brevimo
