// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Converting from the main window: Convert and Convert Selected through the driver, the
// progress window and its Cancel button, and the statuses in the list.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "WindowTestSupport.h"
#include "app/FileListView.h"
#include "app/ProgressWindows.h"
#include "base/PathUtils.h"
#include "platform/wmrt/WmaRuntime.h"
#include "widgets/Skin.h"

namespace brevimo::test {
namespace {

// Fixture for the convert tests; each time the replaced routine runs it appends to `converted`,
// `batchLines` and `clientEnabled`, so after a run each vector holds one element per file the run
// reached, in the order they were converted.
class ConvertWindow : public WindowFixture {
protected:
    // Lists the files and replaces the encoders: a source named "bad..." fails, `during`
    // runs in the middle of each file with its batch position.
    void List(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        // Every listed file gets the same `Facts(10)` content, so the tests differ only in names.
        for (const auto& name : names) paths.push_back(File(name, Facts(10)));
        // The queued choice is what the Add Files dialog returns on the click that follows.
        shell.fileChoices.push_back(paths);
        Click("addFilesButton");
        // The format index is ignored, so every output format, WAV and WMA included, runs this one
        // routine.
        Window().Driver().SetRoutineLookup([this](int) -> ConvertRoutine {
            return [this](const RoutineContext& c) {
                converted.push_back(FileNameOf(c.sourcePath));
                auto* line = window->findChild<QLabel*>("convertBatchLine");
                // The batch line is read while the file is in progress; an empty string stands in
                // when the label is missing, so the vector still gets one element per file.
                batchLines.push_back(line ? line->text().toStdString() : "");
                clientEnabled.push_back(window->findChild<QWidget*>("client")->isEnabled());
                // Half of a 100 range, so the cancel test can expect the file bar at 50.
                c.progress.SetFileBarRange(100);
                c.progress.SetFileBarPos(50);
                // `during` runs before `Pump`, so a Cancel click or close made inside it is seen
                // by `IsCancelled` for this same file.
                if (during) during(c.batchPosition, c);
                c.progress.Pump();
                // `rfind("bad", 0) == 0` is a prefix test: "bad0.mp3" fails, "song1.mp3" does not.
                // A failing or cancelled file writes no output.
                if (c.progress.IsCancelled() || FileNameOf(c.sourcePath).rfind("bad", 0) == 0)
                    return 0;
                WriteFile(c.targetPath, "output");
                return 1;
            };
        });
    }

    // The names and batch lines seen, one per routine call.
    std::vector<std::string> converted, batchLines;
    // Whether the window's client area was enabled at each call.
    std::vector<bool> clientEnabled;
    // Optional hook that is given the file's batch position, counted from 1.
    std::function<void(int, const RoutineContext&)> during;
};

// With four files, bad0 and bad2 fail and song1 and song3 convert; a success shows the output file
// name as its status.
TEST_F(ConvertWindow, ConvertAllWritesEveryStatusAndShowsTheFirstOutput) {
    List({"bad0.mp3", "song1.mp3", "bad2.mp3", "song3.mp3"});
    Click("convertButton");

    EXPECT_EQ(Column(kColumnStatus), (std::vector<std::string>{"Conversion Failure", "song1.mp3",
                                                               "Conversion Failure", "song3.mp3"}));
    EXPECT_EQ(batchLines,
              (std::vector<std::string>{
                  "Converting 1 of 4 file(s) to MP3...", "Converting 2 of 4 file(s) to MP3...",
                  "Converting 3 of 4 file(s) to MP3...", "Converting 4 of 4 file(s) to MP3..."}));
    // Captured inside the routine, so each of the four values is taken mid-run.
    EXPECT_EQ(clientEnabled, std::vector<bool>(4, false)) << "the window is disabled during a run";
    EXPECT_TRUE(window->findChild<QWidget*>("client")->isEnabled());
    EXPECT_FALSE(window->findChild<CConvertProgressDlg*>());
    EXPECT_EQ(ReadFile(docs / "song1.mp3"), "output");
    // A failed row keeps an empty output path.
    EXPECT_EQ(window->View()->EntryAt(0)->outputPath, "");
    EXPECT_EQ(window->View()->EntryAt(1)->outputPath, docs / "song1.mp3");
    // Only the first output, song1, goes to the file manager, even though song3 converted too.
    EXPECT_EQ(shell.fileManager, std::vector<std::string>{docs / "song1.mp3"});
}

// With no selection the window only informs, and the routine never runs.
TEST_F(ConvertWindow, ConvertSelectedTakesTheSelectedRowsInListOrder) {
    List({"a.mp3", "b.mp3", "c.mp3"});
    window->OnConvertSelected();
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, "You should select a file at least.");
    EXPECT_EQ(shell.messages[0].icon, MessageIcon::kInformation);
    EXPECT_TRUE(converted.empty());

