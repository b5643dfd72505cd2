// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Base of the program's frameless windows: painted skin, dragged by any spot that is not a
// control, centred on its owner, and deaf to Enter and Escape, which would otherwise end it.
#pragma once

#include <QDialog>
#include <QPoint>

namespace brevimo {

// Moves a frameless window when its client area is dragged with the left button.
class CWindowDragger : public QObject {
    Q_OBJECT
public:
    explicit CWindowDragger(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    bool m_dragging = false;
    QPoint m_grabOffset;
};

class CSkinDialog : public QDialog {
    Q_OBJECT
public:
    // A title draws a caption band with the program's mark; an empty one draws a plain panel.
    CSkinDialog(QWidget* owner, const QString& title = {}, const QString& subtitle = {});

    void CentreOnOwner();

protected:
    // Ordinary dialogs end on Enter and Escape; progress windows and the main window do not.
    void SetEnterEscapeEnd(bool end) { m_enterEscapeEnd = end; }

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_title, m_subtitle;
    bool m_enterEscapeEnd = false;
};

}  // namespace brevimo
