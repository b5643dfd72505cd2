// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "base/PathUtils.h"
#include "convert/driver/Driver.h"
#include "convert/driver/BatchRun.h"
#include "convert/driver/TargetNaming.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

using RecordingView = test::RecordingStatusView;

class DriverTest : public ::testing::Test {
protected:
    TempDir dir;
    Settings settings;
    test::RecordingShell shell;

    DriverTest() {
        settings.OutputFormat = kFormatMp3;
        settings.DestOutputFolderOpt = 199;
        settings.BrowseOutputFolder = 0;
        shell.documents = dir / "Documents";
    }

    FileEntry Source(const std::string& name, const std::string& bytes = "input") {
        FileEntry e;
        e.path = dir / name;
        WriteFile(e.path, bytes);
        e.typeCode = GetInputTypeCode(e.path);
        return e;
    }

    std::string Prepare(FileEntry& e) {
        CConversionDriver driver(settings, shell);
        Outcome outcome;
        return driver.PrepareTarget(e, outcome) ? e.outputPath : "FAIL: " + outcome.text;
    }
};

TEST_F(DriverTest, TargetNamesByFolderRule) {
    fs::create_directories(dir / "src/pop");
    FileEntry e = Source("src/pop/1.wav");
    EXPECT_EQ(Prepare(e), dir / "src/pop/1.mp3");

    settings.DestOutputFolderOpt = 399;
    settings.DestSpecifiedFolder = dir / "out/new/level";  // created on demand
    EXPECT_EQ(Prepare(e), dir / "out/new/level/1.mp3");

    // Keep-tree rebuilds the source's folders below the custom folder, without the root.
    settings.CreateDirs = 1;
    std::string tree = (dir / "src/pop/").substr(1);
    EXPECT_EQ(Prepare(e), dir / "out/new/level/" + tree + "1.mp3");
    EXPECT_TRUE(FolderExists(dir / "out/new/level/" + tree));

    // A colon in a folder or file name survives the tree rule.
    fs::create_directories(dir / "src/10:30");
    FileEntry colon = Source("src/10:30/a:b.wav");
    EXPECT_EQ(Prepare(colon), dir / "out/new/level/" + (dir / "src/10:30/").substr(1) + "a:b.mp3");

    FileEntry bare = Source("noext");
    settings.DestOutputFolderOpt = 199;
    EXPECT_EQ(Prepare(bare), dir / "noext.mp3");
    FileEntry twoDots = Source("x.tar.gz");
    EXPECT_EQ(Prepare(twoDots), dir / "x.tar.mp3");
}

