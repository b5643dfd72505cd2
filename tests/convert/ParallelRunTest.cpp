// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The batch loop with fake routines: list-order outcomes, the sequential run's names, the worker
// limit, failures and cancel; one job on the calling thread; a dry run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/PathUtils.h"
#include "convert/driver/BatchRun.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

using NoShell = test::SilentShell;

class ParallelRunTest : public ::testing::Test {
protected:
    TempDir dir;
    Settings settings;
    NoShell shell;
    std::vector<std::unique_ptr<FileEntry>> owned;
    std::vector<FileEntry*> entries;

    ParallelRunTest() {
        settings.OutputFormat = kFormatWav;
        settings.DestOutputFolderOpt = kFolderCustom;
        settings.DestSpecifiedFolder = dir / "out";
        settings.TargetExistsOpt = kExistsRename;
        settings.BrowseOutputFolder = 0;
        settings.OutputFiles2MyDocuments = 0;
    }

    // n sources; the even ones all map to out/s.wav, so their names depend on the ones before.
    void Sources(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string folder = dir / ("in" + std::to_string(i));
            fs::create_directories(folder);
            auto e = std::make_unique<FileEntry>();
            e->path = folder + (i % 2 ? "/x" + std::to_string(i) + ".wav" : "/s.wav");
            WriteFile(e->path, "source " + std::to_string(i));
            e->typeCode = kInputWav;
            entries.push_back(e.get());
            owned.push_back(std::move(e));
        }
    }
};

TEST_F(ParallelRunTest, OutcomesInListOrderWithTheSequentialNames) {
    Sources(7);
    std::atomic<int> running{0}, most{0};
    CConversionDriver driver(settings, shell);
    // Later files finish first; the third fails.
    driver.SetRoutineLookup([&](int) -> ConvertRoutine {
        return [&](const RoutineContext& c) {
            const int now = ++running;
            for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {}
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * (8 - c.batchPosition)));
            --running;
            if (c.batchPosition == 3) return 0;
            WriteFile(c.targetPath, ReadFile(c.sourcePath));
            return 1;
        };
    });
    test::RecordingParallelView view(3);
    EXPECT_FALSE(RunBatch(driver, entries, 3, view));

    EXPECT_EQ(view.order, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6}));
    // The failed file's name is free again for the next one, as in a one-at-a-time run.
    EXPECT_EQ(view.statuses, (std::vector<std::string>{"s.wav", "x1.wav", kStatusFailure,
                                                       "x3.wav", "s_1.wav", "x5.wav",
                                                       "s_2.wav"}));
    EXPECT_EQ(ReadFile(dir / "out/s_1.wav"), "source 4");
    EXPECT_EQ(ReadFile(dir / "out/s_2.wav"), "source 6");
    EXPECT_LE(most, 3);
    EXPECT_GE(most, 2);
    size_t files = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(dir / "out")) ++files;
    EXPECT_EQ(files, 6u) << "nothing but the outputs";
}

TEST_F(ParallelRunTest, CancelEndsTheRunningFilesAndStartsNoOther) {
    Sources(5);
    std::atomic<int> started{0};
    CConversionDriver driver(settings, shell);
    driver.SetRoutineLookup([&](int) -> ConvertRoutine {
        return [&](const RoutineContext& c) {
            WriteFile(c.targetPath, "partial");
            ++started;
            // Runs until cancelled, as a long file would.
            for (int i = 0; i < 2000 && !c.progress.IsCancelled(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::error_code ignored;  // an open unnamed file has no name to remove
            fs::remove(c.targetPath, ignored);
            return 0;
        };
    });
    test::RecordingParallelView view(2);
    std::thread canceller([&] {
        for (int i = 0; i < 2000 && started < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        view.cancel = true;
    });
    EXPECT_FALSE(RunBatch(driver, entries, 2, view));
    canceller.join();
    EXPECT_EQ(started, 2);
    EXPECT_EQ(view.order, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(view.statuses, (std::vector<std::string>{kStatusCancelled, kStatusCancelled}));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    for (const FileEntry* e : entries) EXPECT_TRUE(e->outputPath.empty());
}

// One job starts no thread: every file runs on the calling thread (the window's routines draw
// into its widgets), with the names and outcomes of a parallel run.
TEST_F(ParallelRunTest, OneJobRunsEveryFileOnTheCallingThread) {
    Sources(5);
    std::vector<std::thread::id> threads;
    CConversionDriver driver(settings, shell);
    driver.SetRoutineLookup([&](int) -> ConvertRoutine {
        return [&](const RoutineContext& c) {
            threads.push_back(std::this_thread::get_id());
            if (c.batchPosition == 3) return 0;
            WriteFile(c.targetPath, ReadFile(c.sourcePath));
            return 1;
        };
    });
    test::RecordingParallelView view(1);
    EXPECT_FALSE(RunBatch(driver, entries, 1, view));
    EXPECT_EQ(threads, std::vector<std::thread::id>(5, std::this_thread::get_id()));
    EXPECT_EQ(view.order, (std::vector<size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(view.statuses,
              (std::vector<std::string>{"s.wav", "x1.wav", kStatusFailure, "x3.wav", "s_1.wav"}));
}

// A dry run gives each file the target a real run would (a name given earlier in the run counts
// as taken), as a whole path, and runs no routine and creates nothing, not even the folder.
TEST_F(ParallelRunTest, DryRunNamesTheRealRunsTargetsAndWritesNothing) {
    Sources(5);
    std::atomic<int> calls{0};
    CConversionDriver driver(settings, shell);
    driver.dryRun = true;
    driver.SetRoutineLookup([&](int) -> ConvertRoutine {
        return [&](const RoutineContext&) {
            ++calls;
            return 0;
        };
    });
    const std::string out = dir / "out/";
    for (int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        test::RecordingParallelView view(jobs);
        EXPECT_TRUE(RunBatch(driver, entries, jobs, view));
        EXPECT_EQ(view.statuses,
                  (std::vector<std::string>{out + "s.wav", out + "x1.wav", out + "s_1.wav",
                                            out + "x3.wav", out + "s_2.wav"}));
        EXPECT_EQ(entries[4]->outputPath, out + "s_2.wav");
    }
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace brevimo
