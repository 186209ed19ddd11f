/*
 * Builds wrapping labels in the theme's font and wraps strings in direction marks.
 */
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

QString leftToRightIsolate(const QString& value)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it; without the closing mark the
    // isolate would run on to the paragraph's end.
    return QChar(0x2066) + value + QChar(0x2069);
}

} // namespace velto::ui
