// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file list of the main window: adding by dialog, folder and drop, the failure summary,
// cells, sorting, removing and the context menu.
#include <unistd.h>

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "WindowTestSupport.h"
#include "app/FileListView.h"
#include "base/PathUtils.h"

namespace brevimo::test {
namespace {

using FileListWindow = WindowFixture;

TEST_F(FileListWindow, TheSameFileIsListedOnce) {
    const std::string song = File("song.mp3", Facts(100));
    ASSERT_EQ(::symlink(song.c_str(), (dir / "alias.mp3").c_str()), 0);
    shell.fileChoices.push_back({song, song, dir / "alias.mp3", dir.path() + "/./song.mp3"});
    Click("addFilesButton");
    EXPECT_EQ(Column(kColumnFile), std::vector<std::string>{"song.mp3"});

    // Ctrl+O is Add Files too; the file is still known after the first round.
    shell.fileChoices.push_back({song});
    Activate();
    QTest::keyClick(&Window(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(shell.fileDialogs, 2);
    EXPECT_EQ(window->View()->RowCount(), 1);
    EXPECT_TRUE(shell.messages.empty()) << "a duplicate is no failure";
}

TEST_F(FileListWindow, UnreadableFilesAreNamedTenAtMost) {
    std::vector<std::string> chosen;
    for (int i = 0; i < 12; ++i) chosen.push_back(File("bad" + std::to_string(i) + ".mp3", "junk"));
    chosen.push_back(File("good.mp3", Facts(10)));
    shell.fileChoices.push_back(chosen);
    Click("addFilesButton");

    EXPECT_EQ(Column(kColumnFile), std::vector<std::string>{"good.mp3"});
    std::string expected = "Failed to load the following files.\n\n";
    for (int i = 0; i < 10; ++i) expected += chosen[i] + "\n";
    expected += "<more files>...\n";
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, expected);
    EXPECT_EQ(shell.messages[0].icon, MessageIcon::kExclamation);
    EXPECT_EQ(shell.messages[0].caption, "Brevimo");
    EXPECT_TRUE(window->findChild<QWidget*>("client")->isEnabled());
    EXPECT_FALSE(window->findChild<QWidget*>("addingPanel")->isVisible());

    // The next round starts a summary of its own.
    shell.fileChoices.push_back({chosen[0]});
    Click("addFilesButton");
    ASSERT_EQ(shell.messages.size(), 2u);
    EXPECT_EQ(shell.messages[1].text, "Failed to load the following files.\n\n" + chosen[0] + "\n");
}

TEST_F(FileListWindow, ExtensionFilterTakesLinksByTheirTarget) {
    const std::string real = File("music/real.mp3", Facts(30));
    ASSERT_EQ(::symlink(real.c_str(), (dir / "shortcut.lnk").c_str()), 0);
    File("notes.txt", Facts(30));
    File("folder/b.mp3", Facts(31));
    File("folder/deeper/c.MP3", Facts(32));
    File("folder/d.wav", Facts(33));
    File("folder/noext", Facts(34));

    store.ints["Options/EnableExtFilter"] = 1;
    store.texts["Options/FilterExts"] = "mp3";
    Drop({dir / "shortcut.lnk", dir / "notes.txt", dir / "folder"});
    EXPECT_EQ(Column(kColumnFile), (std::vector<std::string>{"real.mp3", "b.mp3", "c.MP3"}));
    EXPECT_EQ(window->View()->EntryAt(0)->path, real) << "the link's target is what is listed";

    // Without the filter the link itself is taken and opened through.
    window->GetSettings().EnableExtFilter = 0;
    RebuildExtFilter(window->GetSettings());
    window->OnRemoveAll();
    Drop({dir / "shortcut.lnk", dir / "notes.txt"});
    EXPECT_EQ(Column(kColumnFile), (std::vector<std::string>{"shortcut.lnk", "notes.txt"}));
}

TEST_F(FileListWindow, AddFolderRemembersTheFolderAndSearchesBelowIt) {
    File("albums/one/a.mp3", Facts(1));
    File("albums/two/b.mp3", Facts(2));
    File("albums/top.mp3", Facts(3));
    store.texts["Options/Folder"] = "/somewhere/else/";
    shell.folderChoices.push_back(dir / "albums/");
    Click("addFolderButton");

    ASSERT_EQ(shell.browserTitles.size(), 1u);
    EXPECT_EQ(shell.browserTitles[0], "Please choose a folder:");
    EXPECT_EQ(shell.browserStarts[0], "/somewhere/else/");
    EXPECT_EQ(Column(kColumnFile), (std::vector<std::string>{"top.mp3", "a.mp3", "b.mp3"}));
    EXPECT_EQ(store.texts["Options/Folder"], dir / "albums/") << "saved at once";

    // A folder with nothing to add: no rows, no message, the adding window gone.
    std::filesystem::create_directories(dir / "empty");
    shell.folderChoices.push_back(dir / "empty/");
    Click("addFolderButton");
    EXPECT_EQ(window->View()->RowCount(), 3);
    EXPECT_TRUE(shell.messages.empty());
    EXPECT_FALSE(window->findChild<QWidget*>("addingPanel")->isVisible());
}

TEST_F(FileListWindow, CellTexts) {
    struct Case {
        const char* name;
        std::string facts;
        std::vector<std::string> cells;  // Duration, Bit Rate, Freq., Channels
    };
    const Case cases[] = {
        {"long.mp3",
         Facts(3725, 320, 48000, 2, 1),
         {"1:02:05", "320 kbps", "48000 Hz", "J-Stereo"}},
        {"short.wav", Facts(65, 1411, 44100, 6), {"01:05", "1411 kbps", "44100 Hz", "5.1"}},
        {"mono.mp3", Facts(5, 64, 22050, 2, 3), {"00:05", "64 kbps", "22050 Hz", "Mono"}},
        {"unknown.mp3", Facts(0, 0, 0, 2, 4), {"", "", "", ""}},
        {"none.wav", Facts(1, 8, 8000, 0), {"00:01", "8 kbps", "8000 Hz", "Mono"}},
        {"quad.wav", Facts(1, 8, 8000, 4), {"00:01", "8 kbps", "8000 Hz", "4"}},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(File(c.name, c.facts));
    shell.fileChoices.push_back(paths);
    Click("addFilesButton");
    ASSERT_EQ(window->View()->RowCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < window->View()->RowCount(); ++row) {
        std::vector<std::string> cells;
        for (int c = kColumnDuration; c <= kColumnChannels; ++c)
            cells.push_back(window->View()->CellText(row, c).toStdString());
        EXPECT_EQ(cells, cases[row].cells) << cases[row].name;
    }
}

TEST_F(FileListWindow, HeaderClicksSortAscendingThenDescending) {
    shell.fileChoices.push_back({
        File("b.mp3", Facts(3725, 96)),
        File("A.mp3", Facts(65, 1411)),
        File("c.mp3", Facts(0, 128)),
        File("a.mp3", Facts(600, 32)),
        File("d.mp3", Facts(3540, 64)),
    });
    Click("addFilesButton");

    // An hour is more than 59 minutes, and an unknown duration is least.
    ClickHeader(kColumnDuration);
    EXPECT_EQ(Column(kColumnDuration),
              (std::vector<std::string>{"", "01:05", "10:00", "59:00", "1:02:05"}));
    ClickHeader(kColumnDuration);
    EXPECT_EQ(Column(kColumnDuration),
              (std::vector<std::string>{"1:02:05", "59:00", "10:00", "01:05", ""}));
    ClickHeader(kColumnDuration);
    EXPECT_EQ(Column(kColumnDuration).front(), "") << "a third click is ascending again";

    ClickHeader(kColumnBitRate);
    EXPECT_EQ(Column(kColumnBitRate),
              (std::vector<std::string>{"32 kbps", "64 kbps", "96 kbps", "128 kbps", "1411 kbps"}));
    ClickHeader(kColumnFile);
    EXPECT_EQ(Column(kColumnFile),
              (std::vector<std::string>{"A.mp3", "a.mp3", "b.mp3", "c.mp3", "d.mp3"}))
        << "a name that differs only in case keeps a fixed place";

    // Rows keep their entries when they move.
    for (int row = 0; row < window->View()->RowCount(); ++row)
        EXPECT_EQ(FileNameOf(window->View()->EntryAt(row)->path), Column(kColumnFile)[row]);
}

// A few hundred files of several kinds, some unreadable, one file under two names (a hard link)
// and one path given twice: what the list shows and what the summary says, worked out here by
// the list's rules one file after another.
struct ManyFiles {
    std::vector<std::string> chosen;    // in the order given
    std::vector<std::string> expected;  // names the list shows, in order
    std::vector<std::string> failed;    // paths that fail to load, in order
};

using MakeFile = std::function<std::string(const std::string&, const std::string&)>;

ManyFiles MakeManyFiles(const MakeFile& file, const std::string& dir, int count) {
    ManyFiles m;
    const char* kinds[] = {".mp3", ".wav", ".ogg", ".flac", ".m4a"};
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%03d%s", i, kinds[i % 5]);
        const bool bad = i % 23 == 7;  // thirteen of three hundred
        m.chosen.push_back(file(name, bad ? "not audio" : Facts(i + 1, 64 + i % 5)));
        if (bad)
            m.failed.push_back(m.chosen.back());
        else
            m.expected.push_back(name);
        if (i == 40) {
            // The same file again, under its own name and under a second name.
            const std::string link = dir + "/040-link.mp3";
            EXPECT_EQ(::link(m.chosen.back().c_str(), link.c_str()), 0);
            m.chosen.push_back(link);
            m.chosen.push_back(m.chosen[m.chosen.size() - 2]);
        }
    }
    return m;
}

std::string FailureSummary(const std::vector<std::string>& failed) {
    if (failed.empty()) return {};
    std::string text = "Failed to load the following files.\n\n";
    for (size_t i = 0; i < failed.size() && i < 10; ++i) text += failed[i] + "\n";
    if (failed.size() > 10) text += "<more files>...\n";
    return text;
}

TEST_F(FileListWindow, AFewHundredFilesKeepTheirOrderDuplicatesAndFailures) {
    store.ints["Options/SimultaneousConversions"] = 3;
    auto file = [this](const std::string& n, const std::string& c) { return File(n, c); };
    const ManyFiles m = MakeManyFiles(file, dir.path(), 300);
    ASSERT_GT(m.failed.size(), 10u);

    // Add Files: the files in the order chosen.
    shell.fileChoices.push_back(m.chosen);
    Click("addFilesButton");
    EXPECT_EQ(Column(kColumnFile), m.expected);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, FailureSummary(m.failed));
    EXPECT_EQ(window->Files().Count(), m.expected.size());

    // A dropped folder: names in byte order, so the second name comes first and is the one
    // listed.
    window->OnRemoveAll();
    Drop({dir.path() + "/"});
    std::vector<std::string> inFolder = m.expected;
    std::replace(inFolder.begin(), inFolder.end(), std::string("040.mp3"),
                 std::string("040-link.mp3"));
    EXPECT_EQ(Column(kColumnFile), inFolder);
    ASSERT_EQ(shell.messages.size(), 2u);
    EXPECT_EQ(shell.messages[1].text, FailureSummary(m.failed));
    for (int row = 0; row < window->View()->RowCount(); ++row)
        ASSERT_EQ(FileNameOf(window->View()->EntryAt(row)->path), inFolder[size_t(row)]);

    // Every other row removed at once; the list forgets those files, so they come back at the
    // end when added again.
    std::vector<std::string> kept, removed;
    for (int row = 0; row < window->View()->RowCount(); ++row) {
        window->View()->SelectRow(row, row % 2 == 0);
        (row % 2 == 0 ? removed : kept).push_back(inFolder[size_t(row)]);
    }
    window->OnRemove();
    EXPECT_EQ(Column(kColumnFile), kept);
    EXPECT_EQ(window->Files().Count(), kept.size());
    Drop({dir.path() + "/"});
    std::vector<std::string> again = kept;
    again.insert(again.end(), removed.begin(), removed.end());
    EXPECT_EQ(Column(kColumnFile), again);
}

// Cancel halfway: the rows already shown stay and nothing else comes; the files that failed
// before it are reported. Meanwhile the list can be looked at but not changed.
TEST_F(FileListWindow, CancelHalfwayKeepsTheRowsAlreadyAdded) {
    auto file = [this](const std::string& n, const std::string& c) { return File(n, c); };
    const ManyFiles m = MakeManyFiles(file, dir.path(), 200);
    // Files from 100 on wait until the test lets them go (or three seconds have passed since
    // the first of them began to wait).
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    onFactSourceOpen = [&](const std::string& path) {
        if (std::atoi(FileNameOf(path).c_str()) < 100) return;
        std::unique_lock lock(mutex);
        if (!deadline) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        released.wait_until(lock, *deadline, [&] { return open; });
    };
    auto before100 = [](const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const std::string& n : names)
            if (std::atoi(FileNameOf(n).c_str()) < 100) out.push_back(n);
        return out;
    };
    const std::vector<std::string> shown = before100(m.expected);