    ClickHeader(kColumnFile);
    // The second click on the same header sorts descending, so the rows become c, b, a.
    ClickHeader(kColumnFile);  // c, b, a
    window->View()->SelectRow(2, true);
    // Rows 2 (a) and then 0 (c) are selected, yet the conversion goes c then a, in the order shown
    // on screen.
    window->View()->SelectRow(0, true);
    window->OnConvertSelected();
    EXPECT_EQ(converted, (std::vector<std::string>{"c.mp3", "a.mp3"}));
    // The unselected row b keeps its empty status.
    EXPECT_EQ(Column(kColumnStatus), (std::vector<std::string>{"c.mp3", "", "a.mp3"}));
    // The batch total counts only the selected files: 2.
    EXPECT_EQ(batchLines.back(), "Converting 2 of 2 file(s) to MP3...");

    // The format of the run is the one chosen in the window.
    auto* format = window->findChild<QComboBox*>("outputFormat");
    // The format entries start with a space, so the text must match it exactly.
    format->setCurrentIndex(format->findText(" to WAV"));
    window->OnConvertSelected();
    // The statuses are overwritten with the .wav names from this second run.
    EXPECT_EQ(Column(kColumnStatus), (std::vector<std::string>{"c.wav", "", "a.wav"}));
}

TEST_F(ConvertWindow, WmaWithoutItsRuntimeAsksOnceAndTouchesNoRow) {
    List({"a.mp3", "b.mp3"});
    auto* format = window->findChild<QComboBox*>("outputFormat");
    format->setCurrentIndex(format->findText(" to WMA"));
    // The runtime is unloaded and pointed at a name that cannot be found, so the WMA check fails;
    // it is reset and unloaded again afterwards so later tests start from defaults.
    wmrt::UnloadWmaRuntimeForTesting();
    wmrt::SetRuntimeNamesForTesting("no-such-encoder", nullptr);
    Click("convertButton");
    wmrt::SetRuntimeNamesForTesting(nullptr, nullptr);
    wmrt::UnloadWmaRuntimeForTesting();

    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text,
              QuestionText(Question::kFetchWmaRuntime, WmaRuntimeHelp(shell.program)));
    EXPECT_EQ(shell.messages[0].icon, MessageIcon::kQuestion);
    // The shell answers No, so no download link is opened.
    EXPECT_TRUE(shell.links.empty()) << "answered No";
    EXPECT_TRUE(converted.empty());
    EXPECT_EQ(Column(kColumnStatus), (std::vector<std::string>{"", ""}));
    // The routine never ran, so the window asked before any progress was shown.
    EXPECT_TRUE(batchLines.empty()) << "no progress window";
}

// The engine asks for the SoundFont; the window words the question, with the folder the file
// must be copied into. Answered No, the MIDI row fails and the rest converts.
TEST_F(ConvertWindow, MidiWithoutTheSoundFontAsksInTheWindowsWords) {
    List({"a.mid", "b.mp3"});
    Click("convertButton");
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text,
              "Dear user, to decode MIDI file, file \"ct4mgm.sf2\" is required.\nUnfortunately, "
              "the file isn't available on your computer.\n\nDo you want to download the file "
              "from our website for free now?\n\nOnce download completes, please copy the file "
              "to folder:\n\"" +
                  shell.program + "\"\nAnd then convert your MIDI file again. Thank you.");
    EXPECT_EQ(shell.messages[0].icon, MessageIcon::kQuestion);
    EXPECT_TRUE(shell.links.empty()) << "answered No";
    // The MIDI row fails with the no-SoundFont status, while the MP3 row still converts.
    EXPECT_EQ(Column(kColumnStatus), (std::vector<std::string>{kStatusNoSoundFont, "b.mp3"}));
}

