// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged files through the whole pipeline: every committed fixture, and a few the tests make,
// cut at ten points and with random bytes flipped, converted to WAV and MP3 by the real
// brevimo-cli under the sanitizers. Each file gets a status line (or, when it cannot even be
// listed, its place in the load report); no run crashes, hangs or leaks;
// a failed file leaves nothing; the inputs stay as they were.
//
// The seed is fixed. BREVIMO_HOSTILE_FIXTURES (a number, or "all"; default 6) and
// BREVIMO_HOSTILE_FLIPPED (copies with 100 flipped bytes per fixture; default 1) make a larger
// run for manual use; BREVIMO_HOSTILE_SEED another one.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "base/PathUtils.h"
#include "convert/driver/Driver.h"
#include "platform/DecodeFixtures.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr int kCuts = 10;
constexpr int kFlipsPerCopy = 100;
constexpr const char* kRunLimitSeconds = "120";

size_t EnvNumber(const char* name, size_t fallback, size_t all) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    if (std::string(v) == "all") return all;
    return static_cast<size_t>(std::strtoul(v, nullptr, 10));
}

// Two seconds of one note at 96 ticks a quarter and 120 beats per minute.
const std::string kNote("\x00\x90\x3C\x40\x83\x00\x80\x3C\x00", 9);
const std::string kEndOfTrack("\xFF\x2F\x00", 3);
// The largest delta time there is: 0x0FFFFFFF ticks, 16 days at that pace.
const std::string kDamagedDelta("\xFF\xFF\xFF\x7F", 4);

// The note, then the end of the track a damaged delta later.
std::string DamagedMidi() {
    return test::SmfFile(96, {kNote + kDamagedDelta + kEndOfTrack});
}