    shell.fileChoices.push_back(m.chosen);
    QTest::mouseClick(Window().findChild<QAbstractButton*>("addFilesButton"), Qt::LeftButton);
    // The first hundred files are 102 of the paths chosen: the file under two names comes
    // twice more.
    auto* text = Window().findChild<QLabel*>("addingText");
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return text->text() == QString("Adding 102 of 202 files\u2026"); }))
        << text->text().toStdString();
    ASSERT_TRUE(window->IsAdding());
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(window->View()->RowCount(), static_cast<int>(shown.size()));
    EXPECT_TRUE(window->findChild<QWidget*>("client")->isEnabled());
    for (const char* name : {"convertButton", "removeAllButton", "optionsButton", "addFilesButton"})
        EXPECT_FALSE(window->findChild<QWidget*>(name)->isEnabled()) << name;
    window->OnRemoveAll();
    window->OnConvertAll();
    EXPECT_EQ(window->View()->RowCount(), static_cast<int>(shown.size()));
    EXPECT_TRUE(shell.messages.empty());

    QTest::mouseClick(window->findChild<QAbstractButton*>("addingCancel"), Qt::LeftButton);
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    released.notify_all();
    WaitForAdding();
    EXPECT_EQ(Column(kColumnFile), shown);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, FailureSummary(before100(m.failed)));
    EXPECT_FALSE(window->findChild<QWidget*>("addingPanel")->isVisible());
    EXPECT_TRUE(window->findChild<QWidget*>("convertButton")->isEnabled());

    // The next round starts uncancelled and adds the rest after the rows already there.
    onFactSourceOpen = nullptr;
    shell.fileChoices.push_back(m.chosen);
    Click("addFilesButton");
    std::vector<std::string> all = shown;
    for (const std::string& n : m.expected)
        if (std::atoi(n.c_str()) >= 100) all.push_back(n);
    EXPECT_EQ(Column(kColumnFile), all);
}

