// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "widgets/Skin.h"

namespace brevimo {

// The underline and the link colour are laid over the label's own font and palette, so the font
// size and every other palette role it already had are kept.
CLinkLabel::CLinkLabel(const QString& text, const QString& target, QWidget* parent)
    : QLabel(text, parent), m_target(target) {
    QFont font = this->font();
    font.setUnderline(true);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, skin::kLink);
    setPalette(palette);
    setCursor(Qt::PointingHandCursor);
    setToolTip(target);
    // Tab focus is what lets keyPressEvent see Space, so the link can be followed from the
    // keyboard.
    setFocusPolicy(Qt::TabFocus);
}

void CLinkLabel::mousePressEvent(QMouseEvent* event) {
    // Taken here, so that a click on the link does not start dragging the window.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only when the left button went down on this label and comes up inside it, so
    // moving off the link before releasing cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click) emit activated(m_target);
}

void CLinkLabel::keyPressEvent(QKeyEvent* event) {
    // Only Space activates; every other key goes on to QLabel.
    if (event->key() == Qt::Key_Space) {
        emit activated(m_target);
        return;
    }
    QLabel::keyPressEvent(event);
}

}  // namespace brevimo