TEST_F(ConvertWindow, EmptyListIsReportedNotConverted) {
    Click("convertButton");
    ASSERT_EQ(shell.messages.size(), 1u);
    // The same text appears for Remove All on an empty list.
    EXPECT_EQ(shell.messages[0].text, "There aren't files in list.");
    EXPECT_EQ(shell.messages[0].icon, MessageIcon::kInformation);
}

TEST_F(ConvertWindow, CancelInTheProgressWindowEndsTheRun) {
    List({"1.mp3", "2.mp3", "3.mp3", "4.mp3"});
    during = [this](int position, const RoutineContext&) {
        auto* progress = window->findChild<CConvertProgressDlg*>();
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->isVisible());
        // The batch bar advances one step per file: it reads 1 for the first file.
        EXPECT_EQ(progress->findChild<QProgressBar*>("convertBatchBar")->value(), position);
        EXPECT_EQ(progress->findChild<QProgressBar*>("convertFileBar")->value(), 50);
        // On the first file, both close attempts are made; the routine then sees the cancel and
        // returns 0.
        if (position == 1) {
            // Neither the window's own close nor the progress window's may end a run midway.
            window->close();
            progress->close();
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(progress->isVisible());
            EXPECT_TRUE(progress->IsCancelled()) << "closing the progress window cancels";
            return;
        }
    };
    Click("convertButton");
    // Only the file in progress is marked "Cancelled"; the three files never started keep empty
    // statuses.
    EXPECT_EQ(Column(kColumnStatus), (std::vector<std::string>{"Cancelled", "", "", ""}));
    EXPECT_TRUE(shell.fileManager.empty()) << "a cancelled run shows no output";

    // Second run: Cancel is clicked while the second file is in progress.
    during = [this](int position, const RoutineContext&) {
        if (position == 2)
            QTest::mouseClick(window->findChild<QPushButton*>("convertCancel"), Qt::LeftButton);
    };
    converted.clear();
    Click("convertButton");
    // File 1 converted; file 2 was already running when Cancel was clicked, and nothing after it
    // started.
    EXPECT_EQ(converted, (std::vector<std::string>{"1.mp3", "2.mp3"}));
    EXPECT_EQ(Column(kColumnStatus), (std::vector<std::string>{"1.mp3", "Cancelled", "", ""}));
    EXPECT_TRUE(shell.fileManager.empty());
    // The client area is enabled again after a cancelled run.
    EXPECT_TRUE(window->findChild<QWidget*>("client")->isEnabled());
}

