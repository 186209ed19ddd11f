#pragma once

#include "app/account/AccountIdentity.h"

class QWidget;

namespace velto::app {

// Shows a state object's notice as the snack bar its style names.
void showNotice(const QWidget* anchor, const Notice& notice);

} // namespace velto::app
