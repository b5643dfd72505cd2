// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window itself: its size and keys, the Output format choice, the settings it keeps,
// the Help menu, the About box and its links, first-run help and dragging.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "WindowTestSupport.h"
#include "app/FileListView.h"
#include "app/HelpWindow.h"
#include "app/ShellUtils.h"
#include "convert/routines/OutputFormats.h"
#include "widgets/LinkLabel.h"
#include "widgets/Skin.h"

namespace brevimo::test {
namespace {

using MainWindow = WindowFixture;

// Collects every item's text in display order as std::string, so a whole combo box can be compared
// with one EXPECT_EQ against a vector.
std::vector<std::string> Items(QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
}

// The choice offers, in this order, the formats this build writes; a stored code the build
// cannot write falls back to MP3, and the setting follows.
TEST_F(MainWindow, OutputFormatChoiceFollowsTheStoredCode) {
    // Each candidate item text is paired with the stored code it stands for, in the combo box's
    // order; 6500 appears twice, for the iPod/iTunes item and the M4A item. Only the pairs that
    // FindAvailableOutputFormat accepts go into offered, so the expected list follows whatever
    // this build can write.
    const std::pair<const char*, int> all[] = {
        {" to MP3", 1000}, {" to WAV", 2000}, {" to WMA", 7000},
        {" to OGG", 4000}, {" to AAC", 6000}, {" to AAC for iPod/iTunes", 6500},
        {" to MP4", 6600}, {" to M4A", 6500}, {" to M4B", 6700},
        {" to AMR", 5500}, {" to AWB", 5600}, {" to FLAC", 8000},
        {" to Opus", 8100}};
    std::vector<std::string> offered;
    for (const auto& [text, code] : all)
        if (FindAvailableOutputFormat(code)) offered.push_back(text);
    // The cases below rely on index 0 being MP3 and index 1 being WAV, so both must be offered and
    // lead the list.
    ASSERT_GE(offered.size(), 2u);
    EXPECT_EQ(offered[0], " to MP3");
    EXPECT_EQ(offered[1], " to WAV");

    // Returns the position of an item text among the offered ones, or -1 when this build lacks
    // that format.
    auto indexOf = [&](const char* text) {
        auto it = std::find(offered.begin(), offered.end(), text);
        return it == offered.end() ? -1 : static_cast<int>(it - offered.begin());
    };
    // stored is the code put in the store before the window is built; index is the combo selection
    // expected; kept is the code GetSettings must then report.
    struct Case {
        int stored;
        int index;
        int kept;
    };
    // Codes 1234 and -5 match no item, so they select index 0 and the setting is rewritten to
    // 1000, the MP3 code. For example, stored 1234 gives index 0 and kept 1000.
    std::vector<Case> cases = {{2000, 1, 2000},
                               {1234, 0, 1000},
                               {-5, 0, 1000},
                               {8000, indexOf(" to FLAC"), 8000},
                               {8100, indexOf(" to Opus"), 8100}};
    // Of the two M4A items the later one.
    if (FindAvailableOutputFormat(6500)) cases.push_back({6500, indexOf(" to M4A"), 6500});
    else cases.push_back({6500, 0, 1000});
    // When this build cannot write WMA, a stored 7000 acts like any unknown code and falls back to
    // MP3.
    if (FindAvailableOutputFormat(7000)) cases.push_back({7000, indexOf(" to WMA"), 7000});
    else cases.push_back({7000, 0, 1000});
    for (const Case& c : cases) {
        // Each case needs a fresh window so the combo box is filled from this case's stored code
        // rather than from the previous selection.
        window.reset();  // saves its own choice: the stored code is set after
        store.ints["Options/OutputFormat"] = c.stored;
        auto* box = Window().findChild<QComboBox*>("outputFormat");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->currentIndex(), c.index) << c.stored;
        // Checking kept as well as index shows that a fallback rewrites the setting, not just the
        // visible selection.
        EXPECT_EQ(window->GetSettings().OutputFormat, c.kept) << c.stored;
    }
    // After the loop, window holds the last case's window. Its items must equal the offered list
    // exactly and in order.
    auto* box = window->findChild<QComboBox*>("outputFormat");
    EXPECT_EQ(Items(box), offered);
    EXPECT_EQ(box->toolTip(), "Output format");
}

TEST_F(MainWindow, WindowGroupIsSavedWhenTheWindowGoes) {
    // The window's controls never touch OptStartPageIndex here, so finding 3 again after
    // destruction shows the window writes back what it read.
    store.ints["Options/OptStartPageIndex"] = 3;
    auto* box = Window().findChild<QComboBox*>("outputFormat");
    // Changing the selection updates GetSettings at once, before anything is saved.
    box->setCurrentIndex(box->findText(" to WAV"));
    EXPECT_EQ(window->GetSettings().OutputFormat, 2000);

    // The list takes what the window grows by; the command column keeps its width.
    const QSize design = window->DesignSize();
    auto* list = window->View();
    auto* convert = window->findChild<QWidget*>("convertButton");
    const QSize listBefore = list->size();
    const int columnBefore = convert->width();
    // The window grows by 30 x 60 beyond the design size. The layout settles asynchronously, so
    // QTRY_COMPARE waits up to 2000 ms for the list to take the whole increase.
    window->resize(design + QSize(30, 60));
    QTRY_COMPARE_WITH_TIMEOUT(list->size(), listBefore + QSize(30, 60), 2000);
    // The unchanged width of convertButton shows that all the extra width went to the list and
    // none to the command column.
    EXPECT_EQ(convert->width(), columnBefore);
    EXPECT_EQ(list->horizontalScrollBar()->isVisible(), false) << "the names column gives way";

    // The writes log is cleared so that only the writes made while the window is destroyed are
    // compared, along with their order.
    store.writes.clear();
    window.reset();
    EXPECT_EQ(store.ints["Options/OutputFormat"], 2000);
    EXPECT_EQ(store.ints["Options/OptStartPageIndex"], 3);
    // The order is fixed: format, start page, then width and height.
    EXPECT_EQ(store.writes,
              (std::vector<std::string>{"Options/OutputFormat", "Options/OptStartPageIndex",
                                        "Options/WindowWidth", "Options/WindowHeight"}));
    EXPECT_EQ(store.ints["Options/WindowWidth"], design.width() + 30);
    EXPECT_EQ(store.ints["Options/WindowHeight"], design.height() + 60);
    // A window built after this must open at the saved size, 30 wider and 60 taller than the
    // design size.
    EXPECT_EQ(Window().size(), design + QSize(30, 60)) << "the next start has the saved size";

    // A stored size below the design size gives the design size.
    window.reset();
    // 300 x 200 is below the design size, which is also the minimum size, so the window opens at
    // the design size instead.
    store.ints["Options/WindowWidth"] = 300;
    store.ints["Options/WindowHeight"] = 200;
    EXPECT_EQ(Window().size(), design);
}

TEST_F(MainWindow, DesignSizeKeysAndCaptionButtons) {
    CMainWindow& w = Window();
    // Never smaller than the design size, which grows with the desktop's font.
    const double scale = skin::FontScale();
    // The design size is 699 x 538 times the font scale, rounded with qRound. With a scale of 1.25
    // that gives 873.75 and 672.5, which round to 874 x 673.
    EXPECT_EQ(w.DesignSize(), QSize(qRound(699 * scale), qRound(538 * scale)));
    EXPECT_EQ(w.size(), w.DesignSize());
    // Because the minimum size equals the design size, the user cannot shrink the window below it.
    EXPECT_EQ(w.minimumSize(), w.DesignSize());
    EXPECT_EQ(w.windowTitle(), "Brevimo");
    // Each entry holds the object name, the expected text with & marking the mnemonic, and the
    // tool tip; the caption buttons have no text.
    const std::tuple<const char*, const char*, const char*> controls[] = {
        {"addFilesButton", "&Add Files", "Add files"},
        {"addFolderButton", "Add &Folder", "Add files from a folder"},
        {"removeAllButton", "Remove A&ll", "Remove all files in list"},
        {"convertButton", "&Convert", "Convert all files"},
        {"optionsButton", "&Options", "Options"},
        {"helpCaptionButton", "", "Help"},
        {"minimizeCaptionButton", "", "Minimize"},
        {"closeCaptionButton", "", "Close"},
    };
    for (const auto& [name, text, tip] : controls) {
        auto* button = w.findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), text);
        EXPECT_EQ(button->toolTip(), tip);
        // The style hint is read for each button separately, so every button must report a 300 ms
        // tool tip delay.
        EXPECT_EQ(button->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, button), 300)
            << "tool tips after 300 ms";
    }

    // Enter and Escape on the window do nothing (Enter on a focused button presses it).
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        // The key goes to the window itself. If any of these keys closed the window, isVisible
        // would fail; if one opened a file dialog, the count checked below would rise.
        QTest::keyClick(&w, static_cast<Qt::Key>(key));
        EXPECT_TRUE(w.isVisible()) << key;
    }
    EXPECT_EQ(shell.fileDialogs, 0);

    // The help caption button pops up helpMenu. Separators are listed as "-", and F1 follows a tab
    // as the shortcut text.
    Click("helpCaptionButton");
    auto* help = w.findChild<QMenu*>("helpMenu");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    std::vector<std::string> texts;
    for (QAction* a : help->actions())
        texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"&Help Topics\tF1", "-", "&Tell A Friend",
                                               "&Feedback and Support", "Home&page",
                                               "&Check Latest Version", "-", "&About..."}));
    help->hide();

    // showNormal restores the minimized window, so the close button is clicked on a visible
    // window; closing then hides it.
    Click("minimizeCaptionButton");
    EXPECT_TRUE(w.isMinimized());
    w.showNormal();
    Click("closeCaptionButton");
    EXPECT_FALSE(w.isVisible());
}

