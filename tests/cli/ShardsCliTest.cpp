// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// brevimo-cli on many machines: shares that stay put as the library grows, reruns that are
// safe, stops from a scheduler, reports that survive attempts and merge, shared folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "base/PathUtils.h"
#include "cli/Shards.h"
#include "convert/driver/AtomicOutput.h"
#include "settings/Settings.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"
#include "writers/Mp3Decode.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

void WriteShort(const std::string& path, int seed = 1) {
    fs::create_directories(fs::path(path).parent_path());
    test::WriteWav(path, 8000, 1, test::Tones(1, 400 + seed, 8000));
}

// Five minutes of stereo: no conversion of it ends before a test's signal.
void WriteLong(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    test::WriteWav(path, 48000, 2, test::Tones(2, 48000 * 300, 48000));
}

std::vector<Json> JsonLines(const std::string& text) {
    std::vector<Json> objects;
    for (const std::string& line : SplitText(text, '\n'))
        if (!line.empty()) objects.push_back(Json::parse(line));
    return objects;
}

// The outputs in a folder; the update rule's index and its lock are the run's records.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (auto& f : fs::directory_iterator(folder)) {
        const std::string name = f.path().filename();
        if (name != ".brevimo-index" && name != ".brevimo-index.lock") names.insert(name);
    }
    return names;
}

class ShardsCliTest : public ::testing::Test {
protected:
    TempDir dir;
    test::CliRunner cli{dir.path()};
    std::string lib = dir / "lib";

    test::CliResult Run(const std::vector<std::string>& args) { return cli.Run(args); }
    // The inputs of one share, from --list.
    std::vector<std::string> Share(int k, int n, std::vector<std::string> args) {
        args.insert(args.begin(),
                    {"--list", "--shard", std::to_string(k) + "/" + std::to_string(n)});
        const test::CliResult r = Run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<std::string> paths;
        for (const std::string& line : SplitText(r.out, '\n'))
            if (!line.empty()) paths.push_back(line.substr(0, line.find('\t')));
        return paths;
    }
    void WaitUntilWriting(pid_t pid, const std::string& out) {
        for (int i = 0; i < 1200 && test::OpenFilesIn(pid, out) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_GT(test::OpenFilesIn(pid, out), 0u);
    }
};

// The share is FNV-1a 64 of the path below the folder argument, mod N: these values are fixed
// for good, on any machine and wherever the library is mounted. With album ReplayGain the
// folder decides, so an album stays together.
TEST_F(ShardsCliTest, ShareIsAFixedHashOfThePathBelowTheFolder) {
    const std::map<std::string, int> expected = {{"a.wav", 0},
                                                 {"b/c.wav", 3},
                                                 {"Disc 1/01 Intro.wav", 5},
                                                 {"Disc 1/02 Outro.wav", 1},
                                                 {"z/y/x.wav", 2},
                                                 {"\xc3\xa9t\xc3\xa9.wav", 3}};
    int seed = 0;
    for (const auto& [relative, share] : expected) {
        WriteShort(lib + "/" + relative, ++seed);
        EXPECT_EQ(ShareOf(relative, 8, false), share) << relative;
    }
    fs::create_symlink(lib, dir / "elsewhere");
    for (const std::string& root : {lib, dir / "elsewhere"}) {
        std::map<std::string, int> found;
        for (int k = 0; k < 8; ++k)
            for (const std::string& path : Share(k, 8, {root}))
                found[path.substr(root.size() + 1)] = k;
        EXPECT_EQ(found, expected) << root;
    }
    // Albums: every file of a folder in its folder's share ("Disc 1" hashes to 7 of 8).
    std::set<std::string> album;
    for (int k = 0; k < 8; ++k)
        for (const std::string& path : Share(k, 8, {"-s", "ReplayGainMode=2", lib}))
            if (path.find("/Disc 1/") != std::string::npos) album.insert(std::to_string(k));
    EXPECT_EQ(album, std::set<std::string>{"7"});
}

// For every N, the shares together are the list and no file is in two; adding files moves none
// that was there; the arguments in another order (folders, a list, the same file twice) give
// the same shares; an empty share is a success.
TEST_F(ShardsCliTest, SharesCoverTheListOnceAndStayPut) {
    std::vector<std::string> files;
    for (int i = 0; i < 14; ++i) {
        files.push_back(lib + "/f" + std::to_string(i % 4) + "/t" + std::to_string(i) + ".wav");
        WriteShort(files.back(), i);
    }
    const std::string list = dir / "list";
    std::string names;
    for (auto it = files.rbegin(); it != files.rend(); ++it) names += *it + '\n';
    WriteFile(list, names);
    const std::set<std::string> all(files.begin(), files.end());

    for (int n : {1, 3, 8, 20}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        std::multiset<std::string> united;
        std::map<std::string, int> shareOf;
        for (int k = 0; k < n; ++k) {
            const std::vector<std::string> mine = Share(k, n, {lib});
            united.insert(mine.begin(), mine.end());
            for (const auto& p : mine) shareOf[p] = k;
            if (n != 3) continue;
            // The list (whose common folder is lib) and the folders named one by one, in another
            // order and with a file named twice.
            EXPECT_EQ(Share(k, n, {"--files-from", list}), mine);
            EXPECT_EQ(Share(k, n, {lib + "/f3", lib + "/f0", files[5], lib + "/f2", lib + "/f1"}),
                      Share(k, n, {lib + "/f1", lib + "/f2", lib + "/f3", lib + "/f0"}));
        }
        EXPECT_EQ(united, std::multiset<std::string>(all.begin(), all.end()));

        // Three more files: each old one keeps its share.
        TempDir more;
        fs::copy(lib, more / "lib", fs::copy_options::recursive);
        for (const char* added : {"/f0/new1.wav", "/f9/new2.wav", "/aa.wav"})
            WriteShort(more / "lib" + added);
        for (int k = 0; k < n; ++k)
            for (const std::string& path : Share(k, n, {more / "lib"})) {
                const std::string old = lib + path.substr((more / "lib").size());
                if (shareOf.count(old)) {
                    EXPECT_EQ(shareOf[old], k) << path;
                }
            }
    }

    // 14 files in 20 shares: some hold nothing, and converting nothing is a success.
    int empty = 0;
    for (int k = 0; k < 20; ++k) {
        if (!Share(k, 20, {lib}).empty()) continue;
        ++empty;
        const test::CliResult r = Run(
            {"--json", "--shard", std::to_string(k) + "/20", "-f", "wav", "-o", dir / "out", lib});
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<Json> lines = JsonLines(r.out);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["inputs_total"], 14);
        EXPECT_EQ(lines[0]["inputs_share"], 0);
    }
    EXPECT_GT(empty, 0);
    // A list with no input at all is still a mistake.
    fs::create_directories(dir / "empty");
    EXPECT_EQ(Run({"--shard", "0/2", "-f", "wav", "-o", dir / "out", dir / "empty"}).code, 1);
}