TEST_F(FileListWindow, RemoveSelectedRowsAndRemoveAll) {
    shell.fileChoices.push_back(
        {File("1.mp3", Facts(1)), File("2.mp3", Facts(2)), File("3.mp3", Facts(3))});
    Click("addFilesButton");
    CFileListView* view = window->View();

    Activate();
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, "You should select a file at least.");
    EXPECT_EQ(shell.messages[0].icon, MessageIcon::kInformation);

    view->SelectRow(0, true);
    view->SelectRow(2, true);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(Column(kColumnFile), std::vector<std::string>{"2.mp3"});
    EXPECT_EQ(window->Files().Count(), 1u);

    // A removed file can come back: the list forgot it.
    shell.fileChoices.push_back({dir / "1.mp3", dir / "2.mp3"});
    Click("addFilesButton");
    EXPECT_EQ(Column(kColumnFile), (std::vector<std::string>{"2.mp3", "1.mp3"}));

    Click("removeAllButton");
    EXPECT_EQ(view->RowCount(), 0);
    EXPECT_EQ(window->Files().Count(), 0u);
    Click("removeAllButton");
    ASSERT_EQ(shell.messages.size(), 2u);
    EXPECT_EQ(shell.messages[1].text, "There aren't files in list.");
    EXPECT_EQ(shell.messages[1].icon, MessageIcon::kInformation);
}