// shell.links records every open request in order, so back() is the target of the most recent
// action or click.
TEST_F(MainWindow, WebCommandsOpenTheirAddresses) {
    CMainWindow& w = Window();
    const std::pair<const char*, std::string> cases[] = {
        {"actHomepage", "https://www.brevimo.example.org/"},
        {"actCheckLatestVersion",
         "https://www.brevimo.example.org/checkforupdates/?ver=3.0&build=617"},
        {"actFeedback", "mailto:support@brevimo.example.org"},
        {"actTellAFriend",
         "mailto:?subject=Brevimo - very COOL application!!!&body=Download from "
         "https://www.brevimo.example.org/"},
    };
    for (const auto& [action, target] : cases) {
        w.findChild<QAction*>(action)->trigger();
        EXPECT_EQ(shell.links.back(), target) << action;
    }
    // The homepage link on the window must open the same target as the Homepage action.
    Click("homepageLink");
    EXPECT_EQ(shell.links.back(), "https://www.brevimo.example.org/");
    EXPECT_EQ(w.findChild<QWidget*>("homepageLink")->toolTip(), "Visit Brevimo Homepage");

    // When the desktop cannot open the address, a message box names it and says why.
    shell.openResult = 31;
    w.findChild<QAction*>("actHomepage")->trigger();
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text,
              "Unable to open:\nhttps://www.brevimo.example.org/\n\n"
              "No web browser or mail program was found.");
    EXPECT_EQ(shell.messages[0].icon, MessageIcon::kExclamation);
}

