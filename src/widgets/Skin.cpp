#include "widgets/Skin.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleFactory>

namespace brevimo::skin {

QFont DialogFont() {
    QFont font;
    font.setFamilies({"Tahoma", "DejaVu Sans", "Sans Serif"});
    font.setPixelSize(11);
    return font;
}

CSkinStyle::CSkinStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

int CSkinStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay) return kToolTipDelayMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void CSkinStyle::polish(QPalette& palette) {
    QProxyStyle::polish(palette);
    palette.setColor(QPalette::Window, kBackgroundTop);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Base, QColor(0xf7, 0xfa, 0xfb));
    palette.setColor(QPalette::AlternateBase, QColor(0xe8, 0xf0, 0xf3));
    palette.setColor(QPalette::Text, QColor(0x15, 0x23, 0x2b));
    palette.setColor(QPalette::Button, kButtonBottom);
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x86, 0xa6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xf6, 0xe0));
    palette.setColor(QPalette::ToolTipText, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kTextDim);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, kTextDim);
}

void ApplySkin(QApplication& app) {
    auto* style = new CSkinStyle;  // the application takes it
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    QPalette palette = QApplication::palette();
    style->polish(palette);
    QApplication::setPalette(palette);
    app.setFont(DialogFont());
    app.setWindowIcon(ProgramIcon());
}

void PaintProgramMark(QPainter& p, const QRect& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = r.width();
    QLinearGradient tile(r.topLeft(), r.bottomRight());
    tile.setColorAt(0, kAccent);
    tile.setColorAt(1, kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(r), s * 0.22, s * 0.22);

    // Three bars of a level meter on the left, an arrow on the right: many sounds in, one out.
    p.setBrush(kBand);
    const qreal bar = s * 0.1;
    const qreal base = r.top() + s * 0.78;
    const qreal heights[] = {0.28, 0.52, 0.38};
    for (int i = 0; i < 3; ++i) {
        qreal x = r.left() + s * 0.16 + i * bar * 1.6;
        p.drawRoundedRect(QRectF(x, base - s * heights[i], bar, s * heights[i]), bar / 3, bar / 3);
    }
    QPainterPath arrow;
    const qreal ax = r.left() + s * 0.62, ay = r.top() + s * 0.5;
    arrow.moveTo(ax, ay - s * 0.2);
    arrow.lineTo(ax + s * 0.22, ay);
    arrow.lineTo(ax, ay + s * 0.2);
    arrow.closeSubpath();
    p.drawPath(arrow);
    p.restore();
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        PaintProgramMark(p, QRect(0, 0, size, size));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void PaintWindowBackground(QPainter& p, const QRect& r, const QString& title,
                           const QString& subtitle) {
    p.save();
    QLinearGradient body(r.topLeft(), r.bottomLeft());
    body.setColorAt(0, kBackgroundTop);
    body.setColorAt(1, kBackgroundBottom);
    p.fillRect(r, body);

    QRect band(r.left(), r.top(), r.width(), kBandHeight);
    p.fillRect(band, kBand);
    p.fillRect(QRect(r.left(), band.bottom() + 1, r.width(), 2), kAccent);

    PaintProgramMark(p, QRect(r.left() + 12, r.top() + 9, 26, 26));
    QFont titleFont = DialogFont();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(kText);
    QRect titleRect(r.left() + 46, r.top(), r.width() - 46, kBandHeight);
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);
    if (!subtitle.isEmpty()) {
        int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
        QFont small = DialogFont();
        p.setFont(small);
        p.setPen(kTextDim);
        p.drawText(titleRect.adjusted(titleWidth + 10, 3, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   subtitle);
    }
    // A hairline frame, since the window has no frame of the desktop's.
    p.setPen(QColor(0x05, 0x10, 0x16));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

}  // namespace brevimo::skin
