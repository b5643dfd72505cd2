// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping a converted copy of a library through the real brevimo-cli: names from tags, the
// update rule and its index, pruning, source times and names for FAT volumes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/PathUtils.h"
#include "platform/DecodeFixtures.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::TempDir;
using Result = test::CliResult;

// One run's JSON report, keyed by input path; With returns the inputs whose recorded kind equals
// the one asked for, as a sorted set, so tests can compare whole groups at once.
struct Report {
    std::map<std::string, std::string> kinds;    // input -> kind
    std::map<std::string, std::string> outputs;  // input -> output
    std::vector<Json> orphans;
    Json summary;
    std::set<std::string> With(const std::string& kind) const {
        std::set<std::string> inputs;
        for (const auto& [input, k] : kinds)
            if (k == kind) inputs.insert(input);
        return inputs;
    }
};

// Reads the --json output line by line: each non-empty line must be one JSON object, or
// Json::parse throws and the test fails. Objects of type "file" fill kinds, and outputs too when
// "output" is a string; "orphan" objects are kept whole; any other type becomes the summary, so a
// later one replaces an earlier one.
Report Parse(const std::string& out) {
    Report report;
    for (const std::string& line : SplitText(out, '\n')) {
        if (line.empty()) continue;
        const Json o = Json::parse(line);
        if (o["type"] == "file") {
            report.kinds[o["input"]] = o["kind"];
            if (o["output"].is_string()) report.outputs[o["input"]] = o["output"];
        } else if (o["type"] == "orphan") {
            report.orphans.push_back(o);
        } else {
            report.summary = o;
        }
    }
    return report;
}

// Rewrites the artist, album, title and track tags in place. The ASSERTs only end this helper
// early, so a caller continues after a failure here.
void Tag(const std::string& path, const std::string& artist, const std::string& album,
         const std::string& title, unsigned track) {
    TagLib::FileRef ref(path.c_str());
    ASSERT_FALSE(ref.isNull()) << path;
    ref.tag()->setArtist(TagLib::String(artist, TagLib::String::UTF8));
    ref.tag()->setAlbum(TagLib::String(album, TagLib::String::UTF8));
    ref.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
    ref.tag()->setTrack(track);
    ASSERT_TRUE(ref.save()) << path;
}

// Returns the modification time with its nanoseconds, which the tests compare to show that a file
// was or was not rewritten.
struct timespec MtimeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

// Every regular file below `folder` (the index files left out), relative.
std::set<std::string> Files(const std::string& folder) {
    // Skips every regular file whose name begins with ".brevimo-index", not only the index itself,
    // so any file with that prefix never shows up in the comparisons. Paths are relative to
    // `folder`, e.g. "album0/5.wav".
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename();
        if (e.is_regular_file() && name.rfind(".brevimo-index", 0) != 0)
            files.insert(fs::relative(e.path(), folder));
    }
    return files;
}

// The members are built in the order they are declared, so `cli` is made after `dir` exists, and
// `lib` and `out` are paths inside the same temporary folder.
class MirrorCliTest : public ::testing::Test {
protected:
    TempDir dir;
    test::CliRunner cli{dir.path()};
    std::string lib = dir / "lib";
    std::string out = dir / "out";

    // Writes a 16-bit mono tone at 8000 Hz, 800 frames by default (0.1 s). Writing to an existing
    // path replaces the file, which the update test uses to change a source's sound.
    std::string Wav(const std::string& name, int frames = 800) {
        const std::string path = lib + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        test::WriteTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, frames);
        return path;
    }
    // The 30-file library: three albums of ten tracks.
    std::vector<std::string> Library() {
        // The order is album0/1..10, album1/1..10, album2/1..10, so files[1] is album0/2.wav,
        // files[12] album1/3.wav, files[25] album2/6.wav and files[29] album2/10.wav.
        std::vector<std::string> files;
        for (int a = 0; a < 3; ++a)
            for (int t = 1; t <= 10; ++t)
                files.push_back(
                    Wav("album" + std::to_string(a) + "/" + std::to_string(t) + ".wav"));
        return files;
    }
    // Every run writes WAV with CreateDirs=0 into `out`. The extra arguments go after "-o out" and
    // before the library, which is always the last argument.
    Result Update(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--update", "--json",       "-q", "-f", "wav",
                                         "-s",       "CreateDirs=0", "-o", out};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(lib);
        return cli.Run(args);
    }
};