// Play says which file it could not play and why, instead of failing silently.
TEST_F(MainWindow, PlayThatFailsSaysSo) {
    // Add Files takes its path from shell.fileChoices. Row 0 is then selected, so Play has a
    // source.
    const std::string song = File("song.mp3", Facts(10));
    shell.fileChoices.push_back({song});
    Click("addFilesButton");
    window->View()->SelectRow(0, true);
    // Result 42 expects no message, while results 31 and 2 each give their own reason after the
    // file's path.
    const std::pair<int, std::string> cases[] = {
        {42, ""},
        {31, "Unable to play:\n" + song + "\n\nNo program to play this kind of file was found."},
        {2, "Unable to play:\n" + song + "\n\nThe specified file was not found."},
    };
    for (const auto& [result, text] : cases) {
        shell.messages.clear();
        shell.openFileResult = result;
        // shell.files records each path passed to the shell. It must be the selected song even
        // when opening fails.
        window->OnPlaySource();
        EXPECT_EQ(shell.files.back(), song);
        EXPECT_EQ(shell.messages.empty() ? "" : shell.messages[0].text, text) << result;
    }
}

TEST_F(MainWindow, AboutBoxLinksSayWhyTheyFailed) {
    struct Case {
        int result;
        const char* message;  // null: opened, nothing to say
    };
    // Result 4 has no text of its own, so the message names the number instead. The text for 26
    // ends with a space, exactly as given.
    const Case cases[] = {
        {26, "Unable to open hyperlink:\n\nA sharing violation occurred. "},
        {4, "Unable to open hyperlink:\n\nUnknown Error (4) occurred."},
        {31,
         "Unable to open hyperlink:\n\nThere is no application associated\nwith the given "
         "filename extension."},
        {42, nullptr},
    };
    std::string version;
    for (const Case& c : cases) {
        shell.openResult = c.result;
        shell.messages.clear();
        // This runs while the About box is modal. It reads the version label, clicks the homepage
        // link, then presses OK so that the modal run ends and trigger() returns.
        shell.onModal = [&](QDialog& about) {
            EXPECT_EQ(about.windowTitle(), "About");
            version = about.findChild<QLabel*>("aboutVersion")->text().toStdString();
            auto* link = about.findChild<CLinkLabel*>("aboutHomepageLink");
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->text(), "Visit Brevimo Homepage");
            EXPECT_EQ(link->toolTip(), "https://www.brevimo.example.org/");
            QTest::mouseClick(link, Qt::LeftButton);
            QTest::mouseClick(about.findChild<QPushButton*>("aboutOk"), Qt::LeftButton);
        };
        // Each trigger is one modal run, so the four cases give the modalRuns count of 4 checked
        // after the loop.
        Window().findChild<QAction*>("actAbout")->trigger();
        EXPECT_EQ(shell.links.back(), "https://www.brevimo.example.org/");
        // A null message means the open succeeded, so no message box may follow.
        if (!c.message) {
            EXPECT_TRUE(shell.messages.empty());
            continue;
        }
        ASSERT_EQ(shell.messages.size(), 1u) << c.result;
        EXPECT_EQ(shell.messages[0].text, c.message);
        EXPECT_EQ(shell.messages[0].icon, MessageIcon::kExclamation);
        EXPECT_EQ(shell.messages[0].caption, ApplicationTitle()) << "the framework's own caption";
    }
    // Only the version text from the last run is checked.
    EXPECT_EQ(version, "Brevimo v3.0 build 617");
    EXPECT_EQ(shell.modalRuns, 4);

    // The other links and buttons of the box.
    shell.openResult = 42;
    shell.links.clear();
    shell.onModal = [](QDialog& about) {
        // The two links are clicked first, then the two buttons; the expected order of shell.links
        // below follows this click order.
        for (const char* name : {"aboutSupportLink", "aboutEncoderLink"})
            QTest::mouseClick(about.findChild<QWidget*>(name), Qt::LeftButton);
        for (const char* name : {"aboutCheckUpdates", "aboutTellAFriend"})
            QTest::mouseClick(about.findChild<QWidget*>(name), Qt::LeftButton);
    };
    // OnAbout shows the same box as the actAbout action.
    window->OnAbout();
    EXPECT_EQ(shell.links,
              (std::vector<std::string>{
                  "mailto:support@brevimo.example.org", "https://lame.sourceforge.io/",
                  "https://www.brevimo.example.org/checkforupdates/?ver=3.0&build=617",
                  "mailto:?subject=Brevimo - very COOL application!!!&body=Download from "
                  "https://www.brevimo.example.org/"}));
}

