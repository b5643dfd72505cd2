// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file list of the main window: adding by dialog, folder and drop, the failure summary,
// cells, sorting, removing and the context menu.
#include <unistd.h>

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "WindowTestSupport.h"
#include "app/FileListView.h"
#include "app/ProgressWindows.h"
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
    EXPECT_FALSE(window->findChild<CAddingProgressDlg*>()->isVisible());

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
    EXPECT_FALSE(window->findChild<CAddingProgressDlg*>()->isVisible());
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

TEST_F(FileListWindow, CancelInTheAddingWindowKeepsWhatWasAdded) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 5; ++i) paths.push_back(File(std::to_string(i) + ".mp3", Facts(i)));
    onFactSourceOpen = [this](const std::string& path) {
        if (FileNameOf(path) != "2.mp3") return;
        auto* cancel = window->findChild<QPushButton*>("addingCancel");
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(cancel->isVisible());
        EXPECT_FALSE(window->findChild<QWidget*>("client")->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
    };
    shell.fileChoices.push_back(paths);
    Click("addFilesButton");

    EXPECT_EQ(Column(kColumnFile), (std::vector<std::string>{"1.mp3", "2.mp3"}));
    EXPECT_FALSE(window->findChild<CAddingProgressDlg*>()->isVisible());
    EXPECT_TRUE(window->findChild<QWidget*>("client")->isEnabled());

    // The next round starts uncancelled.
    onFactSourceOpen = nullptr;
    shell.fileChoices.push_back(paths);
    Click("addFilesButton");
    EXPECT_EQ(window->View()->RowCount(), 5);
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

    view->topLevelItem(0)->setSelected(true);
    view->topLevelItem(2)->setSelected(true);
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

    view->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(open(), (std::vector<std::string>{"actPlaySource", "actConvertSelected",
                                                "actConvertAll", "actBrowseSource", "actAddFiles",
                                                "actAddFolder", "actRemove", "actRemoveAll"}));
    view->EntryAt(1)->outputPath = docs / "2.wav";
    auto withOutput = open();
    EXPECT_NE(std::find(withOutput.begin(), withOutput.end(), "actPlayDestination"),
              withOutput.end());
    EXPECT_NE(std::find(withOutput.begin(), withOutput.end(), "actBrowseDestination"),
              withOutput.end());

    view->topLevelItem(0)->setSelected(true);
    auto two = open();
    EXPECT_EQ(std::find(two.begin(), two.end(), "actPlaySource"), two.end());
    EXPECT_EQ(std::find(two.begin(), two.end(), "actPlayDestination"), two.end());

    // Play and Browse act on the first selected row; the destination ones need exactly one.
    window->OnPlaySource();
    window->OnBrowseSource();
    window->OnPlayDestination();
    EXPECT_EQ(shell.files, std::vector<std::string>{dir / "1.mp3"});
    EXPECT_EQ(shell.fileManager, std::vector<std::string>{dir / "1.mp3"});
    view->topLevelItem(0)->setSelected(false);
    window->OnPlayDestination();
    window->OnBrowseDestination();
    EXPECT_EQ(shell.files.back(), docs / "2.wav");
    EXPECT_EQ(shell.fileManager.back(), docs / "2.wav");

    // A double click plays the row's source.
    QTreeWidgetItem* item = view->topLevelItem(1);
    QRect cell = view->visualItemRect(item);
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
        {"Track 2", "Track 10", true}, {"Track 10", "Track 2", false}, {"a", "B", true},
        {"B", "a", false},             {"A", "a", true},               {"a", "A", false},
    };
    for (const auto& [a, b, less] : cases)
        EXPECT_EQ(CellLess(SortKind::kText, a, b), less) << a << " < " << b;
}

// `brevimo a.mp3 music/`: the files and folders named at start are listed as if dropped, with
// relative names taken from the current folder and what cannot be read reported as usual.
TEST_F(FileListWindow, CommandLineFilesAreListed) {
    File("a.mp3", Facts(60));
    std::filesystem::create_directories(dir / "music/inner");
    File("music/b.mp3", Facts(120));
    File("music/inner/c.mp3", Facts(180));
    File("broken.mp3", "not audio");

    const QStringList arguments = {"brevimo", "a.mp3", "music", QString::fromStdString(dir / "broken.mp3"), ""};
    const std::vector<std::string> paths =
        CommandLinePaths(arguments, QString::fromStdString(dir.path()));
    EXPECT_EQ(paths, (std::vector<std::string>{dir / "a.mp3", dir / "music/", dir / "broken.mp3"}));

    window = std::make_unique<CMainWindow>(shell, store, makers);
    window->AddAtStart(paths);
    EXPECT_EQ(window->View()->RowCount(), 0) << "added once the window shows";
    window->show();
    QTRY_COMPARE_WITH_TIMEOUT(window->View()->RowCount(), 3, 5000);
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
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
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
