// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptPage.h"

#include <QVBoxLayout>

namespace brevimo {

// The name becomes the object name; the layout's 12-pixel margins and 10-pixel spacing hold for
// every page, since each page adds its sections to m_layout.
COptPage::COptPage(IWindowShell& shell, const char* name, const QString& caption, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_caption(caption) {
    setObjectName(name);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(10);
}

// m_visited is set before OnFirstShow so the hook runs once, and Visited() then tells the sheet to
// take this page's Values().
void COptPage::Activate() {
    if (m_visited) return;
    m_visited = true;
    OnFirstShow();
}

}  // namespace brevimo
