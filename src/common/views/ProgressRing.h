#pragma once

#include "ui/BusyIndicator.h"

namespace velto {

// The toolkit's busy indicator sized by diameter and stroke, as the dialogs and pages here use it.
class ProgressRing : public ui::BusyIndicator
{
    Q_OBJECT
public:
    ProgressRing(int diameter, int stroke, const QColor& color, QWidget* parent = nullptr)
        : ui::BusyIndicator(parent, diameter, color)
    {
        setStrokeWidth(stroke);
        setFixedSize(diameter, diameter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

} // namespace velto
