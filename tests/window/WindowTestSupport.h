// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Doubles for the window tests: a shell that answers dialogs from a script and records what
// the window asked of the desktop, and a source that reads its stream facts from the file.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/WindowShell.h"
#include "sources/AudioSource.h"
#include "sources/SourceFactory.h"
#include "support/TestSupport.h"

namespace brevimo::test {

struct ShownMessage {
    std::string text;
    MessageIcon icon;
    std::string caption;
};

class ScriptedShell : public IWindowShell {
public:
    std::string documents;
    std::string program;
    std::deque<std::vector<std::string>> fileChoices;  // one per open-file dialog
    std::deque<std::string> folderChoices;             // one per folder browser
    int openResult = 42;                               // what the URL opener reports
    int openFileResult = 42;                           // what the file opener reports
    std::function<void(QDialog&)> onModal;             // plays the user of a modal dialog

    std::vector<ShownMessage> messages;
    std::vector<std::string> links, files, fileManager, browserTitles, browserStarts;
    std::vector<std::pair<std::string, std::string>> notifications;
    int modalRuns = 0;
    int fileDialogs = 0;

    std::string DocumentsFolder() override { return documents; }
    std::string ProgramFolder() override { return program; }
    void ShowInFileManager(const std::string& path) override { fileManager.push_back(path); }
    bool OpenUrl(const std::string& target) override { return OpenLink(target) > 32; }
    bool AskYesNo(const std::string& text) override {
        messages.push_back({text, MessageIcon::kQuestion, kProductName});
        return false;
    }
    void SetOwner(QWidget*) override {}
    void ShowMessage(const std::string& text, MessageIcon icon,
                     const std::string& caption) override {
        messages.push_back({text, icon, caption});
    }
    std::vector<std::string> ChooseFiles(const std::string&) override {
        ++fileDialogs;
        if (fileChoices.empty()) return {};
        auto next = fileChoices.front();
        fileChoices.pop_front();
        return next;
    }
    std::string ChooseFolder(const std::string& title, const std::string& start) override {
        browserTitles.push_back(title);
        browserStarts.push_back(start);
        if (folderChoices.empty()) return {};
        auto next = folderChoices.front();
        folderChoices.pop_front();
        return next;
    }
    int OpenLink(const std::string& target) override {
        links.push_back(target);
        return openResult;
    }
    int OpenFile(const std::string& path) override {
        files.push_back(path);
        return openFileResult;
    }
    int RunModal(QDialog& dialog) override;
    void Notify(const std::string& summary, const std::string& body) override {
        notifications.emplace_back(summary, body);
    }
};

// Opens files whose content is "facts <seconds> <kbps> <hz> <channels> <mode>" with those
// facts; refuses anything else. `onOpen` runs before each open, with the path, on the thread
// that opens the file (a worker of the window's adding).
inline std::function<void(const std::string&)> onFactSourceOpen;

class FactSource : public CAudioSource {
public:
    void Close() override {}
    int Open(const std::string& path, int) override;
    int ReadChunk(PcmBlock&) override { return 0; }
};

SourceMakers FactMakers();
std::string Facts(int seconds, int kbps = 128, int hz = 44100, int channels = 2, int mode = 4);

// A main window over the scripted shell, an in-memory store (first start already behind it) and
// the fact source; files are made in a scratch folder.
class WindowFixture : public ::testing::Test {
protected:
    WindowFixture();
    ~WindowFixture() override;

    CMainWindow& Window();  // made and shown on first use
    void Activate();        // shortcuts reach the active window only
    // Clicks the button; files it starts adding are in the list when it returns.
    void Click(const char* objectName);
    // Until the window has added the files it is adding (at most ten seconds).
    void WaitForAdding();
    // Serves the window's events until `done` holds; false when it did not within the time.
    // (QTRY_ macros report to QTest, not to the test that runs them.)
    static bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000);
    std::string File(const std::string& name, const std::string& content);
    std::vector<std::string> Column(int column) const;
    void Drop(const std::vector<std::string>& paths);
    void ClickHeader(int column);

    TempDir dir, docs, program;
    MemorySettingsStore store;
    ScriptedShell shell;
    SourceMakers makers = FactMakers();
    // A build configured with every address, whatever this one was built with.
    web::WebAddresses addresses = web::MakeAddresses(
        "https://www.brevimo.example.org/", "https://www.brevimo.example.org/checkforupdates/",
        "support@brevimo.example.org");
    std::unique_ptr<CMainWindow> window;
};

}  // namespace brevimo::test
