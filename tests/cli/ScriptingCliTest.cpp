// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// brevimo-cli as scripts use it on large libraries: escaped lines and JSON Lines reports that
// account for every input, name lists of any size, dry runs, verification and shards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "base/PathUtils.h"
#include "base/Processors.h"
#include "convert/routines/OutputFormats.h"
#include "settings/Settings.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Short music-like sound: two partials and a noise burst every quarter second.
void WriteSound(const std::string& path, int rate, int channels, int frames, int seed = 1) {
    // The buffer holds frames × channels interleaved 16-bit samples; the size is multiplied in
    // size_t so a large frame count cannot overflow int.
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    // The seed starts the noise generator, so sounds written with different seeds get different
    // noise as well as different pitches.
    uint32_t noise = static_cast<uint32_t>(seed);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // This is a 32-bit linear congruential step; the unsigned arithmetic wraps mod 2^32, which
        // the generator relies on.
        noise = noise * 1664525u + 1013904223u;
        // The envelope restarts at each quarter-second boundary and decays from 1 to exp(-3),
        // about 0.05, just before the next one. noise >> 16 gives 0..65535, so the noise factor
        // spans -1 to just under 1.
        const double burst =
            std::exp(-12.0 * std::fmod(t, 0.25)) * (static_cast<double>(noise >> 16) / 32768.0 - 1);
        // Channel c gets a sine at 220 + 57c + seed Hz; for example, channel 1 with seed 1 is 278
        // Hz. The peak magnitude is 9000 × 1.5 = 13500, well inside int16, so the cast never
        // wraps.
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i * channels + c)] = static_cast<int16_t>(
                9000 * (std::sin(2 * M_PI * (220 + 57 * c + seed) * t) + 0.5 * burst));
    }
    // The interleaved samples go to test::WriteWav with the given rate and channel count.
    test::WriteWav(path, rate, channels, pcm);
}

std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A lone backslash at the very end of a field has nothing to escape, so it is copied
        // literally.
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char c = field[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Each line's fields, unescaped. A raw tab or newline inside a field would break this apart.
std::vector<std::vector<std::string>> Lines(const std::string& out) {
    std::vector<std::vector<std::string>> lines;
    // Blank lines are dropped, so a trailing newline after the last record adds no empty entry.
    for (const std::string& line : SplitText(out, '\n')) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        // Fields are split on raw tabs before unescaping, so an escaped tab inside a name stays
        // within its field.
        for (const std::string& f : SplitText(line, '\t')) fields.push_back(Unescape(f));
        lines.push_back(fields);
    }
    return lines;
}

// Each non-empty line must be one complete JSON value; nlohmann's parse throws on a malformed
// line, which fails the test.
std::vector<Json> JsonLines(const std::string& out) {
    std::vector<Json> objects;
    for (const std::string& line : SplitText(out, '\n'))
        if (!line.empty()) objects.push_back(Json::parse(line));
    return objects;
}

// A path field as bytes: the hex twin when the path is not UTF-8.
std::string PathField(const Json& o, const std::string& key) {
    // Without a "_hex" twin, the plain string is used, and a JSON null (for example, no output)
    // reads as the empty string.
    if (!o.contains(key + "_hex")) return o.at(key).is_null() ? "" : o.at(key).get<std::string>();
    // The hex twin carries the exact bytes, so names that are not UTF-8 still compare byte for
    // byte with the paths the test created.
    const std::string hex = o.at(key + "_hex").get<std::string>();
    std::string bytes;
    // The loop takes two hex digits per byte, so "e9ff" gives the bytes 0xE9 and 0xFF; an odd
    // trailing digit is ignored because of the i + 1 bound.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Every entry below `root` (links not followed): kind, size and modification time.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    // Each path maps to "type size mtime", so comparing two snapshots detects any created,
    // removed, resized, retyped or rewritten entry.
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string path = it->path().string();
        const std::string name = it->path().filename().string();
        // Entries named stdout or stderr are left out of the comparison.
        if (name == "stdout" || name == "stderr") continue;
        struct stat st {};
        ::lstat(path.c_str(), &st);
        std::ostringstream s;
        // Masking with S_IFMT keeps only the file type, not the permissions. The nanosecond part
        // of mtime catches a rewrite made within the same second.
        s << (st.st_mode & S_IFMT) << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.'
          << st.st_mtim.tv_nsec;
        tree[path] = s.str();
    }
    return tree;
}