// The target path before the extension, as a pure function of the source and the folder rule.
TEST(TargetNaming, BaseByFolderRule) {
    struct Case {
        const char* source;
        const char* folder;  // empty: beside the source
        bool keepTree;
        const char* base;
    };
    const Case cases[] = {
        {"/music/a.wav", "", false, "/music/a"},
        {"/music/a.tar.gz", "", false, "/music/a.tar"},
        {"/music/noext", "", false, "/music/noext"},
        {"/music/.hidden", "", false, "/music/"},
        {"/music/a.wav", "/out", false, "/out/a"},
        {"/music/a.wav", "/out/", false, "/out/a"},
        // Keeping the tree: ':' is an ordinary character of names on Linux and stays.
        {"/music/album/10:30 live.wav", "/out", true, "/out/music/album/10:30 live"},
        {"/music/a:b/c:d/x.wav", "/out", true, "/out/music/a:b/c:d/x"},
        {"/t3/::::::::::::::::::::.wav", "/out", true, "/out/t3/::::::::::::::::::::"},
        {"/c:/x.wav", "/out", true, "/out/c:/x"},
        {"/x.wav", "/out", true, "/out/x"},
        {"//music//pop/x.wav", "/out", true, "/out/music/pop/x"},
        // "." and ".." never lead out of the custom folder.
        {"/music/../../etc/x.wav", "/out", true, "/out/music/etc/x"},
        {"/music/./x.wav", "/out", true, "/out/music/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TargetBase(c.source, c.folder, c.keepTree), c.base) << c.source;
}

// The temporary name sits beside the target, hidden, with the target's extension, and fits the
// file system whenever the target's name does; long names cut at the same place stay apart.
TEST(TargetNaming, TemporaryNameFitsWheneverTheTargetDoes) {
    const std::string pid = std::to_string(::getpid());
    const std::string mark = ".brevimo-tmp-q7z4k." + ThisHostTag() + "." + pid;
    EXPECT_EQ(TemporaryTargetFor("/out/a.mp3"), "/out/.a" + mark + ".mp3");
    EXPECT_EQ(TemporaryTargetFor("/out/a.mp3", 2), "/out/.a" + mark + ".2.mp3");
    EXPECT_EQ(ParseTemporaryName(FileNameOf(TemporaryTargetFor("/out/a.b.mp3", 3))).pid,
              ::getpid());

    std::string e;  // 2-byte UTF-8 letters: a cut must not split one
    for (int i = 0; i < 125; ++i) e += "\xC3\xA9";
    const std::string targets[] = {
        "/tmp/" + std::string(251, 'a') + ".mp3",
        "/tmp/" + std::string(249, 'a') + "_1.mp3",
        "/tmp/" + std::string(249, 'a') + "_2.mp3",
        "/tmp/" + e + "x.mp3",
        "/tmp/" + e + "y.mp3",
        "/tmp/" + std::string(200, 'b') + ".mp3",
    };
    std::set<std::string> seen;
    for (const std::string& target : targets) {
        const std::string temp = TemporaryTargetFor(target);
        const std::string name = FileNameOf(temp);
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(temp.substr(0, 5), "/tmp/");
        EXPECT_EQ(name[0], '.');
        EXPECT_EQ(ExtensionOf(name), ".mp3");
        EXPECT_NE(name.find(mark + ".mp3"), std::string::npos);
        EXPECT_EQ(ParseTemporaryName(name).pid, ::getpid());
        EXPECT_TRUE(seen.insert(temp).second) << "two targets, one temporary name";
        // A file of that name can really be made here.
        TempDir here;
        const std::string made = here / name;
        WriteFile(made, "x");
        EXPECT_EQ(ReadFile(made), "x");
    }
    // A valid UTF-8 prefix: no byte of a cut letter is left over.
    const std::string cut = FileNameOf(TemporaryTargetFor(targets[3]));
    const size_t letters = cut.find('~');
    ASSERT_NE(letters, std::string::npos);
    EXPECT_EQ((letters - 1) % 2, 0u);
    // A target that cannot be made keeps a temporary name that cannot be made either.
    EXPECT_GT(FileNameOf(TemporaryTargetFor("/tmp/" + std::string(252, 'c') + ".mp3")).size(),
              255u);
}

// Whatever the name, building the target is a value or a failure message, never an exception.
TEST_F(DriverTest, NoNameMakesTargetNamingThrow) {
    const char alphabet[] = {':', '.', '/', 'a', ' ', '\\', '\xC3', '\xA9', '%', '_'};
    uint32_t x = 2024;
    settings.DestOutputFolderOpt = 399;
    settings.DestSpecifiedFolder = dir / "out";
    settings.CreateDirs = 1;
    for (int i = 0; i < 400; ++i) {
        std::string name;
        x = x * 1103515245 + 12345;
        const size_t length = (x >> 8) % 300;
        for (size_t k = 0; k < length; ++k) {
            x = x * 1103515245 + 12345;
            name += alphabet[(x >> 16) % sizeof alphabet];
        }
        SCOPED_TRACE(name);
        for (const std::string& source : {"/" + name, "/t3/" + name, name}) {
            for (const char* folder : {"", "/out", "/out/"}) {
                for (bool keepTree : {false, true}) {
                    EXPECT_NO_THROW({
                        const std::string base = TargetBase(source, folder, keepTree);
                        TemporaryTargetFor(base + ".mp3");
                    });
                }
            }
        }
        if (i % 20 == 0 && name.find('/') == std::string::npos && !name.empty()) {
            FileEntry e;
            e.path = dir / ("t3/" + name);
            Outcome outcome;
            CConversionDriver driver(settings, shell);
            EXPECT_NO_THROW(driver.PrepareTarget(e, outcome));
        }
    }
    // The colon rule's worst case, through the whole preparation.
    fs::create_directories(dir / "t3");
    FileEntry colons = Source("t3/" + std::string(20, ':') + ".wav");
    EXPECT_EQ(Prepare(colons),
              dir / "out/" + (dir / "t3/").substr(1) + std::string(20, ':') + ".mp3");
}

TEST_F(DriverTest, TargetExistsRules) {
    FileEntry a = Source("a.wav");
    for (const char* taken : {"a.mp3", "a_1.mp3", "a_2.mp3"}) WriteFile(dir / taken, "old");
    settings.TargetExistsOpt = 11;
    EXPECT_EQ(Prepare(a), dir / "a_3.mp3");

    settings.TargetExistsOpt = 33;
    EXPECT_EQ(Prepare(a), "FAIL: Target exists and skipped");

    settings.TargetExistsOpt = 22;
    EXPECT_EQ(Prepare(a), dir / "a.mp3");
    EXPECT_EQ(ReadFile(dir / "a.mp3"), "old") << "proving the target must not delete it";

    // WAV to WAV beside the source: the target is the source itself.
    settings.OutputFormat = kFormatWav;
    EXPECT_EQ(Prepare(a), std::string("FAIL: ") + kStatusSameAsSource);
    EXPECT_EQ(ReadFile(a.path), "input");
}

TEST_F(DriverTest, FolderFailuresFallBackToDocuments) {
    FileEntry e = Source("song.wav");
    settings.DestOutputFolderOpt = 399;
    settings.DestSpecifiedFolder = "";
    settings.CreateDirs = 0;
    settings.OutputFiles2MyDocuments = 0;
    EXPECT_EQ(Prepare(e), "FAIL: Failed to create folder \"\"");

    settings.OutputFiles2MyDocuments = 1;
    EXPECT_EQ(Prepare(e), dir / "Documents/song.mp3");

    // A custom folder that exists as a file cannot be created.
    WriteFile(dir / "blocker", "x");
    settings.DestSpecifiedFolder = dir / "blocker/sub";
    EXPECT_EQ(Prepare(e), dir / "Documents/song.mp3");

    // No documents folder either: the message of the last attempt.
    shell.documents.clear();
    EXPECT_EQ(Prepare(e), "FAIL: Failed to create folder \"" + (dir / "blocker/sub") + "\"");

    // A folder where no file can be created, even by root.
    settings.DestSpecifiedFolder = "/proc";
    settings.OutputFiles2MyDocuments = 0;
    EXPECT_EQ(Prepare(e), "FAIL: Failed to create file \"/proc/song.mp3\"");
}

// Writes its own marker into the target unless told to fail; records what it was called with.
struct FakeRoutine {
    std::vector<std::string> calls;  // source file names
    std::function<int(const RoutineContext&, int call)> behaviour;
    ConvertRoutine Get() {
        return [this](const RoutineContext& ctx) {
            calls.push_back(FileNameOf(ctx.sourcePath));
            return behaviour(ctx, static_cast<int>(calls.size()));
        };
    }
};

int WriteOutput(const RoutineContext& ctx) {
    WriteFile(ctx.targetPath, "new output");
    return 1;
}

struct Batch {
    std::vector<FileEntry> entries;
    std::vector<FileEntry*> pointers;
    std::vector<int> rows;
    void Finish() {
        for (size_t i = 0; i < entries.size(); ++i) {
            pointers.push_back(&entries[i]);
            rows.push_back(static_cast<int>(i));
        }
    }
};

void RunBatch(const Settings& settings, IShell& shell, Batch& b, FakeRoutine& routine,
              test::RecordingProgress& progress, RecordingView& view) {
    CConversionDriver driver(settings, shell);
    driver.SetRoutineLookup([&](int) { return routine.Get(); });
    driver.ConvertFiles(b.pointers, b.rows, progress, view);
}

TEST_F(DriverTest, FailingMiddleFileDoesNotStopTheRun) {
    Batch b;
    for (const char* n : {"song1.wav", "song2.wav", "song3.wav"}) b.entries.push_back(Source(n));
    b.Finish();
    FakeRoutine routine;
    routine.behaviour = [](const RoutineContext& ctx, int call) {
        return call == 2 ? 0 : WriteOutput(ctx);
    };
    settings.BrowseOutputFolder = 1;
    test::RecordingProgress progress;
    RecordingView view;
    RunBatch(settings, shell, b, routine, progress, view);

    EXPECT_EQ(view.statuses[0], (std::vector<std::string>{"Converting...", "song1.mp3"}));
    EXPECT_EQ(view.Last(1), "Conversion Failure");
    EXPECT_EQ(view.Last(2), "song3.mp3");
    EXPECT_EQ(b.entries[1].outputPath, "");
    EXPECT_EQ(b.entries[2].outputPath, dir / "song3.mp3");
    EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(shell.shown, std::vector<std::string>{dir / "song1.mp3"});
    EXPECT_NE(std::find(progress.calls.begin(), progress.calls.end(),
                        "batch Converting 2 of 3 file(s) to MP3..."),
              progress.calls.end());
    EXPECT_NE(
        std::find(progress.calls.begin(), progress.calls.end(), "file Converting song3.wav..."),
        progress.calls.end());
}

TEST_F(DriverTest, FileManagerShowsFirstExistingOutput) {
    Batch b;
    for (const char* n : {"a.wav", "b.wav", "c.wav"}) b.entries.push_back(Source(n));
    b.Finish();
    FakeRoutine routine;
    routine.behaviour = [](const RoutineContext& ctx, int call) {
        return call == 1 ? 0 : WriteOutput(ctx);
    };
    settings.BrowseOutputFolder = 1;
    test::RecordingProgress progress;
    RecordingView view;
    RunBatch(settings, shell, b, routine, progress, view);
    EXPECT_EQ(shell.shown, std::vector<std::string>{dir / "b.mp3"});
}

TEST_F(DriverTest, CancelDuringThirdOfFiveFiles) {
    Batch b;
    for (const char* n : {"1.wav", "2.wav", "3.wav", "4.wav", "5.wav"})
        b.entries.push_back(Source(n));
    b.Finish();
    test::RecordingProgress progress;
    FakeRoutine routine;
    routine.behaviour = [&](const RoutineContext& ctx, int call) {
        if (call < 3) return WriteOutput(ctx);
        WriteFile(ctx.targetPath, "partial");
        progress.cancelled = true;  // the user pressed Cancel while this file ran
        std::remove(ctx.targetPath.c_str());
        return 0;
    };
    settings.BrowseOutputFolder = 1;
    RecordingView view;
    RunBatch(settings, shell, b, routine, progress, view);

    EXPECT_EQ(view.Last(0), "1.mp3");
    EXPECT_EQ(view.Last(2), "Cancelled");
    EXPECT_TRUE(view.statuses[3].empty());
    EXPECT_TRUE(view.statuses[4].empty());
    EXPECT_EQ(routine.calls.size(), 3u);
    EXPECT_TRUE(shell.shown.empty()) << "a cancelled run opens no file manager";
    EXPECT_FALSE(FileExists(dir / "3.mp3"));
}

TEST_F(DriverTest, FailedConversionKeepsTheOldTarget) {
    Batch b;
    b.entries.push_back(Source("keep.wav"));
    b.Finish();
    WriteFile(dir / "keep.mp3", "the user's old file");
    settings.TargetExistsOpt = 22;
    std::string seenTarget;
    FakeRoutine routine;
    routine.behaviour = [&](const RoutineContext& ctx, int) {
        seenTarget = ctx.targetPath;
        WriteFile(ctx.targetPath, "half written");
        return 0;
    };
    test::RecordingProgress progress;
    RecordingView view;
    RunBatch(settings, shell, b, routine, progress, view);

    EXPECT_EQ(view.Last(0), "Conversion Failure");
    EXPECT_EQ(ReadFile(dir / "keep.mp3"), "the user's old file");
    EXPECT_NE(seenTarget, dir / "keep.mp3");
    EXPECT_FALSE(FileExists(seenTarget)) << "the temporary file is removed";
    std::set<std::string> left;
    for (auto& f : fs::directory_iterator(dir.path())) left.insert(f.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"keep.mp3", "keep.wav"}));

    // Success replaces the old file with the new output, and nothing else is left behind.
    routine.behaviour = [](const RoutineContext& ctx, int) { return WriteOutput(ctx); };
    RunBatch(settings, shell, b, routine, progress, view);
    EXPECT_EQ(view.Last(0), "keep.mp3");
    EXPECT_EQ(ReadFile(dir / "keep.mp3"), "new output");
    size_t files = 0;
    for (auto& f : fs::directory_iterator(dir.path())) files += f.is_regular_file();
    EXPECT_EQ(files, 2u);
}

