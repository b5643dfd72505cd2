// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers the window's commands share: draining the event queue during long work, the wait
// cursor, the program's title, and opening links with a worded failure.
#pragma once

#include <string>

namespace brevimo {

class IWindowShell;

// Handles every pending event without waiting for more, so that windows repaint and the Cancel
// buttons work while a loop runs on the one thread.
void DrainMessageQueue();

// The wait cursor for the life of the object.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// The program file's name without its extension: the caption of the framework's own messages.
std::string ApplicationTitle();

// The reason a link could not be opened, by the opener's result code.
std::string HyperlinkFailureReason(int code);

// What could not be opened, for the message box that says so.
enum class OpenKind { kPlay, kFolder, kLink };
std::string OpenFailureText(OpenKind kind, const std::string& target, int code);

// Opens `target` with the URL opener; on failure says why ("Unable to open hyperlink: ...").
void OpenHyperlink(IWindowShell& shell, const std::string& target);

}  // namespace brevimo