TEST_F(MirrorCliTest, UpdateConvertsExactlyWhatChanged) {
    const std::vector<std::string> files = Library();
    // A pattern keeps the albums apart (their tracks share names).
    const std::vector<std::string> pattern = {"-s", "OutputNamePattern={folder}/{name}"};
    auto withPattern = [&](std::vector<std::string> more) {
        more.insert(more.begin(), pattern.begin(), pattern.end());
        return more;
    };
    // A user's own file at a name a new source will want, and one beside the outputs.
    fs::create_directories(out + "/album0");
    // This file sits where the source added later would convert to, so that source must take
    // another name.
    test::WriteFile(out + "/album0/new.wav", "the user's");
    test::WriteFile(out + "/notes.txt", "mine");

    Result r = Update(withPattern({}));
    ASSERT_EQ(r.code, 0) << r.err;
    Report first = Parse(r.out);
    EXPECT_EQ(first.With("converted").size(), 30u);
    ASSERT_TRUE(fs::exists(out + "/.brevimo-index"));
    const std::string made = out + "/album1/3.wav";
    const struct timespec madeAt = MtimeOf(made);

    // A second run with nothing changed must report all 30 as up to date and leave album1/3.wav
    // untouched, down to the nanosecond.
    r = Update(withPattern({"-j", "3"}));  // jobs do not shape an output
    ASSERT_EQ(r.code, 0) << r.err;
    Report second = Parse(r.out);
    EXPECT_EQ(second.With("up-to-date").size(), 30u) << r.out;
    EXPECT_EQ(MtimeOf(made).tv_nsec, madeAt.tv_nsec);
    EXPECT_EQ(MtimeOf(made).tv_sec, madeAt.tv_sec);

    // Touched, re-tagged, replaced by other sound, and a new file.
    const std::string touched = files[1], retagged = files[12], replaced = files[25];
    // Only the mtime moves, 60 s later (UTIME_OMIT keeps the access time). The contents stay the
    // same, yet the file must still count as changed.
    const struct timespec later[2] = {{0, UTIME_OMIT}, {MtimeOf(touched).tv_sec + 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, touched.c_str(), later, 0), 0);
    Tag(retagged, "Someone", "Else", "New title", 3);
    const std::string oldBytes = test::ReadFile(out + "/album2/6.wav");
    // Twice the frames (1600 instead of 800), so the new output can be told apart from oldBytes.
    Wav("album2/6.wav", 1600);
    const std::string added = Wav("album0/new.wav");
    // A user's file put over an output: a changed source then converts to a free name.
    const std::string userOver = files[4];
    // Overwrites an output with the user's own bytes, then moves its source's mtime 90 s later so
    // that this source counts as changed and must convert again.
    test::WriteFile(out + "/album0/5.wav", "the user's too");
    const struct timespec evenLater[2] = {{0, UTIME_OMIT}, {MtimeOf(userOver).tv_sec + 90, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, userOver.c_str(), evenLater, 0), 0);

    // The dry run names exactly those, and writes nothing.
    const std::set<std::string> before = Files(out);
    r = Update(withPattern({"--dry-run"}));
    ASSERT_EQ(r.code, 0) << r.err;
    Report dry = Parse(r.out);
    // These five are the only changes; the other 26 of the 31 inputs stay up to date in the real
    // run below.
    const std::set<std::string> changed = {touched, retagged, replaced, added, userOver};
    EXPECT_EQ(dry.With("converted"), changed);
    // new.wav and 5.wav are taken by the user's files, so the dry run already predicts the "_1"
    // names.
    EXPECT_EQ(dry.outputs[added], out + "/album0/new_1.wav");
    EXPECT_EQ(dry.outputs[userOver], out + "/album0/5_1.wav");
    EXPECT_EQ(Files(out), before);

    r = Update(withPattern({"-j", "2"}));
    ASSERT_EQ(r.code, 0) << r.err;
    Report third = Parse(r.out);
    EXPECT_EQ(third.With("converted"), changed);
    EXPECT_EQ(third.With("up-to-date").size(), 26u);
    EXPECT_EQ(third.outputs[added], out + "/album0/new_1.wav");
    EXPECT_EQ(third.outputs[userOver], out + "/album0/5_1.wav");
    // The user's file over the old output is not overwritten; the changed source went to 5_1.wav
    // instead.
    EXPECT_EQ(test::ReadFile(out + "/album0/5.wav"), "the user's too");
    EXPECT_EQ(third.outputs[replaced], out + "/album2/6.wav");
    EXPECT_NE(test::ReadFile(out + "/album2/6.wav"), oldBytes);
    EXPECT_EQ(test::ReadWav(out + "/album2/6.wav").frames, 1600);
    EXPECT_EQ(test::ReadFile(out + "/album0/new.wav"), "the user's");

    // An output setting: every output again, in place.
    r = Update(withPattern({"-s", "AmplifyWav=1", "-s", "AmplifyWavCoeff=150"}));
    ASSERT_EQ(r.code, 0) << r.err;
    // A new output setting converts all 31 inputs again; the expected set holds 34 files: the 30
    // track names, the two "_1" outputs and the user's two files.
    EXPECT_EQ(Parse(r.out).With("converted").size(), 31u);
    std::set<std::string> expected = {"notes.txt", "album0/new.wav", "album0/new_1.wav",
                                      "album0/5_1.wav"};
    for (int a = 0; a < 3; ++a)
        for (int t = 1; t <= 10; ++t)
            expected.insert("album" + std::to_string(a) + "/" + std::to_string(t) + ".wav");
    EXPECT_EQ(Files(out), expected);
    EXPECT_EQ(test::ReadFile(out + "/album0/5.wav"), "the user's too");

    // Removed sources: their outputs are listed, then deleted with --yes; the user's stay.
    fs::remove(files[0]);
    fs::remove(files[29]);
    const std::vector<std::string> amplified = {"-s", "AmplifyWav=1", "-s", "AmplifyWavCoeff=150"};
    // Repeating the amplify settings keeps the settings of the last run; without them every output
    // would convert again, as the run before showed.
    auto pruneRun = [&](std::vector<std::string> more) {
        more.insert(more.begin(), amplified.begin(), amplified.end());
        return Update(withPattern(more));
    };
    // Without --yes, orphans are only listed with "deleted" false, and the files stay as they
    // were.
    r = pruneRun({"--prune"});
    ASSERT_EQ(r.code, 0) << r.err;
    Report pruned = Parse(r.out);
    std::set<std::string> orphans;
    for (const Json& o : pruned.orphans) {
        orphans.insert(o["output"]);
        EXPECT_FALSE(o["deleted"].get<bool>());
    }
    // The orphans are the outputs of files[0] (album0/1.wav) and files[29] (album2/10.wav).
    EXPECT_EQ(orphans, (std::set<std::string>{out + "/album0/1.wav", out + "/album2/10.wav"}));
    EXPECT_EQ(Files(out), expected);
    r = pruneRun({"--prune", "--yes"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Parse(r.out).orphans.size(), 2u);
    expected.erase("album0/1.wav");
    expected.erase("album2/10.wav");
    EXPECT_EQ(Files(out), expected);

    // An unmounted library looks empty: no pruning, no run.
    const std::string mountPoint = dir / "unmounted";
    fs::create_directories(mountPoint);
    // An empty folder fails with code 1 and an error naming "empty"; a missing folder also fails,
    // and in both cases `out` keeps every file.
    r = cli.Run({"--update", "--prune", "--yes", "-q", "-f", "wav", "-o", out, mountPoint});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("empty"), std::string::npos) << r.err;
    r = cli.Run({"--update", "--prune", "--yes", "-q", "-f", "wav", "-o", out, dir / "gone"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Files(out), expected);
}

// Names from tags: folders from the pattern, a missing field's word, and two files with one
// title (the second takes "_1" under the rename rule, as the dry run predicts).
TEST_F(MirrorCliTest, NamePatternFromTags) {
    // a and b share the title "Same"; c has no tags, so it shows the fallback words and the file's
    // own stem.
    const std::string a = Wav("a.wav"), b = Wav("b.wav"), c = Wav("c.wav");
    Tag(a, "AC/DC", "Live", "Same", 1);
    Tag(b, "AC/DC", "Live", "Same", 2);
    // Each job count writes to its own target (out1, out2), and both must give the same names.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const std::string target = out + jobs;
        const std::vector<std::string> args = {
            "--json", "-q",   "-j", jobs,
            "-f",     "wav",  "-s", "OutputNamePattern={artist}/{album}/{title}",
            "-o",     target, a,    b,
            c};
        std::vector<std::string> dryArgs = args;
        dryArgs.insert(dryArgs.begin(), "--dry-run");
        Result dry = cli.Run(dryArgs);
        ASSERT_EQ(dry.code, 0) << dry.err;
        Result r = cli.Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const Report done = Parse(r.out);
        // The dry run must predict exactly the names the real run uses.
        EXPECT_EQ(Parse(dry.out).outputs, done.outputs);
        // The slash in "AC/DC" is a tag character, not a folder level, so it becomes "_".
        EXPECT_EQ(done.outputs.at(a), target + "/AC_DC/Live/Same.wav");
        EXPECT_EQ(done.outputs.at(b), target + "/AC_DC/Live/Same_1.wav");
        EXPECT_EQ(done.outputs.at(c), target + "/Unknown Artist/Unknown Album/c.wav");
    }
}

