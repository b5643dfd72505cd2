// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Target names through the real brevimo-cli binary: odd and long names, and whatever already
// occupies a target's name (a folder, a link that leads nowhere).
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>

#include "base/PathUtils.h"
#include "platform/DecodeFixtures.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using Result = test::CliResult;

class TargetNamesCliTest : public ::testing::Test {
protected:
    TempDir dir;
    test::CliRunner cli{dir.path()};

    std::string Wav(const std::string& name, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
        const std::string path = dir / name;
        fs::create_directories(fs::path(path).parent_path());
        test::WriteTone(path, format, 8000, 1, 800);
        return path;
    }
    Result Run(std::vector<std::string> args) { return cli.Run(args); }
    // The names in a folder, hidden ones included: a left-over temporary file shows here.
    std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// No name stops the batch: each file gets its line, and the next file is still converted.
TEST_F(TargetNamesCliTest, OddNamesConvertAndTheBatchGoesOn) {
    const std::string colons(20, ':');
    const std::string files[] = {
        "in/t3/" + colons + ".wav",  // more ':' than the folder path has characters
        "in/t3/:.wav",
        "in/t3/a:b:c",  // no extension
        "in/t3/-dash .wav",
        "in/t3/z.wav",
    };
    for (const std::string& f : files) Wav(f);
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const std::string out = dir / ("out" + std::string(jobs));
        Result r = Run({"-j", jobs, "-f", "wav", "-s", "CreateDirs=1", "-o", out, dir / "in"});
        EXPECT_EQ(r.code, 0) << r.err;
        const std::string tree = out + "/" + (dir / "in/t3/").substr(1);
        std::string expected;
        for (const std::string& name :
             std::vector<std::string>{"-dash .wav", ":.wav", colons + ".wav", "a:b:c", "z.wav"}) {
            const std::string target = name == "a:b:c" ? "a:b:c.wav" : name;
            expected += (dir / "in/t3/") + name + "\t" + target + "\n";
            EXPECT_EQ(test::ReadWav(tree + target).frames, 800) << target;
        }
        EXPECT_EQ(r.out, expected);
    }
}

// A name that fits the file system also fits while it is being written; one that does not fit
// fails before any work, and leaves nothing behind.
TEST_F(TargetNamesCliTest, LongNamesUpToTheLimit) {
    const std::string ascii(251, 'a');  // target name: 255 bytes
    std::string utf8;                   // 250 bytes, cut inside "é" by a naive cut
    for (int i = 0; i < 123; ++i) utf8 += "\xC3\xA9";
    utf8 += "xx";
    Wav("in/" + ascii + ".wav");
    Wav("in/" + utf8 + ".wav");
    Result r = Run({"-f", "wav", "-o", dir / "out", dir / "in"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "in/") + ascii + ".wav\t" + ascii + ".wav\n" + (dir / "in/") + utf8 +
                         ".wav\t" + utf8 + ".wav\n");
    EXPECT_EQ(Names(dir / "out"), (std::vector<std::string>{ascii + ".wav", utf8 + ".wav"}));

    // The same names again, renamed with "_1": 250 + 2 bytes still fit; 255 + 2 do not, which
    // fails before any work.
    r = Run(
        {"-j", "2", "-f", "wav", "-s", "OutputFiles2MyDocuments=0", "-o", dir / "out", dir / "in"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, (dir / "in/") + ascii + ".wav\tFailed to create file \"" + (dir / "out/") +
                         ascii + "_1.wav\"\n" + (dir / "in/") + utf8 + ".wav\t" + utf8 +
                         "_1.wav\n");
    EXPECT_EQ(Names(dir / "out"),
              (std::vector<std::string>{ascii + ".wav", utf8 + ".wav", utf8 + "_1.wav"}));
}

// Overwrite replaces files only: a folder with the target's name is a target that cannot be
// created, which falls back to the documents folder (or fails), before anything is converted.
TEST_F(TargetNamesCliTest, OverwriteNeverTakesAFolder) {
    const std::string source = Wav("in/a.wav");
    fs::create_directories(dir / "out/a.wav/inside");
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        Result r = Run({"-j", jobs, "-f", "wav", "-s", "TargetExistsOpt=22", "-s",
                        "OutputFiles2MyDocuments=0", "-o", dir / "out", source});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, source + "\tFailed to create file \"" + (dir / "out/a.wav") + "\"\n");

        r = Run({"-j", jobs, "-f", "wav", "-s", "TargetExistsOpt=22", "-o", dir / "out", source});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.out, source + "\ta.wav\n");
        EXPECT_EQ(test::ReadWav(dir / "home/Documents/a.wav").frames, 800);
        EXPECT_TRUE(fs::is_directory(dir / "out/a.wav/inside"));
        EXPECT_EQ(Names(dir / "out"), (std::vector<std::string>{"a.wav"}));
    }
}

// A link whose target is gone still holds its name: renamed around, or skipped, never replaced
// (unless the user asked to overwrite).
TEST_F(TargetNamesCliTest, ABrokenLinkHoldsItsName) {
    const std::string source = Wav("in/a.wav");
    struct Case {
        const char* rule;
        const char* jobs;
        std::string status;
        bool linkKept;
    };
    const Case cases[] = {
        {"11", "1", "a_1.wav", true},
        {"11", "2", "a_1.wav", true},
        {"33", "1", "Target exists and skipped", true},
        {"22", "1", "a.wav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " -j " + c.jobs);
        TempDir out;
        fs::create_symlink(out / "gone.wav", out / "a.wav");
        Result r = Run({"-j", c.jobs, "-f", "wav", "-s", std::string("TargetExistsOpt=") + c.rule,
                        "-o", out.path(), source});
        EXPECT_EQ(r.out, source + "\t" + c.status + "\n");
        EXPECT_EQ(fs::is_symlink(out / "a.wav"), c.linkKept);
        EXPECT_FALSE(fs::exists(out / "gone.wav")) << "nothing is written through the link";
        if (!c.linkKept) {
            EXPECT_EQ(test::ReadWav(out / "a.wav").frames, 800);
        }
    }
}

}  // namespace
}  // namespace brevimo
