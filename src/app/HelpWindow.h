// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer: our HTML help in a window of its own, captioned "Brevimo Help".
#pragma once

#include <QWidget>

class QTextBrowser;

namespace brevimo {

inline constexpr const char* kHelpCaption = "Brevimo Help";
// The help's start page, below the program folder.
inline constexpr const char* kHelpIndex = "help/index.html";

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    CHelpWindow(const QString& indexFile, QWidget* owner);
    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

}  // namespace brevimo
