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

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "support/CliRunner.h"
#include "support/TestSupport.h"
#include "platform/DecodeFixtures.h"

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

}  // namespace
}  // namespace brevimo
