// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real brevimo-cli binary and checks exit codes, printed lines and the files it makes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "base/PathUtils.h"
#include "convert/routines/OutputFormats.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

using Result = test::CliResult;

// Fixture for every test below: a temporary directory per test and a CliRunner rooted in it; tests
// write stored settings to `config` and expect `Run` to read them, while the spawned run in
// ConvertsListsAndReportsFailures finds its settings under dir/home instead.
class CliTest : public ::testing::Test {
protected:
    TempDir dir;
    test::CliRunner cli{dir.path()};
    // Members initialise in declaration order, so `cli` is already built when `Config()` is called
    // here; declaring `config` above `cli` would call into an unconstructed runner.
    std::string config = cli.Config();

    // Spawn returns the pid so a test can watch or signal the running process before Wait collects
    // its exit code and output.
    pid_t Spawn(const std::vector<std::string>& args) { return cli.Spawn(args); }
    Result Wait(pid_t pid) { return cli.Wait(pid); }
    Result Run(const std::vector<std::string>& args) { return cli.Run(args); }
};

// Writes 16-bit PCM through libsndfile; `sample` gives the value of channel c at frame i.
void WriteWav(const std::string& path, int rate, int channels, int frames,
              const std::function<int16_t(int c, int i)>& sample, int format = SF_FORMAT_PCM_16) {
    // Interleaved buffer sized in size_t; frame i of channel c goes to index i * channels + c, so
    // stereo frame 3, right channel, is index 7.
    std::vector<int16_t> data(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(i) * channels + c] = sample(c, i);
    test::WriteWav(path, rate, channels, data, SF_FORMAT_WAV | format);
}

using Decoded = test::DecodedWav;
using test::ReadWav;

// A ramp climbing 37 per frame and wrapping every 20000: i = 0 gives -10000, i = 1000 gives 37000
// % 20000 - 10000 = 7000; it stays within -10000..9999.
int16_t Left(int, int i) {
    return static_cast<int16_t>((i * 37) % 20000 - 10000);
}
// The right channel falls from 0 to -20997 in steps of 3, unlike the left, so a swapped, picked or
// mixed channel shows in the samples.
int16_t StereoSample(int c, int i) {
    return c == 0 ? Left(0, i) : static_cast<int16_t>(-3 * (i % 7000));
}

TEST_F(CliTest, UsageAndExitCodes) {
    // Each case pairs the arguments with the expected exit code: 2 for every usage error, whose
    // message must also name the program on stderr, and 0 for help and version.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{}, 2},
        {{"--bogus", "x.wav"}, 2},
        {{"-s", "NoSuchValue=1", "x.wav"}, 2},
        {{"-s", "MP3BitRate=fast", "x.wav"}, 2},
        {{"-s", "MP3BitRate"}, 2},
        {{"-f", "aiff", "x.wav"}, 2},
        {{"-j", "0", "x.wav"}, 2},
        {{"--jobs"}, 2},
        {{"--help"}, 0},
        {{"--version"}, 0},
    };
    for (const auto& [args, code] : cases) {
        Result r = Run(args);
        EXPECT_EQ(r.code, code) << ::testing::PrintToString(args) << r.err;
        if (code == 2) {
            EXPECT_NE(r.err.find("brevimo-cli:"), std::string::npos);
        }
    }
    // The short -h prints the same help, which must document -j.
    EXPECT_NE(Run({"-h"}).out.find("-j, --jobs N"), std::string::npos);
}