// Each test gets a fresh temporary folder, a CLI runner rooted in it, and an input folder inside
// it.
class ScriptingCliTest : public ::testing::Test {
protected:
    // The declaration order matters: dir is initialised first, so cli and in can use its path.
    TempDir dir;
    test::CliRunner cli{dir.path()};
    std::string in = dir / "in";

    ScriptingCliTest() { fs::create_directories(in); }
    // Every run goes through the fixture's runner, so all runs of one test share its settings file
    // and stdin choice.
    test::CliResult Run(const std::vector<std::string>& args) { return cli.Run(args); }
};

TEST_F(ScriptingCliTest, OddNamesRoundTripAndEveryInputIsAccountedFor) {
    // These names hold a tab, a newline, literal backslash sequences, a carriage return and bytes
    // that are not UTF-8, so every escaping path in both report formats is exercised.
    const std::vector<std::string> good = {in + "/tab\there.wav",       in + "/new\nline.wav",
                                           in + "/back\\slash\\t.wav",  in + "/cr\rname.wav",
                                           in + "/latin1-\xe9\xff.wav", in + "/plain.wav"};
    // bad[0] exists but holds text, not sound; bad[1] is never created. Both must be reported as
    // load failures.
    const std::vector<std::string> bad = {in + "/broken\t\xfe.wav", in + "/gone\n.wav"};
    for (size_t i = 0; i < good.size(); ++i)
        WriteSound(good[i], 8000, 1, 4000, static_cast<int>(i));
    WriteFile(bad[0], "not a sound at all");
    std::vector<std::string> args = good;
    // The bad names sit in the middle of the arguments, so the check that failures are reported
    // first cannot pass merely because of argument order.
    args.insert(args.begin() + 2, bad.begin(), bad.end());
    // There are eight distinct inputs; each must be reported exactly once.
    const std::set<std::string> all(args.begin(), args.end());

    // This makes four runs (text or JSON, one or two jobs), each writing to its own folder such as
    // "out2j", so no run finds an earlier run's outputs.
    for (bool json : {false, true}) {
        for (const char* jobs : {"1", "2"}) {
            SCOPED_TRACE(testing::Message() << "json " << json << " jobs " << jobs);
            const std::string out = dir / ("out" + std::string(jobs) + (json ? "j" : ""));
            std::vector<std::string> run = {"-q", "-f", "wav", "-o", out, "-j", jobs};
            if (json) run.push_back("--json");
            run.insert(run.end(), args.begin(), args.end());
            const test::CliResult r = Run(run);
            // The exit status is 1, not 0, because two inputs failed to load even though the rest
            // converted.
            EXPECT_EQ(r.code, 1) << r.err;

            // (input, status, kind, output) per reported file, in report order.
            std::vector<std::array<std::string, 4>> reports;
            // In JSON mode the last object is the summary and every earlier one reports one input.
            if (json) {
                std::vector<Json> objects = JsonLines(r.out);
                ASSERT_FALSE(objects.empty());
                const Json summary = objects.back();
                objects.pop_back();
                EXPECT_EQ(summary["type"], "summary");
                EXPECT_EQ(summary["exit_status"], 1);
                // The summary counts are keyed by kind: here 6 converted and 2 load-failed.
                EXPECT_EQ(summary["counts"]["converted"], good.size());
                EXPECT_EQ(summary["counts"]["load-failed"], bad.size());
                for (const Json& o : objects)
                    reports.push_back({PathField(o, "input"), PathField(o, "status"),
                                       o["kind"].get<std::string>(), PathField(o, "output")});
            } else {
                // Text mode prints two fields per input: its path, and either "Failed to load" or
                // the output's file name. The full output path is therefore rebuilt as out/status.
                for (const auto& fields : Lines(r.out)) {
                    ASSERT_EQ(fields.size(), 2u) << r.out;
                    const bool loaded = fields[1] != "Failed to load";
                    reports.push_back({fields[0], fields[1], loaded ? "converted" : "load-failed",
                                       loaded ? out + "/" + fields[1] : ""});
                }
            }
            // There must be one report per distinct argument (8), so no input is silently dropped.
            ASSERT_EQ(reports.size(), all.size()) << r.out;
            std::set<std::string> seen;
            for (size_t i = 0; i < reports.size(); ++i) {
                const auto& [input, status, kind, output] = reports[i];
                // seen.insert returns false for a repeat, which catches an input reported twice.
                EXPECT_TRUE(seen.insert(input).second) << "twice: " << input;
                const bool isBad = std::find(bad.begin(), bad.end(), input) != bad.end();
                // Load failures come first, before any conversion.
                EXPECT_EQ(isBad, i < bad.size()) << input;
                if (isBad) {
                    EXPECT_EQ(status, "Failed to load");
                    EXPECT_EQ(kind, "load-failed");
                    continue;
                }
                EXPECT_EQ(kind, "converted") << input << ": " << status;
                const std::string name = FileNameOf(input);
                // Converting wav to wav keeps both the name and the extension, so each output must
                // sit directly under out with the input's file name.
                EXPECT_EQ(output, out + "/" + name) << input;  // same stem, same extension
                EXPECT_EQ(status, name);
                // Every good sound was written with 4000 frames; the converted copy must keep that
                // count.
                EXPECT_EQ(test::ReadWav(output).frames, 4000) << output;
            }
            EXPECT_EQ(seen, all);
        }
    }
}

