/*
 * Translates a notice into snack bar options, copying its text and duration and choosing colour
 * and icon by style, then shows it.
 */
#include "app/account/NoticeSnackBar.h"

#include "ui/Overlays.h"

namespace velto::app {

void showNotice(const QWidget* anchor, const Notice& notice)
{
    ui::SnackBarOptions options;
    options.text = notice.text;
    options.durationSeconds = notice.seconds;
    switch (notice.style) {
    // The one style that turns floating off; it leaves the options' own colour style and icon
    // untouched, while orange only goes without an icon.
    case NoticeStyle::Plain:
        options.floating = false;
        break;
    case NoticeStyle::FloatingRed:
        options.style = ui::SnackBarOptions::Style::Red;
        options.icon = QStringLiteral("error_outline");
        break;
    case NoticeStyle::FloatingOrange:
        options.style = ui::SnackBarOptions::Style::Orange;
        break;
    case NoticeStyle::FloatingGreen:
        options.style = ui::SnackBarOptions::Style::Green;
        options.icon = QStringLiteral("check_circle");
        break;
    }
    ui::showSnackBar(anchor, options);
}

} // namespace velto::app