TEST_F(DriverTest, OutcomesJudgedByTheOutputFile) {
    Batch b;
    for (const char* n : {"empty.wav", "norout.wav", "tune.mid", "ok.wav"})
        b.entries.push_back(Source(n));
    b.Finish();
    FakeRoutine routine;
    routine.behaviour = [](const RoutineContext& ctx, int call) {
        if (call == 1) WriteFile(ctx.targetPath, "");  // success claimed, empty output
        if (call == 2) return 1;                       // success claimed, no output
        return call <= 2 ? 1 : WriteOutput(ctx);
    };
    test::RecordingProgress progress;
    RecordingView view;
    RunBatch(settings, shell, b, routine, progress, view);
    EXPECT_EQ(view.Last(0), "Conversion Failure");
    EXPECT_EQ(view.Last(1), "Conversion Failure");
    // MIDI without the SoundFont: straight to its message, never "Converting...".
    EXPECT_EQ(view.statuses[2], std::vector<std::string>{kStatusNoSoundFont});
    EXPECT_EQ(view.Last(3), "ok.mp3");
    EXPECT_FALSE(FileExists(dir / "empty.mp3"));

    // A format whose routine this build lacks fails every file.
    CConversionDriver plain(settings, shell);
    plain.SetRoutineLookup([](int) { return ConvertRoutine(); });
    plain.ConvertFiles(b.pointers, b.rows, progress, view);
    EXPECT_EQ(view.Last(3), "Conversion Failure");
}

}  // namespace
}  // namespace brevimo

