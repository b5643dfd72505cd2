// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Custom-drawn controls of the skin: command buttons, the small buttons that stand in for the
// caption's, and the link button at the foot of the main window.
#pragma once

#include <QAbstractButton>
#include <QPushButton>

namespace brevimo {

// A rounded, gradient command button. Never a dialog's default button, so Enter on the window
// does nothing; Enter or Space on the focused button presses it.
class CSkinButton : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { kCommand, kAccent };
    CSkinButton(const QString& text, QWidget* parent, Kind kind = Kind::kCommand);
    // Room for the caption as drawn: bold.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Kind m_kind;
};

// Help, Minimize and Close, drawn as glyphs in the caption band.
class CCaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Glyph { kHelp, kMinimize, kClose };
    CCaptionButton(Glyph glyph, QWidget* parent);
    QSize sizeHint() const override { return {24, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Glyph m_glyph;
};

// Underlined link text that lights up under the pointer.
class CLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    CLinkButton(const QString& text, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Enter and Return press a focused button of ours, as Space does.
bool PressOnEnter(QAbstractButton& button, QKeyEvent* event);

}  // namespace brevimo
