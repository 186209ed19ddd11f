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
// Plain white and black, for text and figures drawn over coloured or dark surfaces.
inline const QColor white{Qt::white};
inline const QColor black{Qt::black};
// The fixed colours of messages: failures red, success green, warnings orange.
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor orange{0xFF, 0x98, 0x00};
// The brighter orange around a marked choice that is itself orange (the chosen printer option).
inline const QColor orangeAccent{0xFF, 0xAB, 0x40};
inline const QColor amber{0xFF, 0xC1, 0x07};
// The darker amber of a list card's receive action.
inline const QColor amberDeep{0xFF, 0xA0, 0x00};
inline const QColor blueGrey{0x60, 0x7D, 0x8B};
// The deeper red of destructive entries (log out, delete the account) and the crimson of cancel
// buttons in dialogs.
inline const QColor danger{0xE5, 0x39, 0x35};
inline const QColor cancelRed{0xCF, 0x27, 0x4F};
// The bright red of an unmet password rule.
inline const QColor redAccent{0xFF, 0x52, 0x52};
inline const QColor grey{0x9E, 0x9E, 0x9E};
inline const QColor lightGrey{0xEE, 0xEE, 0xEE};
inline const QColor textColor{0x21, 0x21, 0x21};
inline const QColor snackBarDark{0x32, 0x32, 0x32};

// Texts: captions above fields, secondary lines, hints and the red of a field's message.
inline const QColor captionText{0x42, 0x42, 0x42};
inline const QColor secondaryText{0x75, 0x75, 0x75};
inline const QColor errorText{0xD3, 0x2F, 0x2F};
// Lines and quiet surfaces: field outlines, dividers, disabled fills, grey page backgrounds.
inline const QColor outline{0xBD, 0xBD, 0xBD};
inline const QColor divider{0xE0, 0xE0, 0xE0};
inline const QColor mutedSurface{0xF5, 0xF5, 0xF5};
inline const QColor pressedSurface{0xF0, 0xF0, 0xF0};
// The blue of the delegate and onboarding accents.
inline const QColor blue{0x21, 0x96, 0xF3};
// The onboarding backgrounds' cyan and purples; the purple also marks the about screen's
// custom-settings card and its Instagram button.
inline const QColor cyan{0x00, 0xBC, 0xD4};
inline const QColor deepPurple{0x67, 0x3A, 0xB7};
inline const QColor purple{0x9C, 0x27, 0xB0};
inline const QColor blueDark{0x19, 0x76, 0xD2};
// The brighter blue of the login settings entry and the profile photo ring.
inline const QColor blueAccent{0x44, 0x8A, 0xFF};
// The pale teal of the sign-in backgrounds, light to deeper.
inline const QColor tealMist{0xE0, 0xF2, 0xF1};
inline const QColor tealHaze{0xB2, 0xDF, 0xDB};
// The copper of the offline dialog's retry button, and the pale sky and teal-white washes of the
// update page.
inline const QColor copper{0xD4, 0x82, 0x41};
inline const QColor skyMist{0xE3, 0xF2, 0xFD};
inline const QColor tealWhite{0xF7, 0xFB, 0xFB};
// The side panel's slate greys and its dark navy text.
inline const QColor navy{0x2C, 0x3E, 0x50};
inline const QColor navyAccent{0x27, 0x3C, 0x75};
inline const QColor slateLine{0xE5, 0xE7, 0xEB};
inline const QColor slateBorder{0xD1, 0xD5, 0xDB};
inline const QColor slateSurface{0xF3, 0xF4, 0xF6};
inline const QColor slateMuted{0x9C, 0xA3, 0xAF};
inline const QColor slateText{0x6B, 0x72, 0x80};
// The biometric lock's night gradient and its glowing teal.
inline const QColor nightTop{0x0F, 0x20, 0x27};
inline const QColor nightMiddle{0x20, 0x3A, 0x43};
inline const QColor nightBottom{0x2C, 0x53, 0x64};
inline const QColor glowTeal{0x26, 0xA6, 0x9A};
inline const QColor glowTealLight{0x2B, 0xBB, 0xAD};

// The states of an installment contract: finished green, due-today orange, days-ahead blue, and
// the indigo of a monthly contract.
inline const QColor doneGreen{0x2E, 0x7D, 0x32};
inline const QColor dueOrange{0xEF, 0x6C, 0x00};
inline const QColor aheadBlue{0x15, 0x65, 0xC0};
inline const QColor indigo{0x3F, 0x51, 0xB5};

// The home page: the accents of its figure tiles (due today, late, today's invoices; the customers
// tile takes the navy), the amber of its settings button, the indigo of its reports card, and the
// warm oranges of its debt-books card (the card's wash, its badge's gradient).
inline const QColor dueTodayBlue{0x34, 0x98, 0xDB};
inline const QColor lateRed{0xE7, 0x4C, 0x3C};
inline const QColor invoicesGreen{0x2E, 0xCC, 0x71};
inline const QColor settingsAmber{0xE6, 0xA8, 0x2B};
inline const QColor reportsIndigo{0x5C, 0x6B, 0xC0};
inline const QColor promoWashLight{0xFF, 0xF3, 0xE0};
inline const QColor promoWashDeep{0xFF, 0xE0, 0xB2};
inline const QColor promoBadgeLight{0xFF, 0xA7, 0x26};
inline const QColor promoBadgeDeep{0xFF, 0x70, 0x43};

// Black at `alpha` (0–255): shadows, dim veils and hairlines drawn over any surface.
inline QColor shade(int alpha)
{
    return QColor(0, 0, 0, alpha);
}
// `colour` at `alpha` (0–255), for tinted badges and veils of a colour.
inline QColor tint(const QColor& colour, int alpha)
{
    QColor c = colour;
    c.setAlpha(alpha);
    return c;
}

// `from` moved towards `to` by `t` (0 gives `from`, 1 gives `to`), channel by channel. A `t` outside
// 0–1 (a pager dragged back past its page) goes on the same way, each channel kept in range.
QColor blend(const QColor& from, const QColor& to, qreal t);

// The widest a form or a sheet grows: on a wide window it stands centred at this width, so that
// its titles, fields and chevrons stay within one reading span.
inline constexpr int readableWidth = 720;

// The family list every font uses: Tajawal lacks the Arabic decimal and group separators,
// which then come from Noto Sans Arabic.
QStringList fontFamilies();
QFont font(qreal pointSize = 11, QFont::Weight weight = QFont::Normal);
// A font sized in pixels, as the screens' sizes are given.
QFont pixelFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// Register the fonts compiled into the program, each once: Tajawal, the Material icons, both.
void installTextFonts();
void installIconFont();
void installFonts();

// The style sheet of the common controls: primary buttons, outlined rounded line edits with a
// primary focus border, check boxes, scroll bars.
QString styleSheet();

// Loads the fonts, sets the application font, palette, style sheet, layout direction, locale and
// Qt's own Arabic translations for standard controls.
void apply(QApplication& app);

} // namespace Theme
} // namespace velto::ui
