// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/SkinButtons.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionButton>

#include "widgets/Skin.h"

namespace brevimo {

namespace {

// The order sets the precedence: disabled over pressed over hover, so a pressed button under the
// pointer shows kDown.
skin::ButtonState StateOf(const QAbstractButton& b) {
    if (!b.isEnabled()) return skin::ButtonState::kDisabled;
    if (b.isDown()) return skin::ButtonState::kDown;
    if (b.underMouse()) return skin::ButtonState::kHover;
    return skin::ButtonState::kNormal;
}

}  // namespace

bool PressOnEnter(QAbstractButton& button, QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    // Any modifier other than the keypad's refuses the key, so Shift+Enter goes to the button's
    // normal handler while keypad Enter still presses it.
    if (event->modifiers() & ~Qt::KeypadModifier) return false;
    event->accept();
    // The accepted event goes no further up to the window; click() emits clicked just as a mouse
    // click would.
    button.click();
    return true;
}

CSkinButton::CSkinButton(const QString& text, QWidget* parent, Kind kind)
    : QPushButton(text, parent), m_kind(kind) {
    // Turning off auto-default too keeps focus from making the button the dialog's default.
    setAutoDefault(false);
    setDefault(false);
    setCursor(Qt::PointingHandCursor);
    // Hover attribute makes the button repaint as the pointer enters and leaves, so underMouse()
    // changes show.
    setAttribute(Qt::WA_Hover);
}

QSize CSkinButton::sizeHint() const {
    const QSize plain = QPushButton::sizeHint();
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    QString shown;  // the caption without its mnemonic marks
    const QString caption = text();
    // Strips the mnemonic marks as they will be drawn: "&&" gives one "&", and a lone trailing "&"
    // is dropped. "&Save && Exit" becomes "Save & Exit".
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && ++i >= caption.size()) break;
        shown += caption[i];
    }
    const int textWidth = metrics.horizontalAdvance(shown);
    // 16 pixels of width and 8 of height around the bold text: a 60-pixel caption asks for at
    // least 76 pixels, unless QPushButton asks for more.
    return {qMax(plain.width(), textWidth + 16), qMax(plain.height(), metrics.height() + 8)};
}

void CSkinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool accent = m_kind == Kind::kAccent;
    const skin::ButtonColours colours = skin::CommandButtonColours(accent, StateOf(*this));
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, colours.top);
    fill.setColorAt(1, colours.bottom);
    // The half-pixel inset puts the 1-pixel antialiased outline on pixel centres, so it is sharp
    // and fully inside the widget.
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 5, 5);
    // Focus is shown as a dotted ring 3 pixels inside the outline, in the caption colour.
    if (hasFocus()) {
        p.setPen(QPen(colours.text, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 3, 3);
    }

    QFont font = this->font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(colours.text);
    QStyleOptionButton option;
    initStyleOption(&option);
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    // The mnemonic letter is underlined only while the style's SH_UnderlineShortcut hint is
    // nonzero.
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    // The caption drops one pixel while the button is pressed.
    p.drawText(rect().translated(0, isDown() ? 1 : 0), flags, text());
}

void CSkinButton::keyPressEvent(QKeyEvent* event) {
    if (!PressOnEnter(*this, event)) QPushButton::keyPressEvent(event);
}

CCaptionButton::CCaptionButton(Glyph glyph, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    // Fixed at the 24 × 20 of sizeHint.
    setFixedSize(sizeHint());
}

void CCaptionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const skin::ButtonColours colours =
        skin::CaptionButtonColours(m_glyph == Glyph::kClose, StateOf(*this));
    // A focused button gets a 2-pixel accent outline in place of the faint white one.
    p.setPen(QPen(hasFocus() ? skin::kAccent : QColor(255, 255, 255, 60), hasFocus() ? 2 : 1));
    p.setBrush(colours.top);
    p.drawRoundedRect(box, 4, 4);

    p.setPen(QPen(colours.text, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = box.center();
    switch (m_glyph) {
        case Glyph::kClose:
            p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
            p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
            break;
        case Glyph::kMinimize:
            p.drawLine(c + QPointF(-5, 4), c + QPointF(5, 4));
            break;
        case Glyph::kHelp: {
            QFont font = this->font();
            font.setBold(true);
            // The "?" grows with the desktop font: 13 × FontScale, rounded.
            font.setPixelSize(qRound(13 * skin::FontScale()));
            p.setFont(font);
            p.drawText(rect(), Qt::AlignCenter, "?");
            break;
        }
    }
}

void CCaptionButton::keyPressEvent(QKeyEvent* event) {
    if (!PressOnEnter(*this, event)) QAbstractButton::keyPressEvent(event);
}

CLinkButton::CLinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

QSize CLinkButton::sizeHint() const {
    QFontMetrics metrics(font());
    // Four spare pixels each way give the dotted focus frame room around the text.
    return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 4};
}

void CLinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont font = this->font();
    font.setUnderline(true);
    p.setFont(font);
    // Turns accent under the pointer, as a hover cue.
    p.setPen(underMouse() ? skin::kAccent : skin::kLink);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(skin::kLink, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CLinkButton::keyPressEvent(QKeyEvent* event) {
    if (!PressOnEnter(*this, event)) QAbstractButton::keyPressEvent(event);
}

}  // namespace brevimo