namespace brevimo {
namespace {

// Both ways of writing the output: unnamed files, and the named ones kept for file systems that
// cannot hold unnamed files.
class TemporaryModeTest : public DriverTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        if (GetParam()) ::setenv(kNamedTemporariesVariable, "1", 1);
    }
    void TearDown() override { ::unsetenv(kNamedTemporariesVariable); }

    std::set<std::string> Names() {
        std::set<std::string> names;
        for (auto& f : fs::directory_iterator(dir.path())) names.insert(f.path().filename());
        return names;
    }
};

// Another program takes the name between the exists test and the placement: auto rename moves
// on to the next free name, skip skips, overwrite replaces; nobody else's file is lost.
TEST_P(TemporaryModeTest, PlacementNeverReplacesANameTakenMeanwhile) {
    struct Case {
        int rule;
        std::string status;
        std::string taken;  // content of a.mp3 afterwards
    };
    const Case cases[] = {{kExistsRename, "a_2.mp3", "theirs"},
                          {kExistsSkip, kStatusSkipped, "theirs"},
                          {kExistsOverwrite, "a.mp3", "new output"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        for (auto& f : fs::directory_iterator(dir.path())) fs::remove(f.path());
        FileEntry a = Source("a.wav");
        settings.TargetExistsOpt = c.rule;
        CConversionDriver driver(settings, shell);
        driver.SetRoutineLookup([](int) -> ConvertRoutine {
            return [](const RoutineContext& ctx) {
                WriteFile(ctx.targetPath, "new output");
                return 1;
            };
        });
        Outcome outcome;
        ASSERT_TRUE(driver.PrepareTarget(a, outcome, [](const std::string&) { return false; }));
        ASSERT_EQ(a.outputPath, dir / "a.mp3");
        WriteFile(dir / "a.mp3", "theirs");
        WriteFile(dir / "a_1.mp3", "theirs too");
        test::RecordingProgress progress;
        EXPECT_EQ(driver.ConvertPrepared(a, 1, progress).text, c.status);
        EXPECT_EQ(ReadFile(dir / "a.mp3"), c.taken);
        EXPECT_EQ(ReadFile(dir / "a_1.mp3"), "theirs too");
        std::set<std::string> expected{"a.wav", "a.mp3", "a_1.mp3"};
        if (c.rule == kExistsRename) {
            expected.insert("a_2.mp3");
            EXPECT_EQ(a.outputPath, dir / "a_2.mp3");
            EXPECT_EQ(ReadFile(dir / "a_2.mp3"), "new output");
        }
        EXPECT_EQ(Names(), expected) << "no temporary is left";
    }
}

// A link planted at the temporary's name is never written through, and stays as it was.
TEST_P(TemporaryModeTest, PlantedLinkAtTheTemporaryNameIsLeftAlone) {
    TempDir elsewhere;
    const std::string victim = elsewhere / "victim.txt";
    WriteFile(victim, "precious");
    FileEntry a = Source("a.wav");
    const std::string target = dir / "a.mp3";
    for (int attempt : {0, 1}) fs::create_symlink(victim, TemporaryTargetFor(target, attempt));
    settings.TargetExistsOpt = kExistsOverwrite;
    WriteFile(target, "old");
    Batch b;
    b.entries.push_back(a);
    b.Finish();
    FakeRoutine routine;
    routine.behaviour = [](const RoutineContext& ctx, int) { return WriteOutput(ctx); };
    test::RecordingProgress progress;
    RecordingView view;
    RunBatch(settings, shell, b, routine, progress, view);
    EXPECT_EQ(view.Last(0), "a.mp3");
    EXPECT_EQ(ReadFile(target), "new output");
    EXPECT_EQ(ReadFile(victim), "precious");
    for (int attempt : {0, 1}) {
        EXPECT_TRUE(fs::is_symlink(TemporaryTargetFor(target, attempt)));
        EXPECT_EQ(fs::read_symlink(TemporaryTargetFor(target, attempt)), victim);
    }
    EXPECT_EQ(Names().size(), 4u) << "a.wav, a.mp3 and the two links";
}

INSTANTIATE_TEST_SUITE_P(Temporaries, TemporaryModeTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Named" : "Unnamed"; });

// Temporaries of processes of this host that died mid-conversion (or whose pid went to a later
// process) go on the next run into their folder. Nothing else does: not a running writer's, not
// another host's (a shared folder), not a name that only looks alike, not a link, not a file of
// the run itself, not the names of the old shape that users' files happened to have.
TEST_F(DriverTest, StaleTemporarySweepTakesOnlyDeadWritersOfThisHost) {
    const pid_t child = test::DeadPid();
    ASSERT_GT(child, 0);
    const std::string host = ThisHostTag();
    auto temp = [&](const std::string& stem, const std::string& h, pid_t pid,
                    const std::string& rest) {
        return "." + stem + ".brevimo-tmp-q7z4k." + h + "." + std::to_string(pid) + rest;
    };
    const std::string reused = temp("r", host, ::getppid(), ".ogg");
    const std::vector<std::string> stale = {temp("s", host, child, ".mp3"),
                                            temp("t.x", host, child, ".3.wav"), reused};
    const std::vector<std::string> kept = {
        temp("u", host, ::getppid(), ".mp3"),    // running writer, fresh file
        temp("o", "other-host", child, ".mp3"),  // another machine's
        temp("e", host, child, ".txt"),          // not an extension we write
        temp("e", host, child, ".mp3.part"),
        temp("f", host, child, ".wav") + "x",
        temp("g", host, child, ".007.wav"),
        temp("h", host, child, ".-1.wav"),
        temp("i", "ho$t", child, ".wav"),
        "." + ("j.brevimo-tmp-q7z4k." + host + "." + std::to_string(child)),
        ".take.brevimo-30001.wav",  // the old shape, which users' files could have
        ".notes.brevimo-30002.txt",
        ".k.brevimo-" + std::to_string(child) + ".mp3",
        "w.brevimo-tmp-q7z4k." + host + "." + std::to_string(child) + ".mp3",
    };
    for (const auto& n : stale) WriteFile(dir / n, "half");
    for (const auto& n : kept) WriteFile(dir / n, "keep");
    // Written long before its pid's process started: the pid was given out again.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(dir / reused, longAgo);
    const std::string link = temp("v", host, child, ".mp3");
    fs::create_symlink(dir / kept.back(), dir / link);
    // A file of the run whose name has the shape of a dead writer's temporary.
    const std::string input = temp("in", host, child, ".wav");
    FileEntry own = Source(input, "source bytes");

    Batch b;
    b.entries.push_back(Source("s.wav"));
    b.entries.push_back(own);
    b.Finish();
    FakeRoutine routine;
    routine.behaviour = [](const RoutineContext& ctx, int) { return WriteOutput(ctx); };
    test::RecordingProgress progress;
    RecordingView view;
    settings.OutputFormat = kFormatOgg;
    RunBatch(settings, shell, b, routine, progress, view);
    EXPECT_EQ(view.Last(0), "s.ogg");
    for (const auto& n : stale) EXPECT_FALSE(FileExists(dir / n)) << n;
    for (const auto& n : kept) EXPECT_EQ(ReadFile(dir / n), "keep") << n;
    EXPECT_TRUE(fs::is_symlink(dir / link));
    EXPECT_EQ(ReadFile(own.path), "source bytes");
}

// Overwrite never replaces a file of the run: with song.mp3 and song.wav both listed, the
// first is its own target (refused), and the second's output takes the next free name.
TEST_F(DriverTest, OverwriteNeverReplacesAnotherSourceOfTheRun) {
    settings.TargetExistsOpt = kExistsOverwrite;
    for (bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "parallel" : "one at a time");
        Batch b;
        b.entries.push_back(Source("song.mp3", "mp3 source"));
        b.entries.push_back(Source("song.wav", "wav source"));
        b.entries.push_back(Source("other.wav", "other source"));
        WriteFile(dir / "other.mp3", "old output");
        b.Finish();
        FakeRoutine routine;
        routine.behaviour = [](const RoutineContext& ctx, int) { return WriteOutput(ctx); };
        test::RecordingProgress progress;
        RecordingView view;
        if (parallel) {
            CConversionDriver driver(settings, shell);
            driver.SetRoutineLookup([&](int) { return routine.Get(); });
            test::RecordingParallelView pview(2);
            RunBatch(driver, b.pointers, 2, pview);
            ASSERT_EQ(pview.statuses.size(), 3u);
            EXPECT_EQ(pview.statuses[0], kStatusSameAsSource);
            EXPECT_EQ(pview.statuses[1], "song_1.mp3");
            EXPECT_EQ(pview.statuses[2], "other.mp3");
        } else {
            RunBatch(settings, shell, b, routine, progress, view);
            EXPECT_EQ(view.Last(0), kStatusSameAsSource);
            EXPECT_EQ(view.Last(1), "song_1.mp3");
            EXPECT_EQ(view.Last(2), "other.mp3");
        }
        EXPECT_EQ(ReadFile(dir / "song.mp3"), "mp3 source");
        EXPECT_EQ(ReadFile(dir / "song_1.mp3"), "new output");
        EXPECT_EQ(ReadFile(dir / "other.mp3"), "new output") << "an old output is replaced";
        fs::remove(dir / "song_1.mp3");
    }
}

}  // namespace
}  // namespace brevimo
