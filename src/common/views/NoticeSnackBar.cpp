/*
 * Maps a notice to snack bar options and shows it. Both show functions go through
 * noticeSnackOptions, so text, time, colour and icon are decided in one place.
 */
#include "common/views/NoticeSnackBar.h"

#include "ui/Overlays.h"

namespace velto {

ui::SnackBarOptions noticeSnackOptions(const Notice& notice)
{
    ui::SnackBarOptions options;
    options.text = notice.text();
    options.durationSeconds = notice.seconds();
    switch (notice.kind()) {
    case Notice::Kind::Plain:
        options.floating = false;
        break;
    case Notice::Kind::Failure:
        options.style = ui::SnackBarOptions::Style::Red;
        options.icon = QStringLiteral("error_outline");
        break;
    case Notice::Kind::Warning:
        options.style = ui::SnackBarOptions::Style::Orange;
        break;
    case Notice::Kind::Success:
        options.style = ui::SnackBarOptions::Style::Green;
        options.icon = QStringLiteral("check_circle");
        break;
    }
    // Comes after the switch so that the notice's own icon wins: a failure that brings one does
    // not show error_outline.
    if (!notice.icon().isEmpty())
        options.icon = notice.icon();
    return options;
}

void showNotice(const QWidget* anchor, const Notice& notice)
{
    ui::showSnackBar(anchor, noticeSnackOptions(notice));
}

void showPlainNotice(const QWidget* anchor, const Notice& notice)
{
    ui::SnackBarOptions options = noticeSnackOptions(notice);
    // Set after the mapping, which docks plain notices alone and leaves the other kinds at the
    // options' default.
    options.floating = false;
    ui::showSnackBar(anchor, options);
}

} // namespace velto
