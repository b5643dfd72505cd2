// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What makes the window usable by everyone: every text legible against what it is drawn on in
// every state, disabled items that look disabled, and every command reachable from the keyboard.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "WindowTestSupport.h"
#include "app/AboutDlg.h"
#include "app/FileListView.h"
#include "app/HelpWindow.h"
#include "widgets/Skin.h"

namespace brevimo::test {
namespace {

using WindowAccess = WindowFixture;

struct Pair {
    std::string what;
    QColor text, ground;
};

// Text roles and the roles they are drawn on, for a palette of the skin.
void AddPalettePairs(std::vector<Pair>& pairs, const std::string& name, const QPalette& palette,
                     bool itemsOnWindow) {
    struct Roles {
        const char* name;
        QPalette::ColorRole text, ground;
    };
    std::vector<Roles> roles = {
        {"WindowText/Window", QPalette::WindowText, QPalette::Window},
        {"Text/Base", QPalette::Text, QPalette::Base},
        {"Text/AlternateBase", QPalette::Text, QPalette::AlternateBase},
        {"PlaceholderText/Base", QPalette::PlaceholderText, QPalette::Base},
        {"ButtonText/Button", QPalette::ButtonText, QPalette::Button},
        {"HighlightedText/Highlight", QPalette::HighlightedText, QPalette::Highlight},
        {"ToolTipText/ToolTipBase", QPalette::ToolTipText, QPalette::ToolTipBase},
        {"Link/Window", QPalette::Link, QPalette::Window},
    };
    // Menu and drop-down items are drawn with Text on Window.
    if (itemsOnWindow) roles.push_back({"Text/Window", QPalette::Text, QPalette::Window});
    const std::pair<const char*, QPalette::ColorGroup> groups[] = {
        {"active", QPalette::Active}, {"inactive", QPalette::Inactive},
        {"disabled", QPalette::Disabled}};
    for (const auto& [groupName, group] : groups)
        for (const Roles& r : roles)
            pairs.push_back({name + " " + groupName + " " + r.name, palette.color(group, r.text),
                             palette.color(group, r.ground)});
}

// Every text the skin draws, on every surface and in every state, reaches WCAG AA (4.5:1):
// the palettes the real widgets carry (window, list, menus, the open drop-down) and the colours
// the custom-drawn buttons, links and caption use.
TEST_F(WindowAccess, EveryTextIsLegibleInEveryState) {
    CMainWindow& w = Window();
    std::vector<Pair> pairs;
    AddPalettePairs(pairs, "window", w.palette(), false);
    AddPalettePairs(pairs, "list", w.View()->palette(), false);
    auto* menu = w.findChild<QMenu*>("listMenu");
    menu->popup(w.mapToGlobal(QPoint(200, 200)));
    AddPalettePairs(pairs, "menu", menu->palette(), true);
    menu->hide();
    auto* format = w.findChild<QComboBox*>("outputFormat");
    // The closed box has room for its longest item beside the arrow.
    for (int i = 0; i < format->count(); ++i)
        EXPECT_LE(format->fontMetrics().horizontalAdvance(format->itemText(i)) + 24,
                  format->width())
            << format->itemText(i).toStdString();
    format->showPopup();
    ASSERT_TRUE(format->view()->isVisible());
    AddPalettePairs(pairs, "drop-down", format->view()->palette(), false);
    {
        // What the open list really draws: an item that is not current, its text against the
        // ground it stands on.
        QAbstractItemView* view = format->view();
        const int row = format->currentIndex() == 0 ? 1 : 0;
        const QRect item = view->visualRect(view->model()->index(row, 0));
        const QImage image = view->viewport()->grab(item).toImage();
        QColor darkest = Qt::white, lightest = Qt::black;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.lightness() < darkest.lightness()) darkest = c;
                if (c.lightness() > lightest.lightness()) lightest = c;
            }
        pairs.push_back({"drop-down item as drawn", darkest, lightest});
    }
    format->hidePopup();

    using skin::ButtonState;
    const std::pair<const char*, ButtonState> states[] = {{"normal", ButtonState::kNormal},
                                                          {"hover", ButtonState::kHover},
                                                          {"down", ButtonState::kDown},
                                                          {"disabled", ButtonState::kDisabled}};
    for (const auto& [stateName, state] : states) {
        for (bool accent : {false, true}) {
            const auto c = skin::CommandButtonColours(accent, state);
            const std::string name = std::string(accent ? "accent " : "command ") + stateName;
            pairs.push_back({name + " top", c.text, c.top});
            pairs.push_back({name + " bottom", c.text, c.bottom});
        }
        for (bool close : {false, true}) {
            const auto c = skin::CaptionButtonColours(close, state);
            pairs.push_back({std::string(close ? "close " : "caption ") + stateName, c.text,
                             c.top});
        }
    }
    for (const auto& [name, ground] :
         {std::pair<const char*, QColor>{"top", skin::kBackgroundTop},
          {"bottom", skin::kBackgroundBottom},
          {"band", skin::kBand}}) {
        pairs.push_back({std::string("title on ") + name, skin::kText, ground});
        pairs.push_back({std::string("dim text on ") + name, skin::kTextDim, ground});
        pairs.push_back({std::string("link on ") + name, skin::kLink, ground});
        pairs.push_back({std::string("hovered link on ") + name, skin::kAccent, ground});
    }
    pairs.push_back({"failed row", skin::kFailureInk, skin::kPaper});
    pairs.push_back({"failed row, alternate", skin::kFailureInk, skin::kPaperAlt});

