#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QApplication;

namespace velto::ui {

// The application's look: the teal primary, Tajawal for all text, right to left, white surfaces.
namespace Theme {

inline const QColor primary{0x00, 0x96, 0x88};
inline const QColor primaryDark{0x00, 0x79, 0x6B};
inline const QColor background{Qt::white};
// The fixed colours of messages: failures red, success green, warnings orange.
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor orange{0xFF, 0x98, 0x00};
inline const QColor grey{0x9E, 0x9E, 0x9E};
inline const QColor lightGrey{0xEE, 0xEE, 0xEE};
inline const QColor textColor{0x21, 0x21, 0x21};
inline const QColor snackBarDark{0x32, 0x32, 0x32};

// The family list every font uses: Tajawal lacks the Arabic decimal and group separators,
// which then come from Noto Sans Arabic.
QStringList fontFamilies();
QFont font(qreal pointSize = 11, QFont::Weight weight = QFont::Normal);
// A font sized in pixels, as the screens' sizes are given.
QFont pixelFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// Registers the fonts compiled into the program (Tajawal and the Material icons); idempotent.
void installFonts();

// The style sheet of the common controls: primary buttons, outlined rounded line edits with a
// primary focus border, check boxes, scroll bars.
QString styleSheet();

// Loads the fonts, sets the application font, palette, style sheet, layout direction, locale and
// Qt's own Arabic translations for standard controls.
void apply(QApplication& app);

} // namespace Theme
} // namespace velto::ui
