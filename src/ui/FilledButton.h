#pragma once

#include "ui/PushButton.h"

#include <QColor>

namespace velto::ui {

// A filled button in `colour` with a white bold label and an optional icon.
class FilledButton : public PushButton
{
    Q_OBJECT
public:
    FilledButton(const QString& text, const QColor& colour, const QString& icon = {},
                 QWidget* parent = nullptr, int radius = 12);
};

} // namespace velto::ui
