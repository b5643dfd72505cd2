// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Skin.h"

#include <QApplication>
#include <QMenu>
#include <QFontInfo>
#include <cmath>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleFactory>

namespace brevimo::skin {

namespace {

// Pixel size the skin's layouts were designed for: DialogFont never goes below it, and FontScale
// measures against it.
constexpr int kDesignPixelSize = 11;

// The desktop's font size in pixels, taken before the skin replaces the application font.
int DesktopPixelSize() {
    // Worked out once, on the first call, and kept for the rest of the run. Later calls return
    // this value even after ApplySkin has replaced the application font, which is why ApplySkin
    // calls this before setting its own font. A font given in points has pixelSize() -1, so
    // QFontInfo supplies the size it actually resolves to.
    static const int size = [] {
        QFont desktop = QGuiApplication::font();
        if (desktop.pixelSize() > 0) return desktop.pixelSize();
        return QFontInfo(desktop).pixelSize();
    }();
    return size;
}

double Linear(double channel) {
    // Turns an sRGB channel (0 to 1) into linear light, as WCAG relative luminance does: 0.5 gives
    // ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
    // Green weighs most, blue least; white gives 1 and black 0.
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

}  // namespace

QFont DialogFont() {
    QFont font;
    font.setFamilies({"Tahoma", "DejaVu Sans", "Sans Serif"});
    // A 13-pixel desktop font gives 13 pixels; a 9-pixel one still gives 11.
    font.setPixelSize(qMax(kDesignPixelSize, DesktopPixelSize()));
    return font;
}

double FontScale() {
    // A 13-pixel desktop gives 13 / 11, about 1.18; anything at or below 11 gives 1, so design
    // sizes never shrink.
    return qMax(1.0, double(DesktopPixelSize()) / kDesignPixelSize);
}

double ContrastRatio(const QColor& a, const QColor& b) {
    double la = Luminance(a), lb = Luminance(b);
    // Putting the lighter colour on top makes the result the same in either argument order and
    // never below 1: white on black is (1 + 0.05) / (0 + 0.05) = 21.
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

QPalette SkinPalette() {
    // The two-colour constructor derives every role of every group from a button and a window
    // colour. The role-only calls below then override all groups at once, so the Disabled calls
    // must come after them, or they would be overwritten.
    QPalette palette(kButtonBottom, kBackgroundTop);
    palette.setColor(QPalette::Window, kBackgroundTop);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Base, kPaper);
    palette.setColor(QPalette::AlternateBase, kPaperAlt);
    palette.setColor(QPalette::Text, kInk);
    palette.setColor(QPalette::PlaceholderText, kInkDisabled);
    palette.setColor(QPalette::Button, kButtonBottom);
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, kSelection);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xf6, 0xe0));
    palette.setColor(QPalette::ToolTipText, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Link, kLink);
    palette.setColor(QPalette::LinkVisited, kLink);
    palette.setColor(QPalette::Light, kButtonTop.lighter(130));
    palette.setColor(QPalette::Midlight, kButtonTop);
    palette.setColor(QPalette::Mid, kButtonBottom);
    palette.setColor(QPalette::Dark, kBand);
    palette.setColor(QPalette::Shadow, Qt::black);
    // Disabled: still readable, but plainly not the enabled colour.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kTextDim);
    // Disabled buttons drawn from this palette get the same colours as disabled skin buttons.
    const ButtonColours disabledButton = CommandButtonColours(false, ButtonState::kDisabled);
    palette.setColor(QPalette::Disabled, QPalette::Button, disabledButton.bottom);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledButton.text);
    palette.setColor(QPalette::Disabled, QPalette::Text, kInkDisabled);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, kPaperAlt);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, kInkDisabled);
    return palette;
}

