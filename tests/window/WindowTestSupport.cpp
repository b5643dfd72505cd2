// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowTestSupport.h"

#include <QCoreApplication>
#include <sstream>

#include "support/TestSupport.h"

namespace brevimo::test {

// Counts the run and shows the dialog without blocking, then processes events once so it is laid
// out before onModal plays the user. It hides the dialog again and returns whatever result the
// dialog then holds, for example Rejected when onModal called reject().
int ScriptedShell::RunModal(QDialog& dialog) {
    ++modalRuns;
    dialog.show();
    QCoreApplication::processEvents();
    if (onModal) onModal(dialog);
    dialog.hide();
    return dialog.result();
}

// The hook runs before the file is read, even for files that are then refused.
int FactSource::Open(const std::string& path, int) {
    if (onFactSourceOpen) onFactSourceOpen(path);
    std::istringstream in(ReadFile(path));
    std::string word;
    int seconds = 0;
    // Content whose first word is not "facts" is refused before any field is touched.
    if (!(in >> word) || word != "facts") return 0;
    in >> seconds >> m_bitrateKbps >> m_sampleRate >> m_channels >> m_channelMode;
    m_durationSeconds = seconds;
    // A missing or non-numeric field fails the stream, so "facts 90 128" is refused while "facts
    // 90 128 44100 2 4" opens as 90 seconds, 128 kbps, 44100 Hz, two channels, mode 4.
    return in ? 1 : 0;
}

// Each of the three makers gives a FactSource, so whichever one the window picks, it reads the
// facts.
SourceMakers FactMakers() {
    SourceMakers makers;
    makers.bass = [] { return std::make_unique<FactSource>(); };
    makers.ffmpegProbe = [] { return std::make_unique<FactSource>(); };
    makers.ffmpeg = [] { return std::make_unique<FactSource>(); };
    return makers;
}

// Facts(90) gives "facts 90 128 44100 2 4", the form FactSource::Open parses.
std::string Facts(int seconds, int kbps, int hz, int channels, int mode) {
    std::ostringstream out;
    out << "facts " << seconds << " " << kbps << " " << hz << " " << channels << " " << mode;
    return out.str();
}

}  // namespace brevimo::test

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "app/FileListView.h"

namespace brevimo::test {

// This runs before Window() makes the window, so the window reads these settings when it starts.
WindowFixture::WindowFixture() {
    store.ints["Options/FirstRun"] = 0;
    // One file after another unless a test asks for more: the doubles' routines look into the
    // window, which only the window's own thread may do.
    store.ints["Options/SimultaneousConversions"] = 1;
    shell.documents = docs.path();
    shell.program = program.path() + "/";
}

// onFactSourceOpen is a global that outlives the fixture; clearing it keeps a hook that captured
// this test from running in the next one.
WindowFixture::~WindowFixture() {
    onFactSourceOpen = nullptr;
    window.reset();
}

// The window is made lazily, so a test can change addresses, store or shell first, as the
// unconfigured-addresses test does with addresses = kNone.
CMainWindow& WindowFixture::Window() {
    if (!window) {
        window = std::make_unique<CMainWindow>(shell, store, makers, addresses);
        window->show();
        Activate();
    }
    return *window;
}

void WindowFixture::Activate() {
    // The offscreen platform activates through queued events and qWaitForWindowActive does not
    // wait for them there, so wait for the activation itself.
    window->activateWindow();
    // Polls at most 100 times, 10 ms apart, which is about one second.
    for (int i = 0; i < 100 && QApplication::activeWindow() != window.get(); ++i) QTest::qWait(10);
    EXPECT_EQ(QApplication::activeWindow(), window.get());
}

void WindowFixture::Click(const char* objectName) {
    auto* button = Window().findChild<QAbstractButton*>(objectName);
    ASSERT_NE(button, nullptr) << objectName;
    QTest::mouseClick(button, Qt::LeftButton);
    WaitForAdding();
}

void WindowFixture::WaitForAdding() {
    if (!window) return;
    EXPECT_TRUE(WaitUntil([this] { return !window->IsAdding(); }, 10000))
        << "the adding did not end";
}

bool WindowFixture::WaitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    // qWait serves events while it waits, so the window's queued work can finish and make done()
    // true.
    while (!done()) {
        if (waited.elapsed() > milliseconds) return false;
        QTest::qWait(5);
    }
    return true;
}

std::string WindowFixture::File(const std::string& name, const std::string& content) {
    std::string path = dir / name;
    // Parent folders are made first, so a name such as "sub/a.mp3" works.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, content);
    return path;
}

std::vector<std::string> WindowFixture::Column(int column) const {
    std::vector<std::string> texts;
    CFileListView* view = window->View();
    for (int row = 0; row < view->RowCount(); ++row)
        texts.push_back(view->CellText(row, column).toStdString());
    return texts;
}

void WindowFixture::Drop(const std::vector<std::string>& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    mime.setUrls(urls);
    const QPoint at(300, 200);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window(), &enter);
    // Without an accepted enter the window would not take the drop, so the test stops here.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window(), &drop);
    QCoreApplication::processEvents();  // the drop is handled once the drag has finished
    WaitForAdding();
}

void WindowFixture::ClickHeader(int column) {
    QHeaderView* header = Window().View()->header();
    // The click lands 8 px into the section, halfway down, which is inside the section and clear
    // of its left edge.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 8, header->height() / 2));
}

}  // namespace brevimo::test
