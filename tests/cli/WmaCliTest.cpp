// WMA output through the real brevimo-cli binary: both run paths, and a file that cannot be
// completed (no room on the disk, or Ctrl+C) leaves nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/CliRunner.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"
#include "writers/WmaCheck.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

class WmaCliTest : public ::testing::Test {
protected:
    TempDir dir;
    test::CliRunner cli{dir.path()};

    void WriteWav(const std::string& path, int seconds) {
        const std::vector<int16_t> data = test::Tones(2, 44100 * seconds, 44100);
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        sf_writef_short(f, data.data(), 44100 * seconds);
        sf_close(f);
    }

    std::vector<std::string> Files(const std::string& folder) {
        std::vector<std::string> names;
        if (fs::exists(folder))
            for (const auto& f : fs::directory_iterator(folder))
                names.push_back(f.path().filename().string());
        return names;
    }
};

TEST_F(WmaCliTest, BothRunPathsWriteTheSameFiles) {
    fs::create_directories(dir / "in");
    WriteWav(dir / "in/a.wav", 2);
    WriteWav(dir / "in/b.wav", 1);
    const std::vector<std::string> common = {
        "-q", "-f", "wma", "-s", "WMAID3TagType=0", "-s", "WMATag/Artist=Bänd"};
    auto run = [&](const char* jobs, const std::string& out) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"-j", jobs, "-o", out, dir / "in"});
        return cli.Run(args);
    };
    test::CliResult seq = run("1", dir / "seq");
    ASSERT_EQ(seq.code, 0) << seq.err;
    EXPECT_EQ(seq.out, (dir / "in/a.wav") + "\ta.wma\n" + (dir / "in/b.wav") + "\tb.wma\n");
    ASSERT_EQ(run("2", dir / "par").code, 0);
    for (const char* name : {"a.wma", "b.wma"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / (std::string("seq/") + name);
        EXPECT_EQ(ReadFile(path), ReadFile(dir / (std::string("par/") + name)));
        test::WmaFile f = test::ReadWma(path);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.rate, 44100);
        EXPECT_EQ(f.channels, 2);
        EXPECT_EQ(f.bitrate, 128000);
        EXPECT_EQ(f.tags["artist"], "Bänd");
    }
    EXPECT_NE(cli.Run({"--help"}).out.find("|wma"), std::string::npos);
}

TEST_F(WmaCliTest, AFullDiskLeavesNothing) {
    WriteWav(dir / "a.wav", 10);
    test::CliRunner limited(dir.path());
    limited.SetFileSizeLimit(40000);  // a quarter of the file
    test::CliResult r = limited.Run({"-q", "-f", "wma", "-o", dir / "out", dir / "a.wav"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, (dir / "a.wav") + "\tConversion Failure\n");
    EXPECT_EQ(Files(dir / "out"), std::vector<std::string>{});
}

TEST_F(WmaCliTest, InterruptLeavesNothing) {
    WriteWav(dir / "long.wav", 300);
    fs::create_directories(dir / "out");
    pid_t pid = cli.Spawn(
        {"--config", cli.Config(), "-q", "-f", "wma", "-o", dir / "out", dir / "long.wav"});
    auto started = [&] { return test::OpenFilesIn(pid, dir / "out") > 0; };
    for (int i = 0; i < 600 && !started(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(started());
    ::kill(pid, SIGINT);
    test::CliResult r = cli.Wait(pid);
    EXPECT_EQ(r.code, 130);
    EXPECT_EQ(r.out, (dir / "long.wav") + "\tCancelled\n");
    EXPECT_EQ(Files(dir / "out"), std::vector<std::string>{});
}

}  // namespace
}  // namespace brevimo
