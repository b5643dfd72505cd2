// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// brevimo-cli on files that only the FFmpeg sources open: the list line of each and its WAV
// conversion, checked against the ffmpeg tool's decode of the same file. The AMR files among
// them are read by our own reader over the opencore decoders, and checked against those.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>

#include "base/PathUtils.h"
#include "sources/FFmpegFixtures.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"
#include "writers/AmrDecode.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::FFmpegFixtures;
using test::ReadFile;
using test::TempDir;

using Result = test::CliResult;

class FFmpegCliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        files = new FFmpegFixtures;
        made = files->Make(dir->path());
        // A copy of the program without the decode plug-ins beside it, so that these files
        // reach the FFmpeg sources whatever their extension.
        program = dir->path() + "/bin/brevimo-cli";
        fs::create_directories(dir->path() + "/bin");
        fs::copy_file(BREVIMO_CLI_PATH, program);
        if (made) {
            unknown = dir->path() + "/clip.xyz";
            fs::copy_file(files->video, unknown);
        }
    }
    static void TearDownTestSuite() {
        delete files;
        delete dir;
    }
    void SetUp() override { ASSERT_TRUE(made) << "fixtures could not be made"; }

    Result Run(const std::vector<std::string>& args) {
        return test::CliRunner(work.path(), program).Run(args);
    }

    static TempDir* dir;
    static FFmpegFixtures* files;
    static bool made;
    static std::string unknown;  // the video under an extension no source claims
    static std::string program;
    TempDir work;
};
TempDir* FFmpegCliTest::dir = nullptr;
FFmpegFixtures* FFmpegCliTest::files = nullptr;
bool FFmpegCliTest::made = false;
std::string FFmpegCliTest::unknown;
std::string FFmpegCliTest::program;

// The list line of `path` in `out`, split at its tabs, without the path.
std::vector<std::string> ListFields(const std::string& out, const std::string& path) {
    for (const std::string& line : SplitText(out, '\n')) {
        std::vector<std::string> fields = SplitText(line, '\t');
        if (!fields.empty() && fields[0] == path)
            return std::vector<std::string>(fields.begin() + 1, fields.end());
    }
    return {};
}

using Wav = test::DecodedWav;
using test::ReadWav;

// Interleaved 16-bit samples as the sources deliver the ffmpeg tool's float decode.
std::vector<int16_t> FromFloat(const std::vector<float>& f) {
    std::vector<int16_t> out;
    out.reserve(f.size());
    for (float v : f) out.push_back(test::FloatTo16Reference(v));
    return out;
}

TEST_F(FFmpegCliTest, ListsEachFile) {
    Result r = Run({"--list", files->video, files->videoOnly, files->surround, files->noDuration,
                    files->amr, files->awb, files->truncated, unknown});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "") << "the libraries print nothing of their own";
    using Fields = std::vector<std::string>;
    const Fields video = ListFields(r.out, files->video);
    ASSERT_EQ(video.size(), 4u) << r.out;
    EXPECT_EQ(video[0], "00:02");
    EXPECT_TRUE(video[1].size() == 8 && video[1].ends_with(" kbps")) << video[1];  // "1xx kbps"
    EXPECT_EQ(Fields(video.begin() + 2, video.end()), (Fields{"44100 Hz", "Stereo"}));
    // Without sound the file is still listed, without audio facts.
    EXPECT_EQ(ListFields(r.out, files->videoOnly), (Fields{"00:02", "", "", "Mono"}));
    EXPECT_EQ(ListFields(r.out, files->surround), (Fields{"00:01", "448 kbps", "48000 Hz", "5.1"}));
    EXPECT_EQ(ListFields(r.out, files->noDuration), (Fields{"", "", "44100 Hz", "Stereo"}));
    EXPECT_EQ(ListFields(r.out, files->amr), (Fields{"00:01", "12 kbps", "8000 Hz", "Mono"}));
    EXPECT_EQ(ListFields(r.out, files->awb), (Fields{"00:01", "23 kbps", "16000 Hz", "Mono"}));
    EXPECT_EQ(ListFields(r.out, files->truncated), video);
    EXPECT_EQ(ListFields(r.out, unknown), video);
}

TEST_F(FFmpegCliTest, ConvertsEachFileToWav) {
    const std::string out = work / "out";
    Result r = Run({"-q", "-f", "wav", "-o", out, "-s", "AutoDestWAVEncodingParam=1", files->video,
                    files->videoOnly, files->surround, files->noDuration, files->amr, files->awb,
                    files->truncated, unknown});
    EXPECT_EQ(r.code, 1) << "the video without sound fails";
    EXPECT_EQ(r.out, files->video + "\tvideo.wav\n" + files->videoOnly + "\tConversion Failure\n" +
                         files->surround + "\tsurround.wav\n" + files->noDuration +
                         "\tno-duration.wav\n" + files->amr + "\tspeech.wav\n" + files->awb +
                         "\tspeech_1.wav\n" + files->truncated + "\ttruncated.wav\n" + unknown +
                         "\tclip.wav\n");
    EXPECT_FALSE(FileExists(out + "/video-only.wav"));

    struct Case {
        std::string output;
        int rate, channels;
        std::vector<int16_t> expected;
    };
    const std::vector<int16_t> video = FromFloat(test::DecodeFloat(files->video));
    const Case cases[] = {
        {"video.wav", 44100, 2, video},
        {"clip.wav", 44100, 2, video},
        // "Same as the source" keeps every channel of the 5.1 track.
        {"surround.wav", 48000, 6, FromFloat(test::DecodeFloat(files->surround))},
        {"no-duration.wav", 44100, 2, test::DecodeS16(files->noDuration)},
        // AMR goes through our own reader: the opencore decoders' samples.
        {"speech.wav", 8000, 1, test::DecodeAmrFrames(files->amr).samples},
        {"speech_1.wav", 16000, 1, test::DecodeAmrFrames(files->awb).samples},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        Wav w = ReadWav(out + "/" + c.output);
        EXPECT_EQ(w.samplerate, c.rate);
        EXPECT_EQ(w.channels, c.channels);
        ASSERT_FALSE(c.expected.empty());
        EXPECT_EQ(w.samples, c.expected);
    }
    // The cut-off copy keeps the part it has, as decoded from the whole file.
    Wav cut = ReadWav(out + "/truncated.wav");
    ASSERT_GT(cut.samples.size(), video.size() / 3);
    ASSERT_LT(cut.samples.size(), video.size());
    const size_t n = cut.samples.size() - 4096;
    EXPECT_TRUE(std::equal(cut.samples.begin(), cut.samples.begin() + n, video.begin()));
}

}  // namespace
}  // namespace brevimo
