#pragma once

#include <QColor>

class QFrame;
class QWidget;

namespace velto::ui {

// A thin line in `colour` that fades out towards both of its ends.
QFrame* fadingDivider(const QColor& colour, QWidget* parent);

} // namespace velto::ui