// -f and --help offer exactly the formats this build writes; a stored format it cannot write
// means MP3, as in the window.
TEST_F(CliTest, OnlyTheFormatsOfThisBuild) {
    const std::string written = AvailableFormatNames(", ");
    const std::string help = Run({"--help"}).out;
    EXPECT_NE(help.find("-f, --format NAME     " + AvailableFormatNames("|") + " (default"),
              std::string::npos)
        << help;
    // Every non-alias format this build cannot write is refused by -f with exit 2 and a message
    // listing what it does write.
    for (const OutputFormatInfo& row : OutputFormatTable()) {
        if (row.alias || IsAvailable(row)) continue;
        const std::string name = ToLowerAscii(row.name);
        Result r = Run({"-f", name, dir / "x.wav"});
        EXPECT_EQ(r.code, 2) << name;
        EXPECT_NE(r.err.find("output format " + name + " is not available in this build; it "
                             "writes " + written),
                  std::string::npos)
            << r.err;
    }

    WriteWav(dir / "s.wav", 8000, 1, 800, Left);
    // Each stored value gets its own output folder, so an s.mp3 left by an earlier value cannot
    // make the next run rename its output.
    for (const char* stored : {"-5", "1234", "6500x"}) {
        WriteFile(config, std::string("[Options]\nOutputFormat=") + stored + "\n");
        Result r = Run({"-o", dir / stored, dir / "s.wav"});
        EXPECT_EQ(r.code, 0) << stored << r.err;
        EXPECT_EQ(r.out, (dir / "s.wav") + "\ts.mp3\n") << stored;
    }
}

