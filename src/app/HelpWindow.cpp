// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HelpWindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "widgets/Skin.h"

namespace brevimo {

// Builds a separate help window: a text browser opened at the given local index file, with Back,
// Forward and Contents buttons above it. The buttons drive the browser's history, and each one's
// enabled state follows the browser's backwardAvailable or forwardAvailable signal. Escape closes
// the window, and closing deletes it.
CHelpWindow::CHelpWindow(const QString& indexFile, QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("helpWindow");
    setWindowTitle(kHelpCaption);
    setWindowIcon(skin::ProgramIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 560);

    auto* back = new QPushButton("Back", this);
    back->setObjectName("helpBack");
    auto* forward = new QPushButton("Forward", this);
    forward->setObjectName("helpForward");
    auto* home = new QPushButton("Contents", this);
    home->setObjectName("helpHome");
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName("helpBrowser");
    m_browser->setOpenExternalLinks(true);
    // External links open outside the window; the page set here is also the one Contents returns
    // to.
    m_browser->setSource(QUrl::fromLocalFile(indexFile));

    // The help is a document, not part of the skin: dark text on a light page.
    QPalette palette = m_browser->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, QColor(0x1c, 0x1c, 0x1c));
    m_browser->setPalette(palette);

    // History starts empty; the connections below enable each button once the browser has
    // somewhere to go.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(home, &QPushButton::clicked, m_browser, &QTextBrowser::home);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);

    // The shortcut belongs to the window, so Escape closes it while any of its children has focus,
    // the browser included.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName("helpEscape");
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(home);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
}

}  // namespace brevimo
