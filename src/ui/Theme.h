#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

class QApplication;

namespace velto::ui {

// The application's look: the teal primary, Tajawal for all text, right to left.
namespace Theme {

inline const QColor primary{0x00, 0x96, 0x88};

// The family list every font uses: Tajawal lacks the Arabic decimal and group separators,
// which then come from Noto Sans Arabic.
QStringList fontFamilies();
QFont font(qreal pointSize = 11, QFont::Weight weight = QFont::Normal);

// Loads the fonts compiled into the program, sets the application font, palette, layout
// direction, locale and Qt's own Arabic translations for standard controls.
void apply(QApplication& app);

} // namespace Theme
} // namespace velto::ui