TEST_F(CliTest, ConvertsListsAndReportsFailures) {
    fs::create_directories(dir / "in/sub");
    WriteWav(dir / "in/a.wav", 44100, 2, 4410, StereoSample);
    WriteWav(dir / "in/sub/b.wav", 22050, 1, 2205, Left);
    WriteFile(dir / "in/sub/junk.wav", "not a wav file at all");

    // A directory argument is walked into its subfolder; the load failure is printed first, then
    // a.wav before sub/b.wav.
    Result r = Run({"-f", "wav", "-o", dir / "out", dir / "in"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Failed to load the following files.\n\n" + (dir / "in/sub/junk.wav") + "\n");
    EXPECT_EQ(r.out, (dir / "in/sub/junk.wav") + "\tFailed to load\n" + (dir / "in/a.wav") +
                         "\ta.wav\n" + (dir / "in/sub/b.wav") + "\tb.wav\n");
    Decoded a = ReadWav(dir / "out/a.wav");
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.samplerate, 44100);
    EXPECT_EQ(a.frames, 4410);
    EXPECT_EQ(a.samples, ReadWav(dir / "in/a.wav").samples);

    // Every file converts: exit 0. The same names again are renamed.
    r = Run({"-q", "-f", "wav", "-o", dir / "out", dir / "in/a.wav"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, (dir / "in/a.wav") + "\ta_1.wav\n");

    // WAV opens through the decode layer, whose bit rate is the whole file's size over the
    // duration: the 44-byte header counts too.
    r = Run({"-l", dir / "in/a.wav", dir / "in/sub/b.wav"});
    EXPECT_EQ(r.code, 0);
    // a.wav is 4410 frames of 4 bytes plus 44 = 17684 bytes in 0.1 s, 1414720 bit/s, printed 1415
    // kbps; b.wav is 2205 * 2 + 44 = 4454 bytes, 356320 bit/s, 356 kbps; the duration field stays
    // empty for these tenth-of-a-second files.
    EXPECT_EQ(r.out, (dir / "in/a.wav") + "\t\t1415 kbps\t44100 Hz\tStereo\n" +
                         (dir / "in/sub/b.wav") + "\t\t356 kbps\t22050 Hz\tMono\n");

    // The stored settings are read from --config; -s overrides them for the run only.
    WriteFile(config,
              "[Options]\nOutputFormat=2000\nDestOutputFolderOpt=399\nDestSpecifiedFolder=" +
                  (dir / "stored") + "\nTargetExistsOpt=33\n");
    // With these stored values the run, given no -f or -o, writes a WAV into dir/stored; the
    // second run finds it there and skips.
    r = Run({dir / "in/a.wav"});
    EXPECT_EQ(r.out, (dir / "in/a.wav") + "\ta.wav\n");
    EXPECT_TRUE(FileExists(dir / "stored/a.wav"));
    r = Run({dir / "in/a.wav"});
    EXPECT_EQ(r.out, (dir / "in/a.wav") + "\tTarget exists and skipped\n");
    r = Run({"-s", "TargetExistsOpt=11", dir / "in/a.wav"});
    EXPECT_EQ(r.out, (dir / "in/a.wav") + "\ta_1.wav\n");
    // The -s override did not write back into the config file.
    EXPECT_NE(ReadFile(config).find("TargetExistsOpt=33"), std::string::npos);

    // Without --config the user's file is $XDG_CONFIG_HOME/Zornath/Brevimo.conf.
    fs::create_directories(dir / "home/.config/Zornath");
    // Moved away from the --config path, the file must still be found: a_2.wav in dir/stored
    // proves its folder setting was read.
    fs::rename(config, dir / "home/.config/Zornath/Brevimo.conf");
    r = Wait(Spawn({"-s", "TargetExistsOpt=11", dir / "in/a.wav"}));
    EXPECT_EQ(r.out, (dir / "in/a.wav") + "\ta_2.wav\n");
    EXPECT_TRUE(FileExists(dir / "stored/a_2.wav"));
}

TEST_F(CliTest, WavOptions) {
    const int frames = 8000;
    WriteWav(dir / "st.wav", 16000, 2, frames, StereoSample);
    // One run per case with the -s settings in `sets`; the output's rate and channels are checked,
    // and the samples too when `expect` is set.
    struct Case {
        std::vector<std::string> sets;
        int rate, channels;
        std::function<int16_t(int c, int i)> expect;  // null: only the format is checked
    };
    // Integer sum shifted right, which rounds toward minus infinity: left -3 and right 0 give -2.
    auto mix = [](int, int i) {
        return static_cast<int16_t>((StereoSample(0, i) + StereoSample(1, i)) >> 1);
    };
    // AmplifyWavCoeff=200 is expected to double each sample; the clamp is symmetric at ±32767, so
    // the right channel's -20997 becomes -32767 rather than -41994.
    auto doubled = [](int c, int i) {
        int v = StereoSample(c, i) * 2;
        return static_cast<int16_t>(std::clamp(v, -32767, 32767));
    };
    const Case cases[] = {
        {{"AutoDestWAVEncodingParam=1", "WAVChannelNum=1", "WAVSampleRate=8000"},
         16000,
         2,
         StereoSample},
        {{"AutoDestWAVEncodingParam=0", "WAVChannelNum=1", "WAVSampleRate=0", "MonoType=0"},
         16000,
         1,
         mix},
        {{"AutoDestWAVEncodingParam=0", "WAVChannelNum=1", "WAVSampleRate=0", "MonoType=1"},
         16000,
         1,
         StereoSample},
        {{"AutoDestWAVEncodingParam=0", "WAVChannelNum=1", "WAVSampleRate=0", "MonoType=2"},
         16000,
         1,
         [](int, int i) { return StereoSample(1, i); }},
        {{"AutoDestWAVEncodingParam=0", "WAVChannelNum=0", "WAVSampleRate=0", "AmplifyWav=1",
          "AmplifyWavCoeff=200"},
         16000,
         2,
         doubled},
        {{"AutoDestWAVEncodingParam=0", "WAVChannelNum=2", "WAVSampleRate=44100"},
         44100,
         2,
         nullptr},
        {{"AutoDestWAVEncodingParam=0", "WAVChannelNum=1", "WAVSampleRate=8000",
          "WAVBitsPerSample=8"},
         8000,
         1,
         nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        // TargetExistsOpt=22 is set for every case, and each case gets its own folder out0, out1
        // and so on; `n` is already incremented when the result is read below, hence n - 1.
        std::vector<std::string> args = {"-q",
                                         "-f",
                                         "wav",
                                         "-s",
                                         "TargetExistsOpt=22",
                                         "-o",
                                         dir / ("out" + std::to_string(n++))};
        for (const auto& s : c.sets) args.insert(args.end(), {"-s", s});
        args.push_back(dir / "st.wav");
        Result r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err << r.out;
        Decoded d = ReadWav(dir / ("out" + std::to_string(n - 1)) + "/st.wav");
        SCOPED_TRACE(::testing::PrintToString(c.sets));
        EXPECT_EQ(d.samplerate, c.rate);
        EXPECT_EQ(d.channels, c.channels);
        // Resampled lengths are near 8000 * rate / 16000: 22050 frames at 44100 Hz, 4000 at 8000
        // Hz, within 4.
        if (c.rate != 16000) {
            // The resampler keeps the whole length, its tail included.
            EXPECT_NEAR(static_cast<double>(d.frames), frames * c.rate / 16000.0, 4);
        }
        if (!c.expect) continue;
        // Exact sample comparison needs the source's length; only the unresampled cases have
        // `expect`.
        ASSERT_EQ(d.frames, frames);
        int mismatches = 0;
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                mismatches +=
                    d.samples[static_cast<size_t>(i) * c.channels + ch] != c.expect(ch, i);
        EXPECT_EQ(mismatches, 0);
    }
    // 8-bit output really is 8-bit.
    EXPECT_EQ(ReadWav(dir / "out6/st.wav").format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
}

// The same tree converted with one worker and with four must print the same lines in the same
// order and produce byte-identical files.
TEST_F(CliTest, ParallelRunEqualsSequentialRun) {
    for (const char* d : {"x", "y", "z"}) {
        fs::create_directories(dir / ("in/" + std::string(d)));
        for (int k = 0; k < 3; ++k)
            WriteWav(dir / ("in/" + std::string(d) + "/t" + std::to_string(k) + ".wav"), 8000, 2,
                     800 * (k + 1),
                     [k](int c, int i) { return static_cast<int16_t>(c * 1000 + i * (k + 1)); });
    }
    WriteFile(dir / "in/y/broken.wav", "RIFF....WAVEjunk");
    Result seq = Run({"-f", "wav", "-o", dir / "seq", dir / "in"});
    Result par = Run({"-j", "4", "-f", "wav", "-o", dir / "par", dir / "in"});
    EXPECT_EQ(seq.code, 1);
    EXPECT_EQ(par.code, seq.code);
    EXPECT_EQ(par.out, seq.out);
    // The three t0.wav of x, y and z land in one flat folder, so the third becomes t0_2.wav.
    EXPECT_NE(seq.out.find("\tt0_2.wav\n"), std::string::npos) << seq.out;
    for (const auto& f : fs::directory_iterator(dir / "seq"))
        EXPECT_EQ(ReadFile(f.path()), ReadFile(dir / ("par/" + f.path().filename().string())))
            << f.path();
}

// Ctrl+C with two workers: both running files end "Cancelled", nothing is left behind, and the
// files not yet started get no line.
TEST_F(CliTest, ParallelInterruptCancelsEveryRunningFile) {
    // Five minutes of stereo at 48 kHz, resampled to 44100 Hz, so both workers are still writing
    // when the signal arrives.
    const int rate = 48000;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        WriteWav(dir / name, rate, 2, rate * 300, [](int c, int i) {
            return static_cast<int16_t>(8000 * std::sin(i * (c ? 0.01 : 0.013)));
        });
    fs::create_directories(dir / "out");
    pid_t pid = Spawn({"--config", config, "-q", "-j", "2", "-f", "wav", "-o", dir / "out", "-s",
                       "AutoDestWAVEncodingParam=0", "-s", "WAVSampleRate=44100", dir / "a.wav",
                       dir / "b.wav", dir / "c.wav"});
    auto writing = [&] { return test::OpenFilesIn(pid, dir / "out"); };
    // Polls every 50 ms, at most 600 times (30 s), until the process holds two files open in the
    // output folder.
    for (int i = 0; i < 600 && writing() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(writing(), 2u);
    ::kill(pid, SIGINT);
    Result r = Wait(pid);
    // 130 is 128 plus SIGINT's number 2, the usual exit status of a process ended by Ctrl+C.
    EXPECT_EQ(r.code, 130);
    EXPECT_EQ(r.out, (dir / "a.wav") + "\tCancelled\n" + (dir / "b.wav") + "\tCancelled\n");
    // The partial outputs of the two cancelled files are removed, and c.wav was never started.
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

}  // namespace
}  // namespace brevimo