// A share killed mid-file and run again converts what is missing, skips what is done (a
// success), writes no second copy, and its report replaces the earlier one only at the end.
TEST_F(ShardsCliTest, RerunOfAKilledShareConvertsOnlyWhatIsMissing) {
    for (int i = 0; i < 4; ++i) WriteShort(lib + "/s" + std::to_string(i) + ".wav", i);
    WriteLong(lib + "/zz-long.wav");
    const std::string out = dir / "out", reports = dir / "reports", report = reports + "/r.jsonl";
    fs::create_directories(out);
    fs::create_directories(reports);
    WriteFile(report, "the earlier attempt's report\n");
    const std::vector<std::string> args = {"--config", cli.Config(), "-q",       "-j",   "1",
                                           "--shard",  "0/1",        "--report", report, "-f",
                                           "mp3",      "-o",         out,        lib};
    const pid_t pid = cli.Spawn(args);
    for (int i = 0; i < 1200 && Names(out).size() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WaitUntilWriting(pid, out);
    ::kill(pid, SIGKILL);
    cli.Wait(pid);
    EXPECT_EQ(ReadFile(report), "the earlier attempt's report\n");
    EXPECT_EQ(Names(out).size(), 4u);

    const test::CliResult r = Run(std::vector<std::string>(args.begin() + 2, args.end()));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(Names(out),
              (std::set<std::string>{"s0.mp3", "s1.mp3", "s2.mp3", "s3.mp3", "zz-long.mp3"}));
    std::vector<Json> lines = JsonLines(ReadFile(report));
    ASSERT_EQ(lines.size(), 6u);
    std::map<std::string, std::string> kinds;
    for (size_t i = 0; i < 5; ++i)
        kinds[FileNameOf(lines[i]["input"].get<std::string>())] = lines[i]["kind"];
    EXPECT_EQ(kinds, (std::map<std::string, std::string>{{"s0.wav", "up-to-date"},
                                                         {"s1.wav", "up-to-date"},
                                                         {"s2.wav", "up-to-date"},
                                                         {"s3.wav", "up-to-date"},
                                                         {"zz-long.wav", "converted"}}));
    Json& summary = lines[5];
    EXPECT_EQ(summary["type"], "summary");
    EXPECT_EQ(summary["shard"], "0/1");
    EXPECT_EQ(summary["inputs_total"], 5);
    EXPECT_EQ(summary["inputs_share"], 5);
    EXPECT_EQ(summary["exit_status"], 0);
    EXPECT_FALSE(summary["host"].get<std::string>().empty());
    EXPECT_EQ(summary["started"].get<std::string>().size(), 24u);  // 2026-01-31T12:00:00.000Z
}

// A scheduler's cancel (SIGTERM) and a lost session (SIGHUP) stop the run as Ctrl+C does: the
// file "Cancelled", nothing of it left, the summary and the report written, 128 + the signal.
TEST_F(ShardsCliTest, StopSignalsCancelAndReport) {
    WriteLong(lib + "/long.wav");
    for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(status);
        const std::string out = dir / ("out" + std::to_string(status));
        const std::string report = dir / ("r" + std::to_string(status) + ".jsonl");
        fs::create_directories(out);
        const pid_t pid = cli.Spawn({"--config", cli.Config(), "-q", "--json", "--shard", "0/1",
                                     "--report", report, "-f", "mp3", "-o", out, lib});
        WaitUntilWriting(pid, out);
        ::kill(pid, signal);
        const test::CliResult r = cli.Wait(pid);
        EXPECT_EQ(r.code, status) << r.err;
        std::vector<Json> lines = JsonLines(r.out);
        ASSERT_EQ(lines.size(), 2u) << r.out;
        EXPECT_EQ(lines[0]["kind"], "cancelled");
        EXPECT_EQ(lines[1]["exit_status"], status);
        EXPECT_EQ(ReadFile(report), r.out);
        EXPECT_TRUE(Names(out).empty()) << "nothing left behind";
        for (const std::string& name : Names(dir.path()))
            EXPECT_NE(name.rfind("." + FileNameOf(report), 0), 0u) << name;
    }
}

