// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A surround source converted to a two-channel format is mixed down, not cut to its front pair:
// a tone only in the centre, or only in the surrounds, reaches a stereo and a mono lossy output
// at the level `ffmpeg -ac 2` / `-ac 1` gives for the same source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

using test::TempDir;

bool Sh(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// RMS in dB of the decoded file from 0.5 s to 1.5 s (the tone is steady there, whatever the
// codec's delay), over every channel; -200 when it cannot be decoded.
double LevelDb(const std::string& path) {
    std::vector<float> samples;
    if (FILE* p = ::popen(("ffmpeg -nostdin -v error -i '" + path +
                           "' -af atrim=0.5:1.5 -f f32le -c:a pcm_f32le -")
                              .c_str(),
                          "r")) {
        float buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, sizeof(float), 4096, p)) > 0)
            samples.insert(samples.end(), buffer, buffer + n);
        ::pclose(p);
    }
    if (samples.empty()) return -200;
    double sum = 0;
    for (float v : samples) sum += static_cast<double>(v) * v;
    return 10 * std::log10(sum / static_cast<double>(samples.size()) + 1e-20);
}

TEST(SurroundMixdownCli, CentreAndSurroundsReachStereoAndMonoAtFFmpegLevels) {
    TempDir dir;
    const std::string d = dir.path();
    // A 2-second 1 kHz tone panned into the named channels of a layout.
    const std::string tone = "ffmpeg -nostdin -y -f lavfi -i sine=f=1000:d=2:sample_rate=48000 ";
    struct Case {
        const char* name;
        std::string make;
    };
    auto pan = [&](const char* layout, const char* channels, const char* codec, const char* name) {
        return tone + "-af 'pan=" + layout + "|" + channels + "' " + codec + " " + name;
    };
    // Each name's stem is its own, so that every MP3 keeps the name of its source.
    const Case cases[] = {
        {"c-wav16.wav", pan("5.1", "c2=c0", "-c:a pcm_s16le", "c-wav16.wav")},
        {"s-wav16.wav", pan("5.1", "c4=c0|c5=c0", "-c:a pcm_s16le", "s-wav16.wav")},
        {"c-wav24.wav", pan("5.1", "c2=c0", "-c:a pcm_s24le", "c-wav24.wav")},
        {"s-wav24.wav", pan("5.1", "c4=c0|c5=c0", "-c:a pcm_s24le", "s-wav24.wav")},
        {"c-aiff.aiff", pan("5.1", "c2=c0", "-c:a pcm_s16be", "c-aiff.aiff")},
        {"s-aiff.aiff", pan("5.1", "c4=c0|c5=c0", "-c:a pcm_s16be", "s-aiff.aiff")},
        {"c-ac3.ac3", pan("5.1", "c2=c0", "-c:a ac3 -b:a 448k", "c-ac3.ac3")},
        {"s-ac3.ac3", pan("5.1", "c4=c0|c5=c0", "-c:a ac3 -b:a 448k", "s-ac3.ac3")},
        {"c-quad.wav", pan("4.0", "c2=c0", "-c:a pcm_s16le", "c-quad.wav")},
        {"s-quad.wav", pan("4.0", "c3=c0", "-c:a pcm_s16le", "s-quad.wav")},
        {"c-71.wav", pan("7.1", "c2=c0", "-c:a pcm_s16le", "c-71.wav")},
        {"s-71.wav", pan("7.1", "c4=c0|c5=c0|c6=c0|c7=c0", "-c:a pcm_s16le", "s-71.wav")},
    };
    for (const Case& c : cases) ASSERT_TRUE(Sh("cd '" + d + "' && " + c.make)) << c.make;
    // A film: a small video stream with a 5.1 AAC track.
    const std::string film =
        "ffmpeg -nostdin -y -f lavfi -i testsrc=size=64x48:rate=10:d=2 -f lavfi -i "
        "sine=f=1000:d=2:sample_rate=48000 -filter_complex '[1:a]pan=5.1|";
    ASSERT_TRUE(Sh("cd '" + d + "' && " + film +
                   "c2=c0[a]' -map 0:v -map '[a]' -c:v mpeg4 -c:a aac -b:a 384k c-film.mp4"));
    ASSERT_TRUE(Sh("cd '" + d + "' && " + film +
                   "c4=c0|c5=c0[a]' -map 0:v -map '[a]' -c:v mpeg4 -c:a aac -b:a 384k s-film.mp4"));
    std::vector<std::string> names;
    for (const Case& c : cases) names.push_back(c.name);
    names.push_back("c-film.mp4");
    names.push_back("s-film.mp4");

    // Stereo MP3, mono MP3 (mode 3, the mixed mono type) and mono Ogg.
    struct Target {
        const char* what;
        const char* ac;
        const char* format;
        const char* extension;
        std::vector<std::string> settings;
    };
    const Target targets[] = {
        {"stereo", "2", "mp3", ".mp3", {"AutoDestMP3EncodingParam=1"}},
        {"mono", "1", "ogg", ".ogg", {"AutoDestOGGEncodingParam=0", "OGGChannels=1"}},
        {"mp3-mono",
         "1",
         "mp3",
         ".mp3",
         {"AutoDestMP3EncodingParam=0", "MP3ChannelMode=3", "MonoType=0"}},
    };
    for (const Target& t : targets) {
        const std::string out = d + "/" + t.what;
        std::vector<std::string> args = {"-q", "-f", t.format, "-o", out};
        for (const std::string& s : t.settings) {
            args.push_back("-s");
            args.push_back(s);
        }
        for (const std::string& n : names) args.push_back(d + "/" + n);
        TempDir work;
        const test::CliResult r = test::CliRunner(work.path()).Run(args);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        for (const std::string& n : names) {
            SCOPED_TRACE(std::string(t.what) + " from " + n);
            const std::string stem = n.substr(0, n.rfind('.'));
            const std::string reference = out + "/" + stem + "-ref.wav";
            ASSERT_TRUE(Sh("ffmpeg -nostdin -y -i '" + d + "/" + n + "' -vn -ac " + t.ac +
                           " -c:a pcm_s16le '" + reference + "'"));
            const double expected = LevelDb(reference);
            ASSERT_GT(expected, -40) << "the reference mix carries the tone";
            EXPECT_NEAR(LevelDb(out + "/" + stem + t.extension), expected, 0.5);
        }
    }
}

}  // namespace
}  // namespace brevimo
