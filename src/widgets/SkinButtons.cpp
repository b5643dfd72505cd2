#include "widgets/SkinButtons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionButton>

#include "widgets/Skin.h"

namespace brevimo {

CSkinButton::CSkinButton(const QString& text, QWidget* parent, Kind kind)
    : QPushButton(text, parent), m_kind(kind) {
    setAutoDefault(false);
    setDefault(false);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QSize CSkinButton::sizeHint() const {
    const QSize plain = QPushButton::sizeHint();
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    QString shown;  // the caption without its mnemonic marks
    const QString caption = text();
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && ++i >= caption.size()) break;
        shown += caption[i];
    }
    const int textWidth = metrics.horizontalAdvance(shown);
    return {qMax(plain.width(), textWidth + 16), qMax(plain.height(), metrics.height() + 8)};
}

void CSkinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool accent = m_kind == Kind::kAccent;
    QColor top = accent ? skin::kAccent : skin::kButtonTop;
    QColor bottom = accent ? skin::kAccentDark : skin::kButtonBottom;
    if (!isEnabled()) {
        top = top.darker(160);
        bottom = bottom.darker(160);
    } else if (isDown()) {
        std::swap(top, bottom);
        top = top.darker(115);
    } else if (underMouse()) {
        top = top.lighter(118);
        bottom = bottom.lighter(118);
    }
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 5, 5);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 140), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 3, 3);
    }

    QFont font = this->font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(accent ? QColor(0x1a, 0x12, 0x05) : skin::kText);
    if (!isEnabled()) p.setPen(skin::kTextDim);
    QStyleOptionButton option;
    initStyleOption(&option);
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    p.drawText(rect().translated(0, isDown() ? 1 : 0), flags, text());
}

CCaptionButton::CCaptionButton(Glyph glyph, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

void CCaptionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill(255, 255, 255, 0);
    if (isEnabled() && (underMouse() || isDown()))
        fill = m_glyph == Glyph::kClose ? QColor(0xd2, 0x45, 0x3a) : QColor(255, 255, 255, 46);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 4, 4);

    p.setPen(QPen(isEnabled() ? skin::kText : skin::kTextDim, 1.6, Qt::SolidLine, Qt::RoundCap));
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
            font.setPixelSize(13);
            p.setFont(font);
            p.drawText(rect(), Qt::AlignCenter, "?");
            break;
        }
    }
}

CLinkButton::CLinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

QSize CLinkButton::sizeHint() const {
    QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 4};
}

void CLinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont font = this->font();
    font.setUnderline(true);
    p.setFont(font);
    p.setPen(underMouse() ? skin::kAccent : skin::kLink);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace brevimo