// Reports of shares and of a share's rerun merge to one line per input, the latest attempt
// winning; a missing share and the inputs it held are named, and the exit status tells.
TEST_F(ShardsCliTest, MergedReportsAccountForEveryInput) {
    std::vector<std::string> files;
    std::string names;
    for (int i = 0; i < 8; ++i) {
        files.push_back(lib + "/t" + std::to_string(i) + ".wav");
        WriteShort(files.back(), i);
        names += files.back() + '\0';
    }
    const std::string list = dir / "list";
    WriteFile(list, names);
    // One file of share 1 cannot be read in the first attempt.
    std::string broken;
    for (const std::string& f : files)
        if (ShareOf(FileNameOf(f), 2, false) == 1) broken = f;
    ASSERT_FALSE(broken.empty());
    const std::string good = ReadFile(broken);
    WriteFile(broken, "not a sound");

    auto share = [&](int k, const std::string& report) {
        return Run({"-0", "--files-from", list, "--shard", std::to_string(k) + "/2", "--report",
                    report, "-f", "wav", "-o", dir / "out"});
    };
    EXPECT_EQ(share(0, dir / "r0.jsonl").code, 0);
    EXPECT_EQ(share(1, dir / "r1a.jsonl").code, 1);
    WriteFile(broken, good);
    EXPECT_EQ(share(1, dir / "r1b.jsonl").code, 0);

    auto merge = [&](std::vector<std::string> reports) {
        std::vector<std::string> args = {"--merge-reports", "-0", "--files-from", list};
        for (const std::string& r : reports) args.push_back(dir / r);
        return Run(args);
    };
    // The rerun named first: order on the command line does not make an attempt the latest.
    test::CliResult r = merge({"r1b.jsonl", "r0.jsonl", "r1a.jsonl"});
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<Json> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 9u) << r.out;
    std::set<std::string> inputs;
    for (size_t i = 0; i < 8; ++i) {
        inputs.insert(lines[i]["input"].get<std::string>());
        if (lines[i]["input"] == broken)
            EXPECT_EQ(lines[i]["kind"], "converted");
        else
            EXPECT_NE(lines[i]["kind"], "load-failed");
    }
    EXPECT_EQ(inputs, std::set<std::string>(files.begin(), files.end()));
    EXPECT_EQ(lines[8]["type"], "merge");
    EXPECT_EQ(lines[8]["unaccounted"], Json::array());

    // Without the rerun, the failed attempt stands.
    r = merge({"r0.jsonl", "r1a.jsonl"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(JsonLines(r.out).back()["counts"]["load-failed"], 1);

    // Without share 1 at all: its inputs are named, and the share.
    r = merge({"r0.jsonl"});
    EXPECT_EQ(r.code, 1);
    Json summary = JsonLines(r.out).back();
    EXPECT_EQ(summary["missing_shares"], Json::array({"1/2"}));
    std::set<std::string> missing;
    for (const auto& p : summary["unaccounted"]) missing.insert(p.get<std::string>());
    std::set<std::string> share1;
    for (const std::string& f : files)
        if (ShareOf(FileNameOf(f), 2, false) == 1) share1.insert(f);
    EXPECT_EQ(missing, share1);
    EXPECT_NE(r.err.find(broken), std::string::npos) << r.err;

    EXPECT_EQ(merge({"no-such-report.jsonl"}).code, 2);
}

// On a folder that many machines share, another host's temporary is its own business while it
// is fresh, and left over from a dead host once untouched for a day.
TEST_F(ShardsCliTest, SweepKeepsAnotherHostsFreshTemporary) {
    ::setenv(kNamedTemporariesVariable, "1", 1);
    WriteShort(lib + "/a.wav");
    const std::string out = dir / "out";
    fs::create_directories(out);
    const std::string fresh = out + "/.x.brevimo-tmp-q7z4k.other-host.4242.mp3";
    const std::string hours = out + "/.y.brevimo-tmp-q7z4k.other-host.4243.mp3";
    const std::string dead = out + "/.z.brevimo-tmp-q7z4k.gone-host.4244.mp3";
    for (const auto& f : {fresh, hours, dead}) WriteFile(f, "half");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(hours, now - std::chrono::hours(20));
    fs::last_write_time(dead, now - std::chrono::hours(25));
    const test::CliResult r = Run({"-q", "-f", "mp3", "-o", out, lib + "/a.wav"});
    ::unsetenv(kNamedTemporariesVariable);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(fresh), "half");
    EXPECT_EQ(ReadFile(hours), "half");
    EXPECT_FALSE(fs::exists(dead));
}

