// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real brevimo-cli binary on AIFF and AU inputs that our own readers decode: the WAV
// files it writes must hold exactly what the readers deliver.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>

#include "sources/OwnReaders.h"
#include "sources/ReaderTestSupport.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

using Result = test::CliResult;

class AiffAuCliTest : public ::testing::Test {
protected:
    TempDir dir;
    Result Run(const std::vector<std::string>& args) {
        return test::CliRunner(dir.path()).Run(args);
    }
};

using Wav = test::DecodedWav;
using test::ReadWav;

// The samples of channel `channel` of an interleaved WAV.
std::vector<int> Channel(const Wav& w, int channel) {
    std::vector<int> v;
    for (size_t i = static_cast<size_t>(channel); i < w.samples.size(); i += w.channels)
        v.push_back(w.samples[i]);
    return v;
}

TEST_F(AiffAuCliTest, ConvertsAiffAndAuToWav) {
    fs::create_directories(dir / "in");
    // DWVW AIFF-C, which the FFmpeg source refuses: the AIFF reader is the one that takes it.
    const int dwvwFrames = 44100 * 2;
    ASSERT_TRUE(test::WriteWithSndfile(dir / "in/dwvw.aifc", SF_FORMAT_AIFF | SF_FORMAT_DWVW_16, 1,
                                       44100, test::MakeSignal(dwvwFrames, 1)));
    // Little-endian 16-bit stereo AU, G.721 AU, and a four-channel AU that the AU reader leaves
    // to the FFmpeg source.
    ASSERT_TRUE(test::WriteWithSndfile(dir / "in/pcm.au",
                                       SF_FORMAT_AU | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, 22050,
                                       test::MakeSignal(22050, 2)));
    ASSERT_TRUE(test::WriteWithSndfile(dir / "in/g721.au", SF_FORMAT_AU | SF_FORMAT_G721_32, 1,
                                       8000, test::MakeSignal(8000, 1)));
    ASSERT_TRUE(test::WriteWithSndfile(dir / "in/four.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 4, 8000,
                                       test::MakeSignal(4000, 4)));
    ASSERT_EQ(ReadFile(dir / "in/pcm.au").substr(0, 4), "dns.");

    Result r = Run({"-f", "wav", "-o", dir / "out", dir / "in/dwvw.aifc", dir / "in/pcm.au",
                    dir / "in/g721.au", dir / "in/four.au"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "in/dwvw.aifc") + "\tdwvw.wav\n" + (dir / "in/pcm.au") + "\tpcm.wav\n" +
                         (dir / "in/g721.au") + "\tg721.wav\n" + (dir / "in/four.au") +
                         "\tfour.wav\n");

    // DWVW: the top 16 bits of libsndfile's decoding; the stream's flush samples may follow.
    Wav dwvw = ReadWav(dir / "out/dwvw.wav");
    test::Reference dwvwRef = test::ReadWithSndfile(dir / "in/dwvw.aifc");
    EXPECT_EQ(dwvw.samplerate, 44100);
    EXPECT_EQ(dwvw.channels, 1);
    ASSERT_GE(dwvw.samples.size(), dwvwRef.ints.size());
    EXPECT_LE(dwvw.samples.size(), dwvwRef.ints.size() + 12);
    int mismatches = 0;
    for (size_t i = 0; i < dwvwRef.ints.size(); ++i)
        mismatches += dwvw.samples[i] != dwvwRef.ints[i] >> 16;
    EXPECT_EQ(mismatches, 0);

    // Little-endian PCM comes out exactly as libsndfile reads it.
    Wav pcm = ReadWav(dir / "out/pcm.wav");
    test::Reference pcmRef = test::ReadWithSndfile(dir / "in/pcm.au");
    EXPECT_EQ(pcm.samplerate, 22050);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.samples, pcmRef.shorts);

    // G.721: every code of the file, as the reader decodes it.
    Wav g721 = ReadWav(dir / "out/g721.wav");
    EXPECT_EQ(g721.samplerate, 8000);
    EXPECT_EQ(g721.channels, 1);
    CAuReader reader;
    ASSERT_EQ(reader.Open(dir / "in/g721.au", 0), 1);
    EXPECT_EQ(Channel(g721, 0), test::ReadAll(reader).left);

    // Four channels, through the FFmpeg source: every channel, as "same as the source" keeps
    // them.
    Wav four = ReadWav(dir / "out/four.wav");
    test::Reference fourRef = test::ReadWithSndfile(dir / "in/four.au");
    ASSERT_EQ(four.channels, 4);
    ASSERT_EQ(four.frames, 4000);
    EXPECT_EQ(four.samples, fourRef.shorts);
}

TEST_F(AiffAuCliTest, ListsTheReadersFacts) {
    // 4000 bytes of 8 kHz G.721: 8000 codes, one second, 32 kbit/s.
    std::string g721 = ".snd" + test::Be32(24) + test::Be32(4000) + test::Be32(23) +
                       test::Be32(8000) + test::Be32(1) + std::string(4000, '\x11');
    WriteFile(dir / "g721.au", g721);
    ASSERT_TRUE(test::WriteWithSndfile(dir / "dwvw.aiff", SF_FORMAT_AIFF | SF_FORMAT_DWVW_24, 1,
                                       48000, test::MakeSignal(48000 * 3, 1)));
    const uint64_t dwvwBytes = fs::file_size(dir / "dwvw.aiff");
    Result r = Run({"-l", dir / "g721.au", dir / "dwvw.aiff"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "g721.au") + "\t00:01\t32 kbps\t8000 Hz\tMono\n" + (dir / "dwvw.aiff") +
                         "\t00:03\t" + std::to_string(dwvwBytes / (3 * 125)) +
                         " kbps\t48000 Hz\tMono\n");
}

// Files no source can read fail to load and nothing is written for them; the others convert.
TEST_F(AiffAuCliTest, UnreadableFilesFailCleanly) {
    fs::create_directories(dir / "in");
    WriteFile(dir / "in/junk.au", ".snd but nothing that follows makes sense");
    WriteFile(dir / "in/junk.aiff", std::string("FORM\0\0\0\x04", 8) + "AIFF");
    WriteFile(dir / "in/ok.snd", ".snd" + test::Be32(24) + test::Be32(4) + test::Be32(3) +
                                     test::Be32(8000) + test::Be32(1) + test::Be16(-300) +
                                     test::Be16(300));
    const std::string junkAu = ReadFile(dir / "in/junk.au");
    Result r = Run({"-f", "wav", "-o", dir / "out", dir / "in/junk.au", dir / "in/junk.aiff",
                    dir / "in/ok.snd"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Failed to load the following files.\n\n" + (dir / "in/junk.au") + "\n" +
                         (dir / "in/junk.aiff") + "\n");
    // The load failures are on stdout too, before the first conversion.
    EXPECT_EQ(r.out, (dir / "in/junk.au") + "\tFailed to load\n" + (dir / "in/junk.aiff") +
                         "\tFailed to load\n" + (dir / "in/ok.snd") + "\tok.wav\n");
    EXPECT_EQ(ReadWav(dir / "out/ok.wav").samples, (std::vector<short>{-300, 300}));
    EXPECT_FALSE(fs::exists(dir / "out/junk.wav"));
    EXPECT_EQ(ReadFile(dir / "in/junk.au"), junkAu);
}

}  // namespace
}  // namespace brevimo