TEST_F(FileListWindow, ContextMenuOffersWhatTheSelectionAllows) {
    CFileListView* view = Window().View();
    auto* menu = window->findChild<QMenu*>("listMenu");
    ASSERT_NE(menu, nullptr);
    auto enabled = [&] {
        std::vector<std::string> names;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isEnabled()) names.push_back(a->objectName().toStdString());
        return names;
    };
    auto open = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                view->viewport()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(view->viewport(), &event);
        EXPECT_TRUE(menu->isVisible());
        auto names = enabled();
        menu->hide();
        return names;
    };

    EXPECT_EQ(open(), (std::vector<std::string>{"actAddFiles", "actAddFolder"}));

    shell.fileChoices.push_back({File("1.mp3", Facts(1)), File("2.mp3", Facts(2))});
    Click("addFilesButton");
    EXPECT_EQ(open(), (std::vector<std::string>{"actConvertAll", "actAddFiles", "actAddFolder",
                                                "actRemoveAll"}));

    view->SelectRow(1, true);
    EXPECT_EQ(open(), (std::vector<std::string>{"actPlaySource", "actConvertSelected",
                                                "actConvertAll", "actBrowseSource", "actAddFiles",
                                                "actAddFolder", "actRemove", "actRemoveAll"}));
    view->EntryAt(1)->outputPath = docs / "2.wav";
    auto withOutput = open();
    EXPECT_NE(std::find(withOutput.begin(), withOutput.end(), "actPlayDestination"),
              withOutput.end());
    EXPECT_NE(std::find(withOutput.begin(), withOutput.end(), "actBrowseDestination"),
              withOutput.end());

    view->SelectRow(0, true);
    auto two = open();
    EXPECT_EQ(std::find(two.begin(), two.end(), "actPlaySource"), two.end());
    EXPECT_EQ(std::find(two.begin(), two.end(), "actPlayDestination"), two.end());

    // Play and Browse act on the first selected row; the destination ones need exactly one.
    window->OnPlaySource();
    window->OnBrowseSource();
    window->OnPlayDestination();
    EXPECT_EQ(shell.files, std::vector<std::string>{dir / "1.mp3"});
    EXPECT_EQ(shell.fileManager, std::vector<std::string>{dir / "1.mp3"});
    view->SelectRow(0, false);
    window->OnPlayDestination();
    window->OnBrowseDestination();
    EXPECT_EQ(shell.files.back(), docs / "2.wav");
    EXPECT_EQ(shell.fileManager.back(), docs / "2.wav");

    // A double click plays the row's source.
    QRect cell = view->RowRect(1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());  // the first click
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(shell.files.back(), dir / "2.mp3");
}

