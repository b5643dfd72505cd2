// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShellUtils.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <array>
#include <utility>

#include "app/WindowShell.h"

namespace brevimo {

// The WMA runtime question is the only one with more than one wording; every other question keeps
// kSoundFontQuestion and has the folder put into it.
std::string QuestionText(Question question, const std::string& folder) {
    std::string text = kSoundFontQuestion;
    if (question == Question::kFetchWmaRuntime) {
        // A web address is where the runtime is had; a file tells how to get it.
        const bool web = folder.empty() || folder.rfind("http", 0) == 0;
        if (web) return kWmaRuntimeQuestion;
        text = kWmaReadmeQuestion;
    }
    // The first "%s" of the chosen text, two characters long, is replaced by the folder.
    text.replace(text.find("%s"), 2, folder);
    return text;
}

void DrainMessageQueue() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Qt keeps override cursors on a stack, so nested waits each push one, and the wait cursor stays
// until the outermost object is destroyed.
CWaitCursor::CWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor() {
    QApplication::restoreOverrideCursor();
}

// completeBaseName drops only the last suffix: a program file "brevimo.app.bin" gives
// "brevimo.app".
std::string ApplicationTitle() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

namespace {
constexpr int kNoAssociationCode = 31;
}  // namespace

std::string HyperlinkFailureReason(int code) {
    // Built once as a function-local static and searched in order. A code not in it, such as 7,
    // gives "Unknown Error (7) occurred.".
    static const std::array<std::pair<int, const char*>, 13> kReasons = {{
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied\naccess to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred. "},
        {27, "The filename association is\nincomplete or invalid."},
        {28, "The DDE transaction could not\nbe completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30,
         "The DDE transaction could not\nbe completed because other DDE transactions\nwere being "
         "processed."},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
    }};
    for (const auto& [reasonCode, text] : kReasons)
        if (reasonCode == code) return text;
    return "Unknown Error (" + std::to_string(code) + ") occurred.";
}

std::string OpenFailureText(OpenKind kind, const std::string& target, int code) {
    std::string reason;
    // Code 31 gets a wording that fits what was being opened, in place of the table's general one;
    // every other code is looked up in the table.
    if (code == kNoAssociationCode) {
        switch (kind) {
            case OpenKind::kPlay:
                reason = "No program to play this kind of file was found.";
                break;
            case OpenKind::kFolder:
                reason = "No file manager or folder viewer was found.";
                break;
            case OpenKind::kLink:
                reason = "No web browser or mail program was found.";
                break;
        }
    } else {
        reason = HyperlinkFailureReason(code);
    }
    const char* what = kind == OpenKind::kPlay     ? "Unable to play:"
                       : kind == OpenKind::kFolder ? "Unable to show in a file manager:"
                                                   : "Unable to open:";
    // For kPlay on "song.mp3" with code 2, the text is "Unable to play:", the name, a blank line,
    // then "The specified file was not found.".
    return std::string(what) + "\n" + target + "\n\n" + reason;
}

void OpenHyperlink(IWindowShell& shell, const std::string& target) {
    int result;
    {
        // The inner block ends the wait cursor before any message box appears, so the box shows
        // the normal cursor.
        CWaitCursor wait;
        result = shell.OpenLink(target);
    }
    // Only results above 32 are taken as success; any result of 32 or less is looked up and shown.
    if (result > 32) return;
    shell.ShowMessage("Unable to open hyperlink:\n\n" + HyperlinkFailureReason(result),
                      MessageIcon::kExclamation, ApplicationTitle());
}

}  // namespace brevimo
