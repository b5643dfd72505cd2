// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Handing things to the desktop: web addresses, files and folders, and the file manager.
// Results follow the convention of the window's link handling: a value above 32 means the
// desktop took the request; anything else is the reason it failed.
#pragma once

#include <string>

namespace brevimo {

inline constexpr int kOpenDone = 42;
inline constexpr int kOpenFileNotFound = 2;
inline constexpr int kOpenNoAssociation = 31;

// A file or folder in its default application: the desktop's handler, then xdg-open.
int OpenWithDesktop(const std::string& target);

// A web address or mail link: the desktop's handler, then each command of $BROWSER (colon
// separated, "%s" standing for the address or the address appended), then xdg-open.
int OpenUrlWithFallback(const std::string& target);

// Shows the file selected in the desktop's file manager (freedesktop FileManager1.ShowItems over
// the session bus); when no file manager answers, opens the file's folder instead. Returns
// kOpenDone, or why the folder could not be opened either.
int ShowInFileManager(const std::string& path);

// A desktop notification (freedesktop Notifications over the session bus), sent without waiting
// for an answer; false, and nothing else happens, where there is no session bus.
bool SendDesktopNotification(const std::string& appName, const std::string& summary,
                             const std::string& body);

}  // namespace brevimo