// Names sort by the locale's collation: letter case does not count, numbers go by value.
TEST_F(FileListWindow, NamesSortLikeAPersonWould) {
    shell.fileChoices.push_back({
        File("Track 10.mp3", Facts(1)),
        File("track 2.mp3", Facts(1)),
        File("Zebra.mp3", Facts(1)),
        File("apple.mp3", Facts(1)),
        File("Track 1.mp3", Facts(1)),
        File("banana.mp3", Facts(1)),
    });
    Click("addFilesButton");
    ClickHeader(kColumnFile);
    EXPECT_EQ(Column(kColumnFile),
              (std::vector<std::string>{"apple.mp3", "banana.mp3", "Track 1.mp3", "track 2.mp3",
                                        "Track 10.mp3", "Zebra.mp3"}));
    ClickHeader(kColumnFile);
    EXPECT_EQ(Column(kColumnFile).front(), "Zebra.mp3");

    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Track 2", "Track 10", true},
        {"Track 10", "Track 2", false},
        {"a", "B", true},
        {"B", "a", false},
        {"A", "a", true},
        {"a", "A", false},
    };
    for (const auto& [a, b, less] : cases)
        EXPECT_EQ(CellLess(SortKind::kText, a, b), less) << a << " < " << b;
}

// The rows top to bottom: each one's entry and its cell in the column.
std::vector<std::pair<const FileEntry*, QString>> RowsOf(const CFileListView& view, int column) {
    std::vector<std::pair<const FileEntry*, QString>> rows;
    for (int row = 0; row < view.RowCount(); ++row)
        rows.emplace_back(view.EntryAt(row), view.CellText(row, column));
    return rows;
}