std::vector<std::string> Fixtures(const std::string& made) {
    std::vector<std::string> files;
    for (auto& f :
         fs::recursive_directory_iterator(std::string(BREVIMO_SOURCE_DIR) + "/fuzz/corpus"))
        if (f.is_regular_file()) files.push_back(f.path());
    // Kinds the corpus lacks, made by the same helpers as the decoder tests.
    test::WriteTone(made + "/tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 2, 11025);
    test::WriteTone(made + "/tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2, 11025);
    test::WriteTone(made + "/tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 11025);
    WriteFile(made + "/tune.mid", test::TestMidiFile());
    WriteFile(made + "/song.mod", test::TestModFile("hostile"));
    WriteFile(made + "/damaged.mid", DamagedMidi());
    for (const char* n :
         {"tone.flac", "tone.ogg", "tone.wav", "tune.mid", "song.mod", "damaged.mid"})
        files.push_back(made + "/" + n);
    std::sort(files.begin(), files.end());
    return files;
}

TEST(HostileInputCliTest, DamagedFilesGetAStatusAndLeaveNothing) {
    const unsigned seed = static_cast<unsigned>(EnvNumber("BREVIMO_HOSTILE_SEED", 17, 17));
    std::mt19937 random(seed);
    TempDir dir;
    fs::create_directories(dir / "made");
    std::vector<std::string> fixtures = Fixtures(dir / "made");
    std::shuffle(fixtures.begin(), fixtures.end(), random);
    fixtures.resize(
        std::min(fixtures.size(), EnvNumber("BREVIMO_HOSTILE_FIXTURES", 6, fixtures.size())));
    const size_t flipped = EnvNumber("BREVIMO_HOSTILE_FLIPPED", 1, 1);

    // Each run under a time limit: a hang ends as a kill, which fails the check below.
    test::CliRunner cli(dir.path(), "/usr/bin/timeout");
    for (size_t f = 0; f < fixtures.size(); ++f) {
        const std::string original = ReadFile(fixtures[f]);
        if (original.size() < 2) continue;
        SCOPED_TRACE(fixtures[f] + " (seed " + std::to_string(seed) + ")");
        const std::string ext = fs::path(fixtures[f]).extension();
        const std::string in = dir / ("in" + std::to_string(f));
        fs::create_directories(in);
        std::map<std::string, std::string> inputs;  // path -> bytes
        for (int c = 0; c < kCuts; ++c) {
            const size_t at = std::uniform_int_distribution<size_t>(1, original.size() - 1)(random);
            inputs[in + "/cut" + std::to_string(c) + ext] = original.substr(0, at);
        }
        for (size_t k = 0; k < flipped; ++k) {
            std::string bytes = original;
            std::uniform_int_distribution<size_t> where(0, bytes.size() - 1);
            for (int i = 0; i < kFlipsPerCopy; ++i)
                bytes[where(random)] = static_cast<char>(random() & 0xFF);
            inputs[in + "/flip" + std::to_string(k) + ext] = bytes;
        }
        for (const auto& [path, bytes] : inputs) WriteFile(path, bytes);

        for (const char* format : {"wav", "mp3"}) {
            SCOPED_TRACE(format);
            const std::string out = dir / ("out" + std::to_string(f) + format);
            std::vector<std::string> args{"-s",
                                          "KILL",
                                          kRunLimitSeconds,
                                          BREVIMO_CLI_PATH,
                                          "--config",
                                          cli.Config(),
                                          "-q",
                                          "-f",
                                          format,
                                          "-o",
                                          out};
            for (const auto& entry : inputs) args.push_back(entry.first);
            const test::CliResult r = cli.Wait(cli.Spawn(args));
            EXPECT_TRUE(r.code == 0 || r.code == 1) << "exit " << r.code << "\n" << r.err;
            EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;

            // One status line per input; the outputs named there are all the folder holds.
            std::set<std::string> reported, outputs;
            size_t start = 0;
            for (size_t end; (end = r.out.find('\n', start)) != std::string::npos;
                 start = end + 1) {
                const std::string line = r.out.substr(start, end - start);
                const size_t tab = line.find('\t');
                ASSERT_NE(tab, std::string::npos) << line;
                EXPECT_TRUE(inputs.count(line.substr(0, tab))) << line;
                reported.insert(line.substr(0, tab));
                const std::string status = line.substr(tab + 1);
                if (status.size() > 4 &&
                    status.substr(status.size() - 4) == std::string(".") + format)
                    outputs.insert(status);
            }
            // A file that cannot even be listed is named in the load report instead (which
            // names ten and counts the rest as "<more files>").
            for (const auto& entry : inputs)
                EXPECT_TRUE(reported.count(entry.first) ||
                            r.err.find(entry.first) != std::string::npos ||
                            r.err.find("<more files>") != std::string::npos)
                    << entry.first << " has no status\n"
                    << r.out << r.err;
            std::set<std::string> present;
            if (fs::exists(out))
                for (auto& e : fs::directory_iterator(out)) present.insert(e.path().filename());
            EXPECT_EQ(present, outputs) << "nothing but the outputs of files that converted";
        }
        for (const auto& [path, bytes] : inputs) EXPECT_EQ(ReadFile(path), bytes) << path;
    }
}

// Hostile names and lists: sources named like temporaries of this program (dead writers of this
// host, other hosts, the old shape), hard and symbolic links between sources, names that are
// options, hold newlines or invalid UTF-8 or fill the file system's limit, all converted beside
// themselves with overwrite and auto rename, one at a time and two at once, named directly and
// through --files-from lists; and lists that cannot be used. No run crashes; every source keeps
// its bytes; nothing but outputs is left.
TEST(HostileInputCliTest, HostileNamesAndListsLoseNothing) {
    TempDir dir;
    const int child = test::DeadPid();
    ASSERT_GT(child, 0);
    const std::string dead = std::to_string(child);
    const std::string mark = ".brevimo-tmp-q7z4k.";
    const std::string in = dir / "in";
    fs::create_directories(in);
    test::WriteTone(in + "/tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 800);
    const std::string tone = ReadFile(in + "/tone.wav");
    const std::vector<std::string> names = {
        "song.wav",
        ".song" + mark + ThisHostTag() + "." + dead + ".wav",
        ".song" + mark + ThisHostTag() + "." + dead + ".mp3",
        ".song" + mark + "elsewhere." + dead + ".wav",
        ".take.brevimo-" + dead + ".wav",
        "-f",
        "--help.wav",
        "two\nlines.wav",
        "bad\xff\xfe utf8.wav",
        std::string(251, 'L') + ".wav",
        "song.mp3",
    };
    for (const auto& n : names) WriteFile(in + "/" + n, tone);
    fs::create_hard_link(in + "/song.wav", in + "/hard.wav");
    fs::create_symlink(in + "/song.mp3", in + "/link.mp3");
    fs::create_symlink("song.wav", in + "/link.wav");
    std::map<std::string, std::string> sources;
    for (auto& e : fs::directory_iterator(in)) sources[e.path()] = ReadFile(e.path());

    std::string lines, nul;
    for (const auto& [path, bytes] : sources) {
        if (path.find('\n') == std::string::npos) lines += path + "\n";
        nul += path + '\0';
    }
    lines += in + "\n" + dir / "missing.wav" + "\n" + in + "/song.wav\n";
    WriteFile(dir / "list.txt", lines);
    WriteFile(dir / "list0", nul);
    WriteFile(dir / "nul-line.txt", in + "/song.wav" + std::string(1, '\0') + "/etc/passwd\n");

    test::CliRunner cli(dir.path(), "/usr/bin/timeout");
    auto run = [&](std::vector<std::string> args, const std::string& stdinFile = {}) {
        cli.SetStdin(stdinFile);
        std::vector<std::string> all{
            "-s",         "KILL", kRunLimitSeconds, test::CliRunner::DefaultProgram(), "--config",
            cli.Config(), "-q"};
        all.insert(all.end(), args.begin(), args.end());
        const test::CliResult r = cli.Wait(cli.Spawn(all));
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        return r;
    };
    for (const char* format : {"wav", "mp3"}) {
        for (const char* rule : {"22", "11"}) {
            for (const char* jobs : {"1", "2"}) {
                SCOPED_TRACE(std::string(format) + " rule " + rule + " -j " + jobs);
                const std::vector<std::string> common = {
                    "-f", format, "-j", jobs, "-s", std::string("TargetExistsOpt=") + rule};
                std::vector<std::string> direct = common;
                direct.push_back("--");
                for (const auto& [path, bytes] : sources) direct.push_back(path);
                std::vector<std::string> listed = common;
                listed.insert(listed.end(), {"--files-from", dir / "list.txt"});
                std::vector<std::string> listed0 = common;
                listed0.insert(listed0.end(), {"-0", "--files-from", "-"});
                for (const auto& args : {direct, listed, listed0}) {
                    const test::CliResult r = run(args, args == listed0 ? dir / "list0" : "");
                    EXPECT_TRUE(r.code == 0 || r.code == 1) << "exit " << r.code << "\n" << r.err;
                }
            }
        }
    }
    EXPECT_EQ(run({"-f", "mp3", "--files-from", dir / "nul-line.txt"}).code, 2);
    EXPECT_EQ(run({"-f", "mp3", "--files-from", in}).code, 2);
    EXPECT_EQ(run({"-f", "mp3", "--files-from", "-"}, in).code, 2);

    for (const auto& [path, bytes] : sources) EXPECT_EQ(ReadFile(path), bytes) << path;
    // Nothing but sources and outputs: no temporary is left.
    for (auto& e : fs::directory_iterator(in)) {
        const std::string name = e.path().filename();
        if (sources.count(e.path())) continue;
        EXPECT_EQ(ParseTemporaryName(name).pid, 0) << name;
        const std::string ext = ExtensionOf(name);
        EXPECT_TRUE(ext == ".wav" || ext == ".mp3") << name;
    }
}

// MIDI files whose delta times are damaged: each is listed with the length of its music before
// the damage and converts to just that, or is refused when nothing comes before the damage. None
// of them renders days of silence.
TEST(HostileInputCliTest, DamagedMidiDeltasEndWithTheMusic) {
    struct Case {
        const char* name;
        std::string bytes;
        double seconds;  // negative: refused when listed
    };
    std::string longerThanFile = test::SmfFile(96, {kNote + std::string(1, '\0') + kEndOfTrack});
    longerThanFile[14 + 7] = static_cast<char>(longerThanFile[14 + 7] + 100);
    const Case cases[] = {
        {"before-the-end.mid", DamagedMidi(), 2.0},
        {"before-more-notes.mid",
         test::SmfFile(96, {kNote + kDamagedDelta +
                            std::string("\x90\x40\x40\x60\x80\x40\x00\x00", 8) + kEndOfTrack}),
         2.0},
        {"in-the-tempo-track.mid",
         test::SmfFile(
             96, {std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) + kDamagedDelta + kEndOfTrack,
                  kNote + std::string(1, '\0') + kEndOfTrack}),
         2.0},
        {"before-the-first-note.mid",
         test::SmfFile(96, {kDamagedDelta + std::string("\x90\x3C\x40\x60\x80\x3C\x00\x00", 8) +
                            kEndOfTrack}),
         -1},
        {"five-byte-delta.mid",
         test::SmfFile(
             96, {kNote + std::string("\xFF\xFF\xFF\xFF\x7F\x90\x40\x40\x00", 9) + kEndOfTrack}),
         2.0},
        {"delta-cut-by-the-end.mid", test::SmfFile(96, {kNote + "\xFF\xFF"}), 2.0},
        {"track-longer-than-the-file.mid", longerThanFile, 2.0},
    };
    TempDir dir;
    fs::create_directories(dir / "in");
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(dir / ("in/" + std::string(c.name)));
        WriteFile(paths.back(), c.bytes);
    }
    test::CliRunner cli(dir.path(), "/usr/bin/timeout");
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"-s", "KILL", "60", BREVIMO_CLI_PATH, "--config", cli.Config()});
        args.insert(args.end(), paths.begin(), paths.end());
        return cli.Wait(cli.Spawn(args));
    };

    // The refused file makes each run end with status 1.
    const test::CliResult list = run({"-l"});
    EXPECT_EQ(list.code, 1) << list.err;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string facts =
            cases[i].seconds < 0 ? "Failed to load" : "00:02\t1411 kbps\t44100 Hz\tStereo";
        EXPECT_NE(list.out.find(paths[i] + "\t" + facts + "\n"), std::string::npos)
            << cases[i].name << "\n"
            << list.out;
    }

    const test::CliResult convert = run({"-q", "-f", "wav", "-o", dir / "out"});
    EXPECT_EQ(convert.code, 1) << convert.out << convert.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir / ("out/" + fs::path(c.name).stem().string() + ".wav");
        if (c.seconds < 0) {
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        SF_INFO info{};
        SNDFILE* wav = sf_open(out.c_str(), SFM_READ, &info);
        ASSERT_NE(wav, nullptr);
        sf_close(wav);
        EXPECT_GE(info.frames, std::llround(c.seconds * 44100));
        EXPECT_LE(info.frames, std::llround(c.seconds * 44100) + 1152);
    }
}

}  // namespace
}  // namespace brevimo
