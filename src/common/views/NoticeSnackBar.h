#pragma once

#include "common/Notice.h"
#include "ui/Overlays.h"

class QWidget;

namespace velto {

// Shows a state object's notice as the snack bar its kind names.
void showNotice(const QWidget* anchor, const Notice& notice);

// The same colours in a bar docked to the window's foot rather than floating over it: the
// customers screens tell their notices so.
void showPlainNotice(const QWidget* anchor, const Notice& notice);

// The snack bar's options for a notice: its colour and icon by kind; a plain notice is docked.
ui::SnackBarOptions noticeSnackOptions(const Notice& notice);

} // namespace velto