// --config reads a file whose values are at its top ([General]) as well as the window's groups,
// the window's place winning, and says so when a file holds no setting at all.
TEST_F(ShardsCliTest, ConfigFileValuesUnderGeneral) {
    WriteShort(lib + "/a.wav");
    const std::string conf = dir / "my.conf";
    auto target = [&](const std::string& text) {
        WriteFile(conf, text);
        return Run({"--config", conf, "-n", "-o", dir / "out", lib + "/a.wav"});
    };
    const std::string wav = std::to_string(kFormatWav), mp3 = std::to_string(kFormatMp3);
    test::CliResult r = target("[General]\nOutputFormat=" + wav + "\n");
    EXPECT_NE(r.out.find("a.wav\t" + dir / "out/a.wav"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.err.find("none of the setting names"), std::string::npos) << r.err;
    r = target("OutputFormat=" + wav + "\n[Options]\nOutputFormat=" + mp3 + "\n");
    EXPECT_NE(r.out.find(dir / "out/a.mp3"), std::string::npos) << r.out;
    // Values where no setting is, and a file without values (nothing was missed there).
    for (const std::string text :
         {"[Typo]\nOutputFormat=2000\n", "MP3Bitrat=192\n", "[Options]\n"}) {
        r = target(text);
        EXPECT_EQ(r.err.find("none of the setting names") != std::string::npos,
                  text != "[Options]\n")
            << text << r.err;
    }
}

}  // namespace
}  // namespace brevimo