QPalette MenuPalette() {
    // Starts from the skin palette, so roles not reset here (highlight, tool tips, BrightText,
    // Shadow) stay as they are there. Only the surfaces become paper and the texts become ink.
    QPalette palette = SkinPalette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, kPaper);
    palette.setColor(QPalette::AlternateBase, kPaperAlt);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, kInk);
    // kLink is a light blue meant for the dark ground; on paper the selection colour is used for
    // links instead.
    palette.setColor(QPalette::Link, kSelection);
    palette.setColor(QPalette::LinkVisited, kSelection);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, kPaperAlt);
    palette.setColor(QPalette::Mid, QColor(0xb8, 0xc6, 0xcd));
    palette.setColor(QPalette::Dark, QColor(0x8a, 0x9a, 0xa3));
    // Set after the loop above, since that loop set the texts of every group, the disabled one
    // included.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, kInkDisabled);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, kPaperAlt);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, kInkDisabled);
    return palette;
}

ButtonColours CommandButtonColours(bool accent, ButtonState state) {
    // Built once, on the first call. Disabled is tested first, so a disabled accent button looks
    // the same as any other disabled button.
    static const QColor kDisabledTop{0x22, 0x40, 0x4d}, kDisabledBottom{0x1b, 0x34, 0x40},
        kDisabledText{0xa9, 0xbf, 0xca};
    if (state == ButtonState::kDisabled) return {kDisabledTop, kDisabledBottom, kDisabledText};
    if (accent) {
        // Dark ink, since the caption sits on an orange fill.
        const QColor ink{0x1a, 0x12, 0x05};
        switch (state) {
            case ButtonState::kHover:
                return {QColor(0xff, 0xb0, 0x4a), QColor(0xd8, 0x86, 0x1f), ink};
            case ButtonState::kDown:
                return {kAccentDark, QColor(0xc0, 0x72, 0x14), ink};
            // Only kNormal reaches here, because kDisabled has already returned.
            default:
                return {kAccent, kAccentDark, ink};
        }
    }
    switch (state) {
        case ButtonState::kHover:
            // Hover lightens the top and takes the normal top as its bottom; pressed darkens the
            // top and keeps the normal bottom.
            return {QColor(0x33, 0x74, 0x8b), kButtonTop, kText};
        case ButtonState::kDown:
            return {QColor(0x1a, 0x46, 0x57), kButtonBottom, kText};
        default:
            return {kButtonTop, kButtonBottom, kText};
    }
}

ButtonColours CaptionButtonColours(bool close, ButtonState state) {
    // Top and bottom are the same, so caption buttons are flat. Close turns red on hover or press;
    // the others turn a lighter slate.
    switch (state) {
        case ButtonState::kHover:
        case ButtonState::kDown: {
            const QColor fill = close ? QColor(0xb3, 0x26, 0x1e) : QColor(0x3a, 0x4f, 0x59);
            return {fill, fill, kText};
        }
        case ButtonState::kDisabled:
            return {kBand, kBand, kTextDim};
        case ButtonState::kNormal:
            break;
    }
    // kNormal breaks out of the switch: the button is the band's own colour, so only its outline
    // and glyph show.
    return {kBand, kBand, kText};
}

// Fusion does the drawing underneath, and the proxy takes ownership of it.
CSkinStyle::CSkinStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

int CSkinStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay) return kToolTipDelayMs;
    // A drop-down opens as a plain list (Text on Base), not as a menu: the menu-style list takes
    // its colours from the desktop's menu palette on some platforms, dark text on our dark ground.
    if (hint == SH_ComboBox_Popup) return 0;
    // Every other hint is Fusion's.
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void CSkinStyle::polish(QPalette& palette) {
    // Any palette Qt hands the style to polish is replaced outright by the skin's.
    palette = SkinPalette();
}

// Runs the base polish first and then sets the light palette. QComboBoxPrivateContainer is Qt's
// own private popup class, so it can only be matched by its name.
void CSkinStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Menus and the list that drops down from a choice are light, whatever their owner is.
    if (qobject_cast<QMenu*>(widget) || widget->inherits("QComboBoxPrivateContainer"))
        widget->setPalette(MenuPalette());
}