TEST_F(MirrorCliTest, KeepSourceTime) {
    const std::string a = Wav("a.wav");
    // The nanoseconds (123456789) check that the copied time keeps full precision, not only whole
    // seconds.
    const struct timespec when[2] = {{0, UTIME_OMIT}, {1500000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), when, 0), 0);
    Result r = cli.Run({"-q", "-f", "wav", "-s", "KeepSourceTime=1", "-o", out, a});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(MtimeOf(out + "/a.wav").tv_sec, 1500000000);
    EXPECT_EQ(MtimeOf(out + "/a.wav").tv_nsec, 123456789);
    // Without the setting, the output has its own time of writing, not the source's.
    r = cli.Run({"-q", "-f", "wav", "-o", out + "2", a});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(MtimeOf(out + "2/a.wav").tv_sec, 1500000000);
}

// Names that FAT refuses, made safe on request; by default only on such a volume.
TEST_F(MirrorCliTest, SafeNamesOnRequest) {
    const std::string a = Wav("what? <live>.wav"), b = Wav("con.wav");
    Result r = cli.Run({"-q", "-f", "wav", "-s", "SafeFileNames=1", "-o", out, a, b});
    ASSERT_EQ(r.code, 0) << r.err;
    // '?', '<' and '>' each become "_", and the device name "con" gains a trailing "_".
    EXPECT_EQ(Files(out), (std::set<std::string>{"what_ _live_.wav", "con_.wav"}));
    r = cli.Run({"-q", "-f", "wav", "-o", out + "2", a, b});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Files(out + "2"), (std::set<std::string>{"what? <live>.wav", "con.wav"}));
}