    for (const Pair& p : pairs)
        EXPECT_GE(skin::ContrastRatio(p.text, p.ground), 4.5)
            << p.what << ": " << p.text.name().toStdString() << " on "
            << p.ground.name().toStdString();

    // The measure itself: black on white is 21, a colour on itself 1.
    EXPECT_NEAR(skin::ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(skin::ContrastRatio(skin::kAccent, skin::kAccent), 1.0, 1e-9);
}

// The darkest pixel of a menu item's row: the core of its text.
QColor DarkestIn(const QImage& image, const QRect& rect) {
    QColor darkest = Qt::white;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() < darkest.lightness()) darkest = c;
        }
    return darkest;
}

// With nothing selected the list's menu disables Play, Browse and the rest; they are drawn in
// the disabled colour, plainly lighter than the enabled items, and still legible.
TEST_F(WindowAccess, DisabledMenuItemsAreDrawnInTheDisabledColour) {
    CMainWindow& w = Window();
    auto* menu = w.findChild<QMenu*>("listMenu");
    menu->popup(w.mapToGlobal(QPoint(200, 200)));
    ASSERT_TRUE(menu->isVisible());
    auto* play = w.findChild<QAction*>("actPlaySource");
    auto* addFiles = w.findChild<QAction*>("actAddFiles");
    ASSERT_FALSE(play->isEnabled());
    ASSERT_TRUE(addFiles->isEnabled());

    const QImage image = menu->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    auto rowOf = [&](QAction* action) {
        const QRect r = menu->actionGeometry(action);
        return QRect((r.topLeft() * ratio), r.size() * ratio);
    };
    const QColor ground = menu->palette().color(QPalette::Window);
    const QColor enabled = DarkestIn(image, rowOf(addFiles));
    const QColor disabled = DarkestIn(image, rowOf(play));
    const QColor disabledInk = menu->palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_LT(std::abs(disabled.lightness() - disabledInk.lightness()), 12)
        << disabled.name().toStdString() << " vs " << disabledInk.name().toStdString();
    EXPECT_GT(disabled.lightness() - enabled.lightness(), 40) << "disabled looks disabled";
    EXPECT_GE(skin::ContrastRatio(disabled, ground), 4.5);
    menu->hide();
}

// Tab walks the window in the order it is laid out, the caption buttons included; hidden
// controls are passed by.
TEST_F(WindowAccess, TabFollowsTheLayout) {
    CMainWindow& w = Window();
    w.findChild<QWidget*>("addFilesButton")->setFocus();
    std::vector<std::string> visited;
    for (int i = 0; i < 12; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        visited.push_back(focus->objectName().toStdString());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{
                           "addFilesButton", "addFolderButton", "removeAllButton",
                           "convertButton", "outputFormat", "optionsButton", "fileList",
                           "homepageLink", "helpCaptionButton", "minimizeCaptionButton",
                           "closeCaptionButton", "addFilesButton"}));
    for (const char* name : {"addFilesButton", "helpCaptionButton", "homepageLink"})
        EXPECT_NE(w.findChild<QWidget*>(name)->focusPolicy() & Qt::TabFocus, 0) << name;
}

// Enter and Space press the focused button; Enter and Escape elsewhere do nothing.
TEST_F(WindowAccess, EnterAndSpacePressTheFocusedButton) {
    CMainWindow& w = Window();
    struct Case {
        const char* focus;
        Qt::Key key;
        int fileDialogs;
        size_t messages;
        bool helpMenu;
    };
    const Case cases[] = {
        {"addFilesButton", Qt::Key_Return, 1, 0, false},
        {"addFilesButton", Qt::Key_Enter, 1, 0, false},
        {"removeAllButton", Qt::Key_Space, 0, 1, false},  // "There aren't files in list."
        {"helpCaptionButton", Qt::Key_Return, 0, 0, true},
        {"homepageLink", Qt::Key_Enter, 0, 0, false},
        {"fileList", Qt::Key_Return, 0, 0, false},
        {"fileList", Qt::Key_Escape, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + " " + std::to_string(c.key));
        shell.fileDialogs = 0;
        shell.messages.clear();
        shell.links.clear();
        w.findChild<QWidget*>(c.focus)->setFocus();
        ASSERT_EQ(QApplication::focusWidget()->objectName(), c.focus);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(shell.fileDialogs, c.fileDialogs);
        EXPECT_EQ(shell.messages.size(), c.messages);
        auto* help = w.findChild<QMenu*>("helpMenu");
        EXPECT_EQ(help->isVisible(), c.helpMenu);
        help->hide();
        EXPECT_EQ(shell.links.size(), std::string(c.focus) == "homepageLink" ? 1u : 0u);
        EXPECT_TRUE(w.isVisible());
    }
}

// F1 opens the help and Escape closes it again; Ctrl+F1 opens the About box.
TEST_F(WindowAccess, ShortcutsForHelpAndAbout) {
    std::filesystem::create_directories(program / "help");
    WriteFile(program / "help/index.html", "<html><body><h1>Test help</h1></body></html>");
    CMainWindow& w = Window();
    ASSERT_EQ(w.findChild<CHelpWindow*>(), nullptr);

    QTest::keyClick(&w, Qt::Key_F1);
    QPointer<CHelpWindow> help = w.findChild<CHelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    help->activateWindow();
    QTest::keyClick(help.data(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!help || !help->isVisible(), 2000);

    std::string modal;
    shell.onModal = [&](QDialog& dialog) {
        modal = dialog.metaObject()->className();
        dialog.reject();
    };
    Activate();
    QTest::keyClick(&w, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(modal, "brevimo::CAboutDlg");
    EXPECT_EQ(shell.modalRuns, 1);
}

}  // namespace
}  // namespace brevimo::test