QIcon CSkinStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                               const QWidget* widget) const {
    // The desktop theme's icons where it has them, so message boxes look like the desktop's.
    const char* name = nullptr;
    switch (icon) {
        case SP_MessageBoxInformation:
            name = "dialog-information";
            break;
        case SP_MessageBoxWarning:
            name = "dialog-warning";
            break;
        case SP_MessageBoxCritical:
            name = "dialog-error";
            break;
        case SP_MessageBoxQuestion:
            name = "dialog-question";
            break;
        default:
            break;
    }
    // Other icons, and names the theme lacks, fall back to Fusion's own.
    if (name) {
        QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull()) return themed;
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

void ApplySkin(QApplication& app) {
    (void)DesktopPixelSize();  // read before the skin's font replaces the desktop's
    auto* style = new CSkinStyle;  // the application takes it
    QApplication::setStyle(style);
    // Sets the palette on the application as well as through the style's palette polish.
    QApplication::setPalette(SkinPalette());
    app.setFont(DialogFont());
    app.setWindowIcon(ProgramIcon());
}

void PaintProgramMark(QPainter& p, const QRect& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Every size is a fraction of the width, so the rect is taken to be square. For the 26-pixel
    // mark, the corner radius is about 5.7 and each bar is 2.6 wide.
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
        // With s = 100, the bars start at x 16, 32 and 48, each 10 wide, standing on y 78 with
        // heights 28, 52 and 38.
        qreal x = r.left() + s * 0.16 + i * bar * 1.6;
        p.drawRoundedRect(QRectF(x, base - s * heights[i], bar, s * heights[i]), bar / 3, bar / 3);
    }
    QPainterPath arrow;
    // A triangle pointing right. With s = 100, its corners are (62, 30), (84, 50) and (62, 70).
    const qreal ax = r.left() + s * 0.62, ay = r.top() + s * 0.5;
    arrow.moveTo(ax, ay - s * 0.2);
    arrow.lineTo(ax + s * 0.22, ay);
    arrow.lineTo(ax, ay + s * 0.2);
    arrow.closeSubpath();
    p.drawPath(arrow);
    // Puts back the caller's pen, brush and render hints.
    p.restore();
}

QIcon ProgramIcon() {
    QIcon icon;
    // Each size is painted on its own, so small icons are drawn at their size rather than scaled
    // down from a large one.
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        // A new QPixmap's content is undefined, so it is cleared first; otherwise the corners
        // outside the rounded tile would not be transparent.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        PaintProgramMark(p, QRect(0, 0, size, size));
        // The painter is ended before the pixmap is used, so all the painting is finished.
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
    // QRect::bottom() is top + height − 1, so the 2-pixel accent rule starts on the first row
    // below the band.
    p.fillRect(QRect(r.left(), band.bottom() + 1, r.width(), 2), kAccent);

    // A 26-pixel mark at y 9 leaves 9 pixels above and below it in the 44-pixel band.
    PaintProgramMark(p, QRect(r.left() + 12, r.top() + 9, 26, 26));
    QFont titleFont = DialogFont();
    // Scales with the desktop font: 18 × 1.18 rounds to 21 pixels.
    titleFont.setPixelSize(qRound(18 * FontScale()));
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(kText);
    // The title starts at x 46: the mark's 12 + 26, plus an 8-pixel gap.
    QRect titleRect(r.left() + 46, r.top(), r.width() - 46, kBandHeight);
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);
    if (!subtitle.isEmpty()) {
        int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
        QFont small = DialogFont();
        p.setFont(small);
        p.setPen(kTextDim);
        // The subtitle follows the title's width plus 10 pixels, 3 pixels lower, in the dimmer
        // colour.
        p.drawText(titleRect.adjusted(titleWidth + 10, 3, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   subtitle);
    }
    // A hairline frame, since the window has no frame of the desktop's.
    p.setPen(QColor(0x05, 0x10, 0x16));
    p.setBrush(Qt::NoBrush);
    // Shrunk by one pixel, so the right and bottom lines fall inside the widget.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.restore();
}

}  // namespace brevimo::skin