// A run into a real FAT volume: with the default (automatic) rule every output lands.
TEST_F(MirrorCliTest, EveryOutputLandsOnAFatVolume) {
    // Needs mkfs.vfat and the right to loop-mount; the test is skipped, not failed, when either is
    // unavailable.
    const std::string image = dir / "fat.img", mountPoint = dir / "fat";
    fs::create_directories(mountPoint);
    const std::string log = dir / "mount.log";
    if (std::system(
            ("truncate -s 8M '" + image + "' && mkfs.vfat '" + image + "' >'" + log + "' 2>&1")
                .c_str()) != 0)
        GTEST_SKIP() << "cannot make a FAT image (mkfs.vfat from dosfstools): "
                     << test::ReadFile(log);
    if (std::system(
            ("mount -o loop '" + image + "' '" + mountPoint + "' >'" + log + "' 2>&1").c_str()) !=
        0)
        GTEST_SKIP() << "cannot mount a FAT image here: " << test::ReadFile(log);
    // Declared only after the mount has succeeded, so the volume is unmounted once the scope ends,
    // even after failed EXPECTs.
    struct Unmount {
        std::string at;
        ~Unmount() { std::system(("umount '" + at + "'").c_str()); }
    } unmount{mountPoint};
    // These names and tags hold characters that FAT refuses (quotes, colon, pipe, '?', '<', '>'),
    // names ending in dots or a space, and the device name "aux"; all three files must still land
    // on the volume.
    const std::string a = Wav("what? <live>.wav"), b = Wav("aux.wav"), c = Wav("dots... .wav");
    Tag(a, "Who: \"Me\"", "A|B", "Trailing. ", 1);
    Result r = cli.Run({"--json", "-q", "-f", "wav", "-s",
                        "OutputNamePattern={artist}/{album}/{title}", "-o", mountPoint, a, b, c});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(Parse(r.out).With("converted").size(), 3u) << r.out;
    EXPECT_EQ(Files(mountPoint).size(), 3u);
}

}  // namespace
}  // namespace brevimo
