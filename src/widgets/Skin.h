// The skin every window of the program shares: colours, the dialog font, quick tool tips, the
// program icon and the painted window background. Drawn in code; the program ships no images.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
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
inline const QColor kButtonTop{0x33, 0x74, 0x8b};
inline const QColor kButtonBottom{0x22, 0x55, 0x68};
inline const QColor kText{0xf2, 0xf6, 0xf8};
inline const QColor kTextDim{0x9d, 0xb6, 0xc2};
inline const QColor kLink{0x8f, 0xd3, 0xf0};

inline constexpr int kToolTipDelayMs = 300;
// Height of the band at the top of a skinned window that stands in for the caption.
inline constexpr int kBandHeight = 44;

// The dialog font: Tahoma at 11 pixels, or the desktop's nearest sans-serif face.
QFont DialogFont();

// Fusion underneath, our palette and font on top, and tool tips after 300 ms.
class CSkinStyle : public QProxyStyle {
public:
    CSkinStyle();
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    void polish(QPalette& palette) override;
    using QProxyStyle::polish;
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