// The end of a run says how it went: a summary line with a link to the output, failed rows
// marked by colour, icon and tip, and a notification only when the window is not in front.
// A later run that succeeds clears a row's mark.
TEST_F(ConvertWindow, RunEndsWithASummaryAndMarksFailedRows) {
    List({"bad0.mp3", "song1.mp3", "song2.mp3", "song3.mp3"});
    // With skip set, song3's existing target makes it skipped, giving 2 converted, 1 failed, 1
    // skipped.
    window->GetSettings().TargetExistsOpt = kExistsSkip;
    // With browsing off the run opens no folder itself; the output is opened only through the
    // link.
    window->GetSettings().BrowseOutputFolder = 0;
    WriteFile(docs / "song3.mp3", "already there");
    auto* summary = window->findChild<QLabel*>("runSummary");
    auto* openOutput = window->findChild<QAbstractButton*>("openOutputFolderLink");
    ASSERT_TRUE(summary && openOutput);
    EXPECT_FALSE(summary->isVisible()) << "nothing to say before a run";

    QWidget* convert = window->findChild<QWidget*>("convertButton");
    convert->setFocus();
    Click("convertButton");
    EXPECT_EQ(window->focusWidget(), convert) << "the focus is where it was before the run";
    EXPECT_TRUE(summary->isVisible());
    EXPECT_EQ(summary->text(), "2 converted, 1 failed, 1 skipped");
    EXPECT_TRUE(openOutput->isVisible());
    // No notification is sent while the window is the active one.
    EXPECT_TRUE(shell.notifications.empty()) << "the window is active";

    CFileListView* view = window->View();
    // The normal text colour, which the failure colour must differ from.
    const QColor ink = view->palette().color(QPalette::Text);
    for (int row = 0; row < 4; ++row) {
        const bool failed = row == 0;
        SCOPED_TRACE(row);
        EXPECT_EQ(view->IsRowFailed(row), failed);
        const QAbstractItemModel* model = view->model();
        EXPECT_EQ(model->index(row, kColumnStatus).data(Qt::DecorationRole).value<QIcon>().isNull(),
                  !failed);
        EXPECT_EQ(model->index(row, kColumnFile).data(Qt::ForegroundRole).value<QBrush>().color() ==
                      skin::kFailureInk,
                  failed);
        EXPECT_EQ(model->index(row, kColumnStatus).data(Qt::ToolTipRole).toString(),
                  failed ? "Conversion failed" : "");
    }
    // The failure colour needs a contrast ratio of at least 4.5 against the list background.
    EXPECT_GE(skin::ContrastRatio(skin::kFailureInk, view->palette().color(QPalette::Base)), 4.5);
    EXPECT_NE(skin::kFailureInk, ink);

    Click("openOutputFolderLink");
    // The link opens the first output of the run, song1, not the skipped song3.
    EXPECT_EQ(shell.fileManager, std::vector<std::string>{docs / "song1.mp3"});

    // Run again with the window in the background: the failed file now converts.
    std::filesystem::rename(dir / "bad0.mp3", dir / "good0.mp3");
    window->View()->SelectRow(0, true);
    window->GetSettings().TargetExistsOpt = kExistsOverwrite;
    QWidget other;
    during = [&](int, const RoutineContext&) {
        other.show();
        // Another window is activated mid-run, with up to 100 waits of 10 ms, so the run ends with
        // the main window in the background.
        other.activateWindow();
        for (int i = 0; i < 100 && QApplication::activeWindow() != &other; ++i) QTest::qWait(10);
    };
    window->View()->EntryAt(0)->path = dir / "good0.mp3";
    window->OnConvertSelected();
    // The summary counts only this run: one file.
    EXPECT_EQ(summary->text(), "1 converted, 0 failed, 0 skipped");
    EXPECT_FALSE(view->IsRowFailed(0));
    EXPECT_TRUE(
        view->model()->index(0, kColumnStatus).data(Qt::DecorationRole).value<QIcon>().isNull());
    ASSERT_EQ(shell.notifications.size(), 1u);
    // The notification holds the title and the summary line.
    EXPECT_EQ(shell.notifications[0],
              std::make_pair(std::string("Conversion finished"),
                             std::string("1 converted, 0 failed, 0 skipped")));
}

// A routine reports every pixel of progress and pumps after every chunk; painting each of those
// steps made a run of short files cost half as much again as the conversions. The window has to
// keep up with the values while painting only now and then.
TEST_F(ConvertWindow, ProgressIsPaintedAtAPaceNotPerStep) {
    CConvertProgressDlg progress(&Window());
    // A standalone dialog for a one-file run, outside any conversion.
    progress.BeginRun(1);
    QProgressBar* bar = progress.findChild<QProgressBar*>("convertFileBar");
    ASSERT_TRUE(bar);
    // Counts paint events on the bar; returning false lets each paint go through.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    bar->installEventFilter(&counter);
    // One step per pixel of the file bar, the finest that progress reports.
    const int steps = progress.FileBarWidth();
    progress.SetFileBarRange(steps);
    for (int pos = 1; pos <= steps; ++pos) {
        progress.SetFileBarPos(pos);
        progress.Pump();
        // The value must follow every step even though most steps are not painted.
        ASSERT_EQ(bar->value(), pos);
    }
    // Fewer than 12 paints over the whole width.
    EXPECT_LT(counter.paints, 12) << "painted " << counter.paints << " times for " << steps << " steps";
    progress.EndRun();
}

TEST(RunSummary, CountsAndCancelled) {
    // The counts are converted, failed, skipped and cancelled, matching the order in the text.
    const std::pair<RunCounts, const char*> cases[] = {
        {{67, 1, 0, 0}, "67 converted, 1 failed, 0 skipped"},
        {{0, 0, 3, 0}, "0 converted, 0 failed, 3 skipped"},
        {{2, 0, 0, 1}, "2 converted, 0 failed, 0 skipped, 1 cancelled"},
    };
    // The cancelled part is added only when its count is nonzero; the other three always appear,
    // zeros included.
    for (const auto& [counts, text] : cases) EXPECT_EQ(RunSummaryText(counts), text);
}

}  // namespace
}  // namespace brevimo::test
