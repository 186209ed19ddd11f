#pragma once

#include <QColor>

// The colours of the debt books' overview tiles, each a gradient of two. Apart from the theme so
// that only the debt books' screens depend on them.
namespace velto::ui::DebtPalette {

inline const QColor amber{0xF5, 0x9E, 0x0B};
inline const QColor amberLight{0xFC, 0xD3, 0x4D};
inline const QColor red{0xEF, 0x44, 0x44};
inline const QColor redLight{0xFC, 0xA5, 0xA5};
inline const QColor green{0x10, 0xB9, 0x81};
inline const QColor greenLight{0x34, 0xD3, 0x99};
inline const QColor blue{0x3B, 0x82, 0xF6};
inline const QColor blueLight{0x60, 0xA5, 0xFA};

} // namespace velto::ui::DebtPalette
