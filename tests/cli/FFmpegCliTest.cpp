// brevimo-cli on files that only the FFmpeg sources open: the list line of each and its WAV
// conversion, checked against the ffmpeg tool's decode of the same file.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/core/PathUtils.h"
#include "sources/FFmpegFixtures.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::FFmpegFixtures;
using test::ReadFile;
using test::TempDir;

struct Result {
    int code = -1;
    std::string out, err;
};

class FFmpegCliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        files = new FFmpegFixtures;
        made = files->Make(dir->path());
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

    // Runs the binary with a config file and a home of its own.
    Result Run(const std::vector<std::string>& args) {
        const std::string home = work / "home", out = work / "stdout", err = work / "stderr";
        fs::create_directories(home);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(99);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
            const std::string config = work / "brevimo.conf";
            std::vector<char*> argv{const_cast<char*>(BREVIMO_CLI_PATH),
                                    const_cast<char*>("--config"),
                                    const_cast<char*>(config.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(BREVIMO_CLI_PATH, argv.data());
            _exit(98);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        Result r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

    static TempDir* dir;
    static FFmpegFixtures* files;
    static bool made;
    static std::string unknown;  // the video under an extension no source claims
    TempDir work;
};
TempDir* FFmpegCliTest::dir = nullptr;
FFmpegFixtures* FFmpegCliTest::files = nullptr;
bool FFmpegCliTest::made = false;
std::string FFmpegCliTest::unknown;

// The list line of `path` in `out`, split at its tabs, without the path.
std::vector<std::string> ListFields(const std::string& out, const std::string& path) {
    for (const std::string& line : SplitText(out, '\n')) {
        std::vector<std::string> fields = SplitText(line, '\t');
        if (!fields.empty() && fields[0] == path)
            return std::vector<std::string>(fields.begin() + 1, fields.end());
    }
    return {};
}

struct Wav {
    SF_INFO info{};
    std::vector<int16_t> samples;  // interleaved
};

Wav ReadWav(const std::string& path) {
    Wav w;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &w.info);
    if (!f) return w;
    w.samples.resize(static_cast<size_t>(w.info.frames) * w.info.channels);
    sf_readf_short(f, w.samples.data(), w.info.frames);
    sf_close(f);
    return w;
}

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
        {"surround.wav", 48000, 2,
         FromFloat(test::DecodeFloat(files->surround, "-downmix stereo"))},
        {"no-duration.wav", 44100, 2, test::DecodeS16(files->noDuration)},
        {"speech.wav", 8000, 1, FromFloat(test::DecodeFloat(files->amr))},
        {"speech_1.wav", 16000, 1, FromFloat(test::DecodeFloat(files->awb))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        Wav w = ReadWav(out + "/" + c.output);
        EXPECT_EQ(w.info.samplerate, c.rate);
        EXPECT_EQ(w.info.channels, c.channels);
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
