#pragma once

#include <QColor>
#include <QPixmap>

namespace velto::ui {

// Our own mark for WhatsApp buttons: a round speech bubble with a handset inside, drawn in `colour`
// (white on a green button), `size` pixels square.
QPixmap whatsAppMark(int size, const QColor& colour, qreal devicePixelRatio = 0);

} // namespace velto::ui