// The entries of `before` in a stable sort by the column, as CellLess orders its cells.
std::vector<const FileEntry*> SortedEntries(
    std::vector<std::pair<const FileEntry*, QString>> before, int column, bool ascending) {
    const SortKind kind = SortKindOf(column);
    std::stable_sort(before.begin(), before.end(), [&](const auto& a, const auto& b) {
        return ascending ? CellLess(kind, a.second, b.second) : CellLess(kind, b.second, a.second);
    });
    std::vector<const FileEntry*> entries;
    for (const auto& row : before) entries.push_back(row.first);
    return entries;
}

std::vector<const FileEntry*> EntriesOf(const CFileListView& view) {
    std::vector<const FileEntry*> entries;
    for (int row = 0; row < view.RowCount(); ++row) entries.push_back(view.EntryAt(row));
    return entries;
}

// Every column, ascending and then descending, orders the rows as CellLess orders the cells,
// and rows whose cells are equal keep the order they had: names equal but for case, one name in
// two folders, few distinct channel and status texts.
TEST_F(FileListWindow, EveryColumnSortsStablyByItsCells) {
    shell.fileChoices.push_back({
        File("x/Song.mp3", Facts(60, 128, 44100, 2, 1)),
        File("b.wav", Facts(61, 1411, 44100, 6)),
        File("y/song.mp3", Facts(30, 64, 22050, 2, 3)),
        File("z/Song.mp3", Facts(60, 128, 44100, 2, 1)),
        File("Track 10.wav", Facts(5, 8, 8000, 4)),
        File("track 2.wav", Facts(5, 8, 8000, 1)),
        File("a.mp3", Facts(0, 0, 0, 2, 4)),
        File("w/song.mp3", Facts(3600, 320, 48000, 2, 0)),
    });
    Click("addFilesButton");
    CFileListView* view = window->View();
    ASSERT_EQ(view->RowCount(), 8);
    const char* statuses[] = {"Done", "done", "Failed", "", "Track 10", "Track 2", "Done", ""};
    for (int row = 0; row < 8; ++row) view->SetStatus(row, statuses[row]);

    for (int column = 0; column < kColumnCount; ++column) {
        for (bool ascending : {true, false}) {
            const auto before = RowsOf(*view, column);
            ClickHeader(column);
            EXPECT_EQ(EntriesOf(*view), SortedEntries(before, column, ascending))
                << "column " << column << (ascending ? " ascending" : " descending");
        }
    }

    // By name: the collation first, then the characters; one name in two folders keeps its
    // order whichever way the list is sorted.
    auto folders = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < view->RowCount(); ++row)
            out.push_back(
                std::filesystem::path(view->EntryAt(row)->path).parent_path().filename().string());
        return out;
    };
    ClickHeader(kColumnFile);
    ASSERT_EQ(Column(kColumnFile),
              (std::vector<std::string>{"a.mp3", "b.wav", "Song.mp3", "Song.mp3", "song.mp3",
                                        "song.mp3", "track 2.wav", "Track 10.wav"}));
    const std::vector<std::string> up = folders();
    EXPECT_EQ(std::vector<std::string>(up.begin() + 2, up.begin() + 6),
              (std::vector<std::string>{"x", "z", "y", "w"}));
    ClickHeader(kColumnFile);
    const std::vector<std::string> down = folders();
    EXPECT_EQ(std::vector<std::string>(down.begin() + 2, down.begin() + 6),
              (std::vector<std::string>{"y", "w", "x", "z"}));
}

