#pragma once

#include <QColor>

// The colours of the customer portal's home: its app bar's gradient, the cards' late and active
// badges and borders. Apart from the theme so that only the portal's screens depend on them.
namespace velto::ui::PortalPalette {

inline const QColor skyBlue{0x0E, 0xA5, 0xE9};
inline const QColor freshGreen{0x22, 0xC5, 0x5E};
inline const QColor page{0xF3, 0xF4, 0xF6};
inline const QColor lateBorder{0xFE, 0xCA, 0xCA};
inline const QColor lateText{0x99, 0x1B, 0x1B};
inline const QColor lateFill{0xFE, 0xE2, 0xE2};
inline const QColor activeText{0x16, 0x65, 0x34};
inline const QColor activeFill{0xDC, 0xFC, 0xE7};
inline const QColor cardBorder{0xE5, 0xE7, 0xEB};
inline const QColor pictureBox{0xE5, 0xE7, 0xEB};

} // namespace velto::ui::PortalPalette
