// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The skin every window of the program shares: colours, the dialog font, quick tool tips, the
// program icon and the painted window background. Drawn in code; the program ships no images.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QProxyStyle>

class QApplication;
class QPainter;
class QRect;

namespace brevimo::skin {

inline const QColor kBackgroundTop{0x1d, 0x3a, 0x4a};
inline const QColor kBackgroundBottom{0x10, 0x24, 0x30};
inline const QColor kBand{0x0b, 0x1b, 0x24};
inline const QColor kAccent{0xf2, 0xa1, 0x3b};
inline const QColor kAccentDark{0xc9, 0x79, 0x1a};
inline const QColor kButtonTop{0x2b, 0x65, 0x79};
inline const QColor kButtonBottom{0x22, 0x55, 0x68};
inline const QColor kText{0xf2, 0xf6, 0xf8};
inline const QColor kTextDim{0x9d, 0xb6, 0xc2};
inline const QColor kLink{0x8f, 0xd3, 0xf0};
// Light surfaces (the list, menus, drop-downs) and their texts.
inline const QColor kPaper{0xf7, 0xfa, 0xfb};
inline const QColor kPaperAlt{0xe8, 0xf0, 0xf3};
inline const QColor kInk{0x15, 0x23, 0x2b};
inline const QColor kInkDisabled{0x5c, 0x6a, 0x72};
inline const QColor kSelection{0x1f, 0x6e, 0x8c};
// Failed rows: dark red text with an error icon, so colour is not the only sign.
inline const QColor kFailureInk{0xa3, 0x1f, 0x17};

inline constexpr int kToolTipDelayMs = 300;
// Height of the band at the top of a skinned window that stands in for the caption.
inline constexpr int kBandHeight = 44;

// The dialog font: Tahoma, or the desktop's nearest sans-serif face, at 11 pixels or the
// desktop's own font size when that is larger.
QFont DialogFont();
// How much larger than the 11-pixel design the dialog font is (1 or more); window design sizes
// scale with it.
double FontScale();

// WCAG contrast ratio of two opaque colours: 1 (same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The application's palette, every colour group set, and the light one of menus and drop-down
// lists (their items are drawn on Window with Text).
QPalette SkinPalette();
QPalette MenuPalette();

// The colours a skin button is drawn with in each state: a gradient and the caption's colour.
enum class ButtonState { kNormal, kHover, kDown, kDisabled };
struct ButtonColours {
    QColor top, bottom, text;
};
ButtonColours CommandButtonColours(bool accent, ButtonState state);
// A caption button's fill over the band (opaque) and its glyph colour.
ButtonColours CaptionButtonColours(bool close, ButtonState state);

// Fusion underneath, our palette and font on top, and tool tips after 300 ms.
class CSkinStyle : public QProxyStyle {
public:
    CSkinStyle();
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    void polish(QPalette& palette) override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override;
};

// Installs the style, palette and font on the application.
void ApplySkin(QApplication& app);

// A rounded tile with a sound wave turning into an arrow: the program's own mark.
QIcon ProgramIcon();
void PaintProgramMark(QPainter& painter, const QRect& rect);

// Gradient body, caption band with the mark and `title`, and a thin accent rule under it.
void PaintWindowBackground(QPainter& painter, const QRect& rect, const QString& title,
                           const QString& subtitle = {});

}  // namespace brevimo::skin