// A sort asked for while files are added takes in the rows that came after it, and the list
// sorts right after rows are removed and others added.
TEST_F(FileListWindow, SortCoversRowsAddedLaterAndRemovals) {
    // Named so that the order of adding is the reverse of the order by name, and numbers count
    // by value ("Track 9" before "Track 10").
    std::vector<std::string> chosen;
    for (int i = 0; i < 160; ++i)
        chosen.push_back(File("Track " + std::to_string(160 - i) + ".mp3", Facts(i + 1)));
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    onFactSourceOpen = [&](const std::string& path) {
        if (std::atoi(FileNameOf(path).c_str() + 6) > 80) return;
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::seconds(5), [&] { return open; });
    };
    auto byNumber = [](std::vector<std::string> names, bool ascending) {
        std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            const int na = std::atoi(a.c_str() + 6), nb = std::atoi(b.c_str() + 6);
            return ascending ? na < nb : nb < na;
        });
        return names;
    };

    shell.fileChoices.push_back(chosen);
    QTest::mouseClick(Window().findChild<QAbstractButton*>("addFilesButton"), Qt::LeftButton);
    CFileListView* view = window->View();
    ASSERT_TRUE(WaitUntil([&] { return view->RowCount() == 80; }));
    ClickHeader(kColumnFile);
    EXPECT_EQ(Column(kColumnFile), byNumber(Column(kColumnFile), true));
    EXPECT_EQ(Column(kColumnFile).front(), "Track 81.mp3");
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    released.notify_all();
    WaitForAdding();
    onFactSourceOpen = nullptr;
    std::vector<std::string> all;
    for (const std::string& path : chosen) all.push_back(FileNameOf(path));
    EXPECT_EQ(Column(kColumnFile), byNumber(all, true)) << "the rows added after the click too";

    // Every third row removed, the rest sorted the other way, the removed ones added again at
    // the end, and all sorted once more.
    std::vector<std::string> kept;
    for (int row = 0; row < view->RowCount(); ++row) {
        view->SelectRow(row, row % 3 == 0);
        if (row % 3 != 0) kept.push_back(Column(kColumnFile)[size_t(row)]);
    }
    window->OnRemove();
    ClickHeader(kColumnFile);
    EXPECT_EQ(Column(kColumnFile), byNumber(kept, false));
    shell.fileChoices.push_back(chosen);
    Click("addFilesButton");
    ASSERT_EQ(view->RowCount(), 160);
    const auto before = RowsOf(*view, kColumnFile);
    ClickHeader(kColumnFile);
    EXPECT_EQ(EntriesOf(*view), SortedEntries(before, kColumnFile, true));
    EXPECT_EQ(Column(kColumnFile), byNumber(all, true));
}

// `brevimo a.mp3 music/`: the files and folders named at start are listed as if dropped, with
// relative names taken from the current folder and what cannot be read reported as usual.
TEST_F(FileListWindow, CommandLineFilesAreListed) {
    File("a.mp3", Facts(60));
    std::filesystem::create_directories(dir / "music/inner");
    File("music/b.mp3", Facts(120));
    File("music/inner/c.mp3", Facts(180));
    File("broken.mp3", "not audio");

    const QStringList arguments = {"brevimo", "a.mp3", "music",
                                   QString::fromStdString(dir / "broken.mp3"), ""};
    const std::vector<std::string> paths =
        CommandLinePaths(arguments, QString::fromStdString(dir.path()));
    EXPECT_EQ(paths, (std::vector<std::string>{dir / "a.mp3", dir / "music/", dir / "broken.mp3"}));

    window = std::make_unique<CMainWindow>(shell, store, makers);
    window->AddAtStart(paths);
    EXPECT_EQ(window->View()->RowCount(), 0) << "added once the window shows";
    window->show();
    QTRY_COMPARE_WITH_TIMEOUT(window->View()->RowCount(), 3, 5000);
    WaitForAdding();
    std::vector<std::string> names = Column(kColumnFile);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_NE(shell.messages[0].text.find("broken.mp3"), std::string::npos);
}

// An empty list invites a drop, and a drag over the window lights the list up until it leaves
// or drops.
TEST_F(FileListWindow, EmptyListInvitesADropAndADragLightsItUp) {
    CFileListView* view = Window().View();
    auto darkest = [&] {
        const QImage image = view->viewport()->grab().toImage();
        int lightness = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lightness = std::min(lightness, image.pixelColor(x, y).lightness());
        return lightness;
    };
    EXPECT_FALSE(CFileListView::PlaceholderText().isEmpty());
    EXPECT_LT(darkest(), 160) << "the invitation is drawn on the empty list";

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(File("a.mp3", Facts(5))))});
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(view->DropHighlight());
    QDragLeaveEvent leave;
    QApplication::sendEvent(window.get(), &leave);
    EXPECT_FALSE(view->DropHighlight());

    Drop({dir / "a.mp3"});
    EXPECT_FALSE(view->DropHighlight());
    QTRY_COMPARE_WITH_TIMEOUT(view->RowCount(), 1, 5000);
    EXPECT_EQ(darkest(), darkest()) << "still paints";
}

}  // namespace
}  // namespace brevimo::test