TEST_F(MainWindow, FirstStartOpensTheHelpOnce) {
    // Without help/index.html under the program folder no viewer opens at all, as
    // MissingHelpFileIsNotReported checks.
    std::filesystem::create_directories(program / "help");
    WriteFile(program / "help/index.html", "<html><body><h1>Test help</h1></body></html>");
    // With the FirstRun key absent, the window treats this start as the first and opens help
    // maximized, then stores FirstRun as 0.
    store.ints.erase("Options/FirstRun");

    auto* help = Window().findChild<CHelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), "Brevimo Help");
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isMaximized());
    EXPECT_EQ(store.ints["Options/FirstRun"], 0);

    // Help Topics brings the open viewer back instead of opening a second one.
    help->showMinimized();
    // F1 runs Help Topics. The count of viewers stays at one, and the minimized viewer is
    // restored.
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(window->findChildren<CHelpWindow*>().size(), 1);
    EXPECT_FALSE(help->isMinimized());

    // The next start keeps quiet; Help Topics opens the viewer normally.
    window.reset();
    // The rebuilt window reads FirstRun 0 and opens no viewer. A viewer opened later through Help
    // Topics is not maximized.
    Window();
    EXPECT_EQ(window->findChild<CHelpWindow*>(), nullptr);
    window->findChild<QAction*>("actHelpTopics")->trigger();
    help = window->findChild<CHelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->isMaximized());
}

// Even with FirstRun 1 and no help file, no viewer opens and no message appears. FirstRun still
// becomes 0, so help is not tried again on later starts.
TEST_F(MainWindow, MissingHelpFileIsNotReported) {
    store.ints["Options/FirstRun"] = 1;
    Window();
    EXPECT_EQ(window->findChild<CHelpWindow*>(), nullptr);
    EXPECT_EQ(store.ints["Options/FirstRun"], 0);
    EXPECT_TRUE(shell.messages.empty());
}

// A press at (300, 20) followed by a move to (340, 50) must shift the window by the same 40 x 30,
// because dragging the client area moves the whole window.
TEST_F(MainWindow, DraggedByItsClientArea) {
    CMainWindow& w = Window();
    const QPoint start = w.pos();
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(300, 20));
    QTest::mouseMove(&w, QPoint(340, 50));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(340, 50));
    EXPECT_EQ(w.pos(), start + QPoint(40, 30));
}

}  // namespace
}  // namespace brevimo::test
