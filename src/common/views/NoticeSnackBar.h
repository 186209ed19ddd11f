#pragma once

#include "common/Notice.h"

class QWidget;

namespace velto {

// Shows a state object's notice as the snack bar its kind names.
void showNotice(const QWidget* anchor, const Notice& notice);

} // namespace velto
