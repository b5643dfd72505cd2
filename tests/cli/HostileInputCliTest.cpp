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
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "base/PathUtils.h"
#include "convert/Driver.h"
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

std::vector<std::string> Fixtures(const std::string& made) {
    std::vector<std::string> files;
    for (auto& f : fs::recursive_directory_iterator(std::string(BREVIMO_SOURCE_DIR) + "/fuzz/corpus"))
        if (f.is_regular_file()) files.push_back(f.path());
    // Kinds the corpus lacks, made by the same helpers as the decoder tests.
    test::WriteTone(made + "/tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 2, 11025);
    test::WriteTone(made + "/tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 2, 11025);
    test::WriteTone(made + "/tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 11025);
    WriteFile(made + "/tune.mid", test::TestMidiFile());
    WriteFile(made + "/song.mod", test::TestModFile("hostile"));
    for (const char* n : {"tone.flac", "tone.ogg", "tone.wav", "tune.mid", "song.mod"})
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
    fixtures.resize(std::min(fixtures.size(),
                             EnvNumber("BREVIMO_HOSTILE_FIXTURES", 6, fixtures.size())));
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
            std::vector<std::string> args{"-s", "KILL", kRunLimitSeconds, BREVIMO_CLI_PATH,
                                          "--config", cli.Config(), "-q", "-f", format, "-o", out};
            for (const auto& entry : inputs) args.push_back(entry.first);
            const test::CliResult r = cli.Wait(cli.Spawn(args));
            EXPECT_TRUE(r.code == 0 || r.code == 1) << "exit " << r.code << "\n" << r.err;
            EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;

            // One status line per input; the outputs named there are all the folder holds.
            std::set<std::string> reported, outputs;
            size_t start = 0;
            for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
                const std::string line = r.out.substr(start, end - start);
                const size_t tab = line.find('\t');
                ASSERT_NE(tab, std::string::npos) << line;
                EXPECT_TRUE(inputs.count(line.substr(0, tab))) << line;
                reported.insert(line.substr(0, tab));
                const std::string status = line.substr(tab + 1);
                if (status.size() > 4 && status.substr(status.size() - 4) == std::string(".") + format)
                    outputs.insert(status);
            }
            // A file that cannot even be listed is named in the load report instead (which
            // names ten and counts the rest as "<more files>").
            for (const auto& entry : inputs)
                EXPECT_TRUE(reported.count(entry.first) ||
                            r.err.find(entry.first) != std::string::npos ||
                            r.err.find("<more files>") != std::string::npos)
                    << entry.first << " has no status\n" << r.out << r.err;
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
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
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

}  // namespace
}  // namespace brevimo
