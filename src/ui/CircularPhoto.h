#pragma once

#include <QByteArray>
#include <QColor>
#include <QPixmap>

#include <optional>

namespace velto::ui {

// A photo cut to a circle `size` pixels wide, or a grey person icon on light grey without one; an
// optional border and a camera badge at the lower corner.
QPixmap circularPhoto(const std::optional<QByteArray>& photo, int size, int placeholderIcon,
                      const QColor& badge = {}, const QColor& border = {});

} // namespace velto::ui
