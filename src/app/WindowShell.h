// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the window asks of the desktop: the engine's shell, plus the dialogs and launchers its
// commands need. CDesktopShell answers with real dialogs; tests answer from a script, so no test
// ever waits in a dialog's own event loop.
#pragma once

#include <string>
#include <vector>

#include "convert/Shell.h"

class QDialog;
class QWidget;

namespace brevimo {

inline constexpr const char* kProductName = "Brevimo";

// The words of the engine's questions; %s is the folder or file the question names.
inline constexpr const char* kSoundFontQuestion =
    "Dear user, to decode MIDI file, file \"ct4mgm.sf2\" is required.\nUnfortunately, the file "
    "isn't available on your computer.\n\nDo you want to download the file from our website for "
    "free now?\n\nOnce download completes, please copy the file to folder:\n\"%s\"\nAnd then "
    "convert your MIDI file again. Thank you.";
inline constexpr const char* kWmaRuntimeQuestion =
    "Dear user, WMA file requires Windows Media Format 9 Series Runtime.\nUnfortunately, the "
    "component isn't available on your computer.\n\nDo you want to download and install it now?";
// The same when the build has no download address: %s is the installed README.
inline constexpr const char* kWmaReadmeQuestion =
    "Dear user, WMA file requires Windows Media Format 9 Series Runtime.\nUnfortunately, the "
    "component isn't available on your computer.\n\nDo you want to read how to get it now?\n"
    "(\"WMA output\" in %s)";

// An engine's question as the window words it.
std::string QuestionText(Question question, const std::string& folder);

enum class MessageIcon { kInformation, kExclamation, kError, kQuestion };

class IWindowShell : public IShell {
public:
    // The window asks the engine's questions in its own words, in the yes/no dialog.
    bool Ask(Question question, const std::string& folder) final {
        return AskYesNo(QuestionText(question, folder));
    }
    // A modal question box with Yes and No.
    virtual bool AskYesNo(const std::string& text) = 0;
    // The window that owns the dialogs from now on.
    virtual void SetOwner(QWidget* owner) = 0;
    // A modal message box with an OK button.
    virtual void ShowMessage(const std::string& text, MessageIcon icon,
                             const std::string& caption = kProductName) = 0;
    // The open-file dialog: several existing files; none when cancelled.
    virtual std::vector<std::string> ChooseFiles(const std::string& filter) = 0;
    // The folder browser: the chosen folder with a trailing separator; empty when cancelled.
    virtual std::string ChooseFolder(const std::string& title, const std::string& start) = 0;
    // The URL opener with its fall-backs: above 32 when opened, else the reason code.
    virtual int OpenLink(const std::string& target) = 0;
    // Opens a file in its default application (Play).
    virtual int OpenFile(const std::string& path) = 0;
    // Runs one of our own dialogs modally.
    virtual int RunModal(QDialog& dialog) = 0;
    // A desktop notification; quietly nothing where the desktop has no notification service.
    virtual void Notify(const std::string& summary, const std::string& body) = 0;
};

}  // namespace brevimo
