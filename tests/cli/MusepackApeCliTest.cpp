// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// brevimo-cli over Musepack files from mpcenc and a Monkey's Audio file from the Java encoder:
// listed with their true length and bit rate, converted to WAV in full.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>

#include "platform/DecodeFixtures.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::RunProgram;
using test::TempDir;

constexpr int kRate = 44100;
// The most a Musepack file's decoded length may differ from its source tone's, in frames.
constexpr int64_t kMusepackFrame = 1152;

struct Input {
    std::string name;
    int seconds;
    std::vector<std::string> encode;  // the encoder's command, without input and output
};

// Reads the whole file through libsndfile as interleaved 16-bit samples; if it cannot be opened,
// frames becomes -1 and the vector stays empty, so a missing output fails both the sample
// comparison and the length check.
std::vector<int16_t> ReadWav(const std::string& path, int64_t& frames) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    frames = -1;
    if (!f) return {};
    frames = info.frames;
    std::vector<int16_t> pcm(static_cast<size_t>(info.frames * info.channels));
    sf_readf_short(f, pcm.data(), info.frames);
    sf_close(f);
    return pcm;
}

TEST(MusepackApeCli, ListedWithTheirLengthAndConvertedInFull) {
    TempDir dir;
    fs::create_directories(dir / "in");
    // Each input's seconds sets the tone's length, the length the list must show and the divisor
    // of its expected bit rate.
    const Input inputs[] = {
        {"short.mpc", 3, {"mpcenc", "--silent", "--radio"}},
        {"long.mpc", 10, {"mpcenc", "--silent", "--insane"}},
        {"lossless.ape", 3, {"jmac", "c2"}},
    };
    std::vector<std::string> paths;
    for (const Input& in : inputs) {
        const std::string tone = dir / ("in/" + in.name + ".wav");
        test::WriteTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 2, in.seconds * kRate);
        std::vector<std::string> argv = in.encode;
        argv.insert(argv.end(), {tone, dir / ("in/" + in.name)});
        ASSERT_EQ(RunProgram(argv), 0) << in.name;
        paths.push_back(dir / ("in/" + in.name));
    }
    const test::CliRunner cli(dir.path());

    std::vector<std::string> args = {"-l"};
    args.insert(args.end(), paths.begin(), paths.end());
    test::CliResult r = cli.Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string expected;
    for (size_t i = 0; i < paths.size(); ++i) {
        // The listed bit rate is the file's size in bits per second of sound, in kbit/s, rounded
        // to the nearest: a 3 s file of 100000 bytes gives 800 / 3 = 266.67, plus 0.5, so 267
        // kbps.
        const int kbps = static_cast<int>(static_cast<double>(fs::file_size(paths[i])) * 8 /
                                              1000 / inputs[i].seconds +
                                          0.5);
        // Every input is under a minute, so minutes are always 00 and seconds are padded to two
        // digits: 3 gives "00:03", 10 gives "00:10".
        expected += paths[i] + "\t00:" + (inputs[i].seconds < 10 ? "0" : "") +
                    std::to_string(inputs[i].seconds) + "\t" + std::to_string(kbps) +
                    " kbps\t44100 Hz\tStereo\n";
    }
    EXPECT_EQ(r.out, expected);

    args = {"-q", "-f", "wav", "-o", dir / "out", "-s", "AutoDestWAVEncodingParam=1"};
    args.insert(args.end(), paths.begin(), paths.end());
    r = cli.Run(args);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.name);
        int64_t frames = 0, inputFrames = 0;
        const std::vector<int16_t> out =
            ReadWav(dir / ("out/" + fs::path(in.name).stem().string() + ".wav"), frames);
        const std::vector<int16_t> input = ReadWav(dir / ("in/" + in.name + ".wav"), inputFrames);
        // Monkey's Audio keeps every sample, so its WAV must equal the source tone exactly; a
        // Musepack output differs in sound and is held only to its length.
        if (fs::path(in.name).extension() == ".ape") {
            EXPECT_TRUE(out == input) << "not sample-exact: " << frames << " frames";
        } else {
            EXPECT_LE(std::llabs(frames - inputFrames), kMusepackFrame);
        }
    }
}

}  // namespace
}  // namespace brevimo
