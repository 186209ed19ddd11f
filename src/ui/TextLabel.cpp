#include "ui/TextLabel.h"

#include "ui/Theme.h"

#include <QLabel>

namespace velto::ui {

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::pixelFont(pixelSize, weight));
    label->setWordWrap(true);
    return label;
}

QLabel* centredLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent)
{
    QLabel* label = textLabel(text, pixelSize, weight, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace velto::ui
