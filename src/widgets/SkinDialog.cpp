// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/SkinDialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "widgets/Skin.h"

namespace brevimo {

// Parented to the window, so it is deleted with it. Presses that a child leaves unaccepted are
// passed up to the window and reach this filter, which is why CLinkLabel accepts its presses.
CWindowDragger::CWindowDragger(QWidget* window) : QObject(window), m_window(window) {
    window->installEventFilter(this);
}

bool CWindowDragger::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            // The window manager moves it when it can, which also lets it snap and cross
            // screens; otherwise (no window manager, offscreen) we follow the pointer ourselves.
            QWindow* handle = m_window->windowHandle();
            // When the window manager takes over the move, the press is consumed and no drag of
            // our own starts.
            if (handle && handle->startSystemMove()) return true;
            m_dragging = true;
            // The pointer's offset from the frame's corner is kept so the window does not jump: a
            // press at (500, 300) with the frame at (400, 250) keeps (100, 50).
            m_grabOffset = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Moves the window only during our own drag and while the left button is still held.
            if (!m_dragging || !(mouse->buttons() & Qt::LeftButton)) return false;
            m_window->move(mouse->globalPosition().toPoint() - m_grabOffset);
            return true;
        }
        case QEvent::MouseButtonRelease:
            // Consumes only the release that ends our own drag.
            if (!m_dragging) return false;
            m_dragging = false;
            return true;
        default:
            return false;
    }
}

// Frameless, so the dialog paints its own caption band and frame, and CWindowDragger lets it be
// moved by dragging its body.
CSkinDialog::CSkinDialog(QWidget* owner, const QString& title, const QString& subtitle)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_title(title), m_subtitle(subtitle) {
    new CWindowDragger(this);
    setFont(skin::DialogFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, skin::kText);
    setPalette(palette);
}

void CSkinDialog::CentreOnOwner() {
    // A dialog laid out by a layout has its size only once shown; centre what it will be.
    if (layout() && !testAttribute(Qt::WA_Resized)) adjustSize();
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area = owner ? owner->frameGeometry() : QRect();
    // With no owner, or a hidden one, the dialog centres on the primary screen's free area; with
    // no screen at all, it stays where it is.
    if (!owner || !owner->isVisible()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        area = screen->availableGeometry();
    }
    QRect frame = frameGeometry();
    // The frame rect is centred and its top-left corner used, since move() places the frame.
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void CSkinDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // With a title, the full background with the caption band is drawn; without one, a plain
    // gradient with a 3-pixel accent strip at the top and a hairline frame.
    if (!m_title.isEmpty()) {
        skin::PaintWindowBackground(p, rect(), m_title, m_subtitle);
        return;
    }
    QLinearGradient body(0, 0, 0, height());
    body.setColorAt(0, skin::kBackgroundTop);
    body.setColorAt(1, skin::kBackgroundBottom);
    p.fillRect(rect(), body);
    p.fillRect(QRect(0, 0, width(), 3), skin::kAccent);
    p.setPen(QColor(0x05, 0x10, 0x16));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CSkinDialog::keyPressEvent(QKeyEvent* event) {
    // While m_enterEscapeEnd is set, QDialog handles keys as usual, where Escape rejects.
    // Otherwise Enter, Return and Escape are swallowed here, so none of them ends the dialog.
    if (m_enterEscapeEnd) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace brevimo