TEST_F(ScriptingCliTest, FilesFromTenThousandNamesAndNulSeparated) {
    // This builds 10000 names in ten folders, d0 to d9, holding 1000 files each.
    constexpr int kFiles = 10000;
    std::set<std::string> names;
    std::string lines, nul;
    WriteSound(in + "/one.wav", 8000, 1, 800);
    // One sound is synthesised once and its bytes are copied to every name, so the list's size,
    // not synthesis time, dominates the test.
    const std::string one = ReadFile(in + "/one.wav");
    for (int i = 0; i < kFiles; ++i) {
        const std::string folder = in + "/d" + std::to_string(i / 1000);
        // A folder is made when i reaches a multiple of 1000, before the first file that goes in
        // it.
        if (i % 1000 == 0) fs::create_directories(folder);
        // Long names: the list is several times what one command line may carry.
        const std::string path = folder + "/" + std::string(180, 'x') + std::to_string(i) + ".wav";
        WriteFile(path, one);
        names.insert(path);
        // The same names go to a newline-separated list and a NUL-separated list.
        lines += path + "\n";
        nul += path + '\0';
    }
    // Only a NUL-separated list can carry a newline in a name.
    const std::string odd = in + "/two\nlines.wav";
    WriteFile(odd, one);
    nul += odd + '\0';
    // This name is never created; both lists end with it, so each run must report exactly one load
    // failure.
    const std::string missing = in + "/missing.wav";
    lines += missing + "\n";
    nul += missing + '\0';
    WriteFile(dir / "list.txt", lines);
    WriteFile(dir / "list0", nul);

    struct Case {
        std::vector<std::string> args;
        std::string stdinFile;
        bool withOdd;
    };
    // The first case reads a newline list from a file. The second reads the NUL list from stdin
    // via "-", and only that list includes the name with a newline.
    const Case cases[] = {
        {{"--files-from", dir / "list.txt"}, "", false},
        {{"-0", "--files-from", "-"}, dir / "list0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // The second case feeds list0 to the CLI's stdin; the first gives it none.
        cli.SetStdin(c.stdinFile);
        // --list is used here, so each named file is examined and listed rather than converted.
        std::vector<std::string> args = {"--list"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::CliResult r = Run(args);
        EXPECT_EQ(r.code, 1) << r.err;  // the missing name
        std::set<std::string> listed;
        size_t failed = 0;
        for (const auto& fields : Lines(r.out)) {
            // A name that fails to load is reported as two fields; every other line must have
            // five, of which only the path is checked.
            if (fields.size() == 2 && fields[1] == "Failed to load") {
                EXPECT_EQ(fields[0], missing);
                ++failed;
                continue;
            }
            ASSERT_EQ(fields.size(), 5u);
            listed.insert(fields[0]);
        }
        std::set<std::string> expected = names;
        if (c.withOdd) expected.insert(odd);
        EXPECT_EQ(failed, 1u);
        // Comparing sizes first gives a readable failure before the full set comparison, whose
        // diff would be huge.
        EXPECT_EQ(listed.size(), expected.size());
        EXPECT_TRUE(listed == expected);
    }
    // stdin is reset so the final run does not read list0.
    cli.SetStdin({});
    // A list file that does not exist is a usage error with status 2, distinct from the per-file
    // failure status 1.
    EXPECT_EQ(Run({"--files-from", dir / "no-such-list"}).code, 2);
}

// Each way a file can end has its JSON kind, whatever its status text says: the kinds come
// from where the outcome is decided.
TEST_F(ScriptingCliTest, JsonKindsOfEveryOutcome) {
    // a.wav is the valid source most cases convert.
    WriteSound(in + "/a.wav", 8000, 1, 800);
    // The explicit length keeps the embedded NUL bytes. The header stops right after the "fmt "
    // tag, with no format data, so loading fails.
    WriteFile(in + "/damaged.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
    // blocker is a regular file, so no folder can be created below it.
    WriteFile(dir / "blocker", "a file where a folder should be");
    // This existing a.mp3 is the target that converting a.wav to mp3 into the input folder
    // collides with.
    WriteFile(in + "/a.mp3", "an older file");
    // Opens, but its data chunk is shorter than one frame: a conversion failure.
    WriteSound(in + "/crumb.wav", 8000, 2, 0);
    std::string crumb = ReadFile(in + "/crumb.wav") + "\x01\x02";
    // Four bytes after the "data" tag is the chunk size's low byte. Setting it to 2 claims two
    // bytes, less than one 4-byte stereo 16-bit frame, and the two appended bytes back that claim.
    crumb[crumb.find("data") + 4] = 2;
    // The RIFF size at offset 4 is the file length minus 8. Only its low byte is written, which is
    // enough for a file this small.
    crumb[4] = static_cast<char>(crumb.size() - 8);
    WriteFile(in + "/crumb.wav", crumb);
    struct Case {
        std::vector<std::string> args;
        std::string input, kind;
    };
    // In these cases, TargetExistsOpt=33 meets the existing a.mp3; =22 writes wav over its own
    // source; a folder below blocker cannot be made, with the fall-back disabled; /proc is a
    // folder where the file cannot be created; damaged.wav fails to load; and crumb.wav loads but
    // cannot convert.
    const Case cases[] = {
        {{"-f", "wav", "-o", dir / "out"}, in + "/a.wav", "converted"},
        {{"-f", "mp3", "-o", in, "-s", "TargetExistsOpt=33"}, in + "/a.wav", "skipped"},
        {{"-f", "wav", "-o", in, "-s", "TargetExistsOpt=22"}, in + "/a.wav", "same-as-source"},
        {{"-f", "wav", "-o", dir / "blocker/sub", "-s", "OutputFiles2MyDocuments=0"},
         in + "/a.wav",
         "folder-failed"},
        {{"-f", "wav", "-o", "/proc", "-s", "OutputFiles2MyDocuments=0"},
         in + "/a.wav",
         "file-failed"},
        {{"-f", "wav", "-o", dir / "out"}, in + "/damaged.wav", "load-failed"},
        {{"-f", "mp3", "-o", dir / "out"}, in + "/crumb.wav", "failed"},
    };
    // Each run handles a single input, so it must print one file object and one summary.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> args = {"-q", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(c.input);
        const test::CliResult r = Run(args);
        const std::vector<Json> objects = JsonLines(r.out);
        ASSERT_EQ(objects.size(), 2u) << r.out;
        EXPECT_EQ(objects[0]["kind"], c.kind) << objects[0].dump();
        // The summary counts the same kind the file object names, exactly once.
        EXPECT_EQ(objects[1]["counts"][c.kind], 1) << objects[1].dump();
        // Every outcome except a conversion gives exit status 1.
        EXPECT_EQ(r.code, c.kind == "converted" ? 0 : 1);
    }
}

// Without -j the run converts as many files at once as the stored SimultaneousConversions says
// (by default the processors this process may use); -j overrides it. The summary says which.
TEST_F(ScriptingCliTest, JobsDefaultToTheStoredSimultaneousConversions) {
    // Two inputs are converted per run, so each run yields two file objects and a summary.
    WriteSound(in + "/a.wav", 8000, 1, 800);
    WriteSound(in + "/b.wav", 8000, 1, 800);
    const struct {
        const char* stored;  // the settings file's value, or none
        std::vector<std::string> args;
        int jobs;
    } cases[] = {
        {nullptr, {}, std::clamp(UsableProcessorCount(), 1, kMaxSimultaneousConversions)},
        {"3", {}, 3},
        {"3", {"-j", "1"}, 1},
        {"1", {"-j", "2"}, 2},
        {"99", {}, std::clamp(UsableProcessorCount(), 1, kMaxSimultaneousConversions)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "none") + " " + std::to_string(c.jobs));
        // The settings file is removed first so one case's stored value cannot leak into the next.
        fs::remove(cli.Config());
        if (c.stored)
            WriteFile(cli.Config(),
                      std::string("[Options]\nSimultaneousConversions=") + c.stored + "\n");
        std::vector<std::string> args = {"-q", "--json",    "-f", "wav",
                                         "-o", dir / "out", "-s", "TargetExistsOpt=22"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Passing the input folder lets the CLI find both sounds inside it.
        args.push_back(in);
        const test::CliResult r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<Json> objects = JsonLines(r.out);
        ASSERT_EQ(objects.size(), 3u) << r.out;
        EXPECT_EQ(objects[2]["jobs"], c.jobs) << objects[2].dump();
        EXPECT_EQ(objects[2]["counts"]["converted"], 2);
    }
    // The help text names the setting that decides the default.
    EXPECT_NE(Run({"--help"}).out.find("SimultaneousConversions"), std::string::npos);
}

// A list that cannot be read, or holds a name no file can have, ends the command with status 2
// and the reason, before anything is converted.
TEST_F(ScriptingCliTest, UnreadableListsAndNulInALineAreUsageErrors) {
    WriteSound(in + "/tone.wav", 8000, 1, 800);
    WriteFile(dir / "nul.txt",
              in + "/tone.wav\n" + in + "/tone.wav" + std::string(1, '\0') + "/etc/passwd\n");
    struct Case {
        std::vector<std::string> args;
        std::string stdinFile;
        std::string reason;
    };
    // The expected reasons are the system's error texts for reading a directory, for an unreadable
    // /proc file, for a directory given as stdin and for a closed stdin. The last case is the
    // CLI's own message for the NUL line.
    const Case cases[] = {
        {{"--files-from", in}, "", "Is a directory"},
        {{"--files-from", "/proc/self/mem"}, "", "Input/output error"},
        {{"--files-from", "-"}, in, "Is a directory"},
        {{"--files-from", "-"}, test::CliRunner::kClosedStdin, "Bad file descriptor"},
        {{"--files-from", dir / "nul.txt"}, "", "line 2 holds a NUL byte"},
    };
    const std::string out = dir / "out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " < " + c.stdinFile);
        cli.SetStdin(c.stdinFile);
        // out is never made beforehand, so its absence afterwards proves nothing was written.
        std::vector<std::string> args = {"-q", "-f", "mp3", "-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::CliResult r = Run(args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(out));
    }
    // stdin is reset so later tests in the fixture are unaffected.
    cli.SetStdin({});
}

TEST_F(ScriptingCliTest, DryRunPredictsTheRealRunAndChangesNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        std::vector<std::string> existing;  // targets present before the run, below the case dir
        std::vector<std::string> sources;   // below the case dir; two with one stem collide
        // Per source: its output below the case dir, or "=" and the status kind.
        std::vector<std::string> expected;
        std::string format = "mp3";
    };
    // The cases cover six situations. Outputs beside the source take song_2, because song.mp3 and
    // song_1.mp3 exist. Three same-stem sources in one batch take the suffixes _1 and _2 in order,
    // though none exist yet. The kept tree puts the sources' full folder path under new/deep.
    // Overwrite reuses the existing name, while wav over its own source is same-as-source. A
    // blocked folder falls back to home/Documents below the case folder, unless the fall-back is
    // turned off.
    const Case cases[] = {
        {"beside the source, rename",
         {"-s", "DestOutputFolderOpt=199"},
         {"a/song.mp3", "a/song_1.mp3"},
         {"a/song.wav"},
         {"a/song_2.mp3"}},
        {"custom folder, collision in the batch",
         {"-o", "@/out"},
         {},
         {"a/song.wav", "b/song.wav", "c/song.wav"},
         {"out/song.mp3", "out/song_1.mp3", "out/song_2.mp3"}},
        {"custom folder keeping the tree, not yet made",
         {"-o", "@/new/deep", "-s", "CreateDirs=1"},
         {},
         {"a/song.wav", "b/song.wav"},
         {"new/deep/@/a/song.mp3", "new/deep/@/b/song.mp3"}},
        {"overwrite",
         {"-s", "DestOutputFolderOpt=199", "-s", "TargetExistsOpt=22"},
         {"a/x.mp3"},
         {"a/x.wav", "a/song.wav"},
         {"a/x.mp3", "a/song.mp3"}},
        {"overwrite the source itself",
         {"-s", "DestOutputFolderOpt=199", "-s", "TargetExistsOpt=22"},
         {},
         {"a/song.wav"},
         {"=same-as-source"},
         "wav"},
        {"skip",
         {"-s", "TargetExistsOpt=33", "-o", "@/out"},
         {"out/song.mp3"},
         {"a/song.wav", "b/other.wav"},
         {"=skipped", "out/other.mp3"}},
        {"documents fall-back",
         {"-o", "@/blocker/sub"},
         {"blocker"},
         {"a/song.wav"},
         {"home/Documents/song.mp3"}},
        {"no fall-back",
         {"-o", "@/blocker/sub", "-s", "OutputFiles2MyDocuments=0"},
         {"blocker"},
         {"a/song.wav"},
         {"=folder-failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder and runner, so the existing files, outputs and any
        // Documents fall-back stay isolated.
        TempDir caseDir;
        test::CliRunner runner(caseDir.path());
        std::vector<std::string> args = {"-q", "--json", "-f", c.format};
        for (std::string s : c.settings) {
            // A leading "@" in a setting becomes the case folder's path, so outputs land inside
            // it.
            if (s[0] == '@') s = caseDir.path() + s.substr(1);
            args.push_back(s);
        }
        for (const std::string& e : c.existing) {
            fs::create_directories(fs::path(caseDir / e).parent_path());
            WriteFile(caseDir / e, "existing");
        }
        for (const std::string& s : c.sources) {
            fs::create_directories(fs::path(caseDir / s).parent_path());
            // A source is not rewritten when the same path was already created as an existing
            // file.
            if (!fs::exists(caseDir / s)) WriteSound(caseDir / s, 8000, 1, 2000);
            args.push_back(caseDir / s);
        }
        std::vector<std::string> dry = args;
        dry.insert(dry.begin(), "--dry-run");
        // The dry run must leave every entry's type, size and mtime unchanged, including that no
        // folder is created.
        const auto before = Snapshot(caseDir.path());
        const test::CliResult predicted = runner.Run(dry);
        EXPECT_EQ(Snapshot(caseDir.path()), before) << "the dry run changed the file system";
        // The real run uses the same arguments, minus --dry-run, on the same untouched tree.
        const test::CliResult real = runner.Run(args);
        EXPECT_EQ(predicted.code, real.code) << predicted.out << real.out;

        const std::vector<Json> p = JsonLines(predicted.out), w = JsonLines(real.out);
        // Each source gets one file object, plus the summary.
        ASSERT_EQ(p.size(), c.sources.size() + 1) << predicted.out;
        ASSERT_EQ(w.size(), p.size()) << real.out;
        EXPECT_EQ(p.back()["dry_run"], true);
        // The prediction must match the real run per source, in the same order, in input, kind and
        // output.
        for (size_t i = 0; i < c.sources.size(); ++i) {
            EXPECT_EQ(p[i]["input"], w[i]["input"]);
            EXPECT_EQ(p[i]["kind"], w[i]["kind"]) << w[i]["status"];
            EXPECT_EQ(p[i]["output"], w[i]["output"]);
            std::string expected = c.expected[i];
            // An expected value starting with "=" checks only the kind; any other value is an
            // output path below the case folder.
            if (expected[0] == '=') {
                EXPECT_EQ(w[i]["kind"], expected.substr(1));
            } else {
                // "@" in a kept tree stands for the case folder's own path, root dropped.
                if (auto at = expected.find('@'); at != std::string::npos)
                    expected.replace(at, 1, caseDir.path().substr(1));
                EXPECT_EQ(w[i]["output"], caseDir / expected);
            }
            // For a conversion, the dry run's status is the planned output path. The real run must
            // then have written a regular file there.
            if (w[i]["kind"] == "converted") {
                EXPECT_EQ(p[i]["status"], w[i]["output"]);
                EXPECT_TRUE(fs::is_regular_file(w[i]["output"].get<std::string>()));
            } else {
                EXPECT_EQ(p[i]["status"], w[i]["status"]);
            }
        }
    }
}

TEST_F(ScriptingCliTest, VerifyPassesOnEveryFormatOfThisBuild) {
    // The two sources differ in rate, channel count, length and seed, so each format is checked on
    // both a stereo and a mono layout.
    WriteSound(in + "/stereo.wav", 44100, 2, 44100 * 3);
    WriteSound(in + "/mono.wav", 22050, 1, 22050 * 2, 7);
    for (const OutputFormatInfo& row : OutputFormatTable()) {
        // Alias rows and formats not available in this build are skipped.
        if (row.alias || !IsAvailable(row)) continue;
        SCOPED_TRACE(row.name);
        const std::string out = dir / ("out-" + std::string(row.name));
        // With --verify, a format that fails verification would not report "converted", and the
        // exit status would not be 0.
        const test::CliResult r = Run({"-q", "--verify", "--json", "-f", ToLowerAscii(row.name),
                                       "-o", out, in + "/stereo.wav", in + "/mono.wav"});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        const std::vector<Json> objects = JsonLines(r.out);
        ASSERT_EQ(objects.size(), 3u) << r.out;
        // Both inputs must convert and produce a non-empty output.
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(objects[i]["kind"], "converted") << objects[i].dump();
            EXPECT_GT(objects[i]["output_size"].get<uint64_t>(), 0u);
        }
    }
}

TEST_F(ScriptingCliTest, ShardsPartitionTheListStably) {
    std::vector<std::string> args;
    // The 23 sounds are spread over f0, f1 and f2 by i % 3, so a folder input expands to files in
    // several subfolders.
    for (int i = 0; i < 23; ++i) {
        const std::string folder = in + "/f" + std::to_string(i % 3);
        fs::create_directories(folder);
        WriteSound(folder + "/t" + std::to_string(i) + ".wav", 8000, 1, 400);
    }
    // A second name of a listed file, and a name that fails to load.
    fs::create_symlink(in + "/f0/t0.wav", in + "/link.wav");
    // The folder contributes 23 files; link.wav is a second name for f0/t0.wav; missing.wav fails
    // to load.
    const std::vector<std::string> inputs = {in, in + "/link.wav", in + "/missing.wav"};

    // The file a line names, whichever of its names the run kept.
    auto firstFields = [](const std::string& out) {
        std::vector<std::string> paths;
        // weakly_canonical resolves the link to its target and also accepts the missing path, so
        // whichever name the run kept maps to one entry.
        for (const auto& fields : Lines(out)) paths.push_back(fs::weakly_canonical(fields[0]));
        return paths;
    };
    std::vector<std::string> whole = {"--list"};
    whole.insert(whole.end(), inputs.begin(), inputs.end());
    const std::vector<std::string> all = firstFields(Run(whole).out);
    // The listing holds 24 entries: 23 files plus missing.wav, with the link deduplicated against
    // t0.
    ASSERT_EQ(all.size(), 24u);  // 23 files once each, the missing one

    // 24 entries over 4 shards averages 6 each; the 5 to 7 bounds allow a little imbalance.
    constexpr int kShards = 4;
    // A multiset makes a file listed by two shards appear twice, so the final equality also proves
    // the shards do not overlap.
    std::multiset<std::string> united;
    for (int k = 0; k < kShards; ++k) {
        const std::string shard = std::to_string(k) + "/" + std::to_string(kShards);
        std::vector<std::string> a = {"--list", "--shard", shard};
        a.insert(a.end(), inputs.begin(), inputs.end());
        const std::vector<std::string> mine = firstFields(Run(a).out);
        EXPECT_GE(mine.size(), 5u);
        EXPECT_LE(mine.size(), 7u);
        united.insert(mine.begin(), mine.end());
        // The same shard again, and with the inputs given in another order.
        EXPECT_EQ(firstFields(Run(a).out), mine);
        // Reversing the input order must not change which files a shard holds, so the split cannot
        // depend on argument order.
        std::vector<std::string> b = {"--list",         "--shard", shard, in + "/missing.wav",
                                      in + "/link.wav", in};
        EXPECT_EQ(firstFields(Run(b).out), mine);
    }
    EXPECT_EQ(united, std::multiset<std::string>(all.begin(), all.end()));

    // Each of these specs must be rejected with status 2: the index equals the count, the slash is
    // missing, the index is negative, the index is not a number, the count is zero, there are
    // three parts, or the text is empty.
    for (const char* bad : {"4/4", "1", "-1/3", "a/2", "1/0", "1/2/3", ""})
        EXPECT_EQ(Run({"--shard", bad, in}).code, 2) << bad;
}

TEST_F(ScriptingCliTest, HelpDescribesEachOptionWithAnExample) {
    // Each listed option name and example string must appear somewhere in the help output.
    const test::CliResult r = Run({"--help"});
    ASSERT_EQ(r.code, 0);
    for (const char* text : {"--files-from", "--null", "--dry-run", "--verify", "--shard", "--json",
                             "Examples:", "--shard 2/8", "-print0", "Verification Failure",
                             "--report", "--merge-reports", "rerun converts only", "143"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace brevimo
