#include "ui/InputDirection.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace velto::ui {

namespace {

void alignDocument(QTextDocument* document, Qt::LayoutDirection direction)
{
    QTextOption option = document->defaultTextOption();
    if (option.textDirection() == direction)
        return;
    option.setTextDirection(direction);
    document->setDefaultTextOption(option);
}

} // namespace

InputDirection::InputDirection(QObject* parent) : QObject(parent) {}

void InputDirection::align(QWidget* input)
{
    const Qt::LayoutDirection direction = input->layoutDirection();
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        const Qt::Alignment a = line->alignment();
        // Only the default (leading, not absolute) alignment follows the direction.
        if ((a & Qt::AlignAbsolute) || (a & Qt::AlignHorizontal_Mask) != Qt::AlignLeading)
            return;
        line->setAlignment((a & Qt::AlignVertical_Mask) | Qt::AlignAbsolute |
                           (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(input)) {
        alignDocument(plain->document(), direction);
    } else if (auto* rich = qobject_cast<QTextEdit*>(input)) {
        alignDocument(rich->document(), direction);
    }
}

bool InputDirection::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish && watched->isWidgetType())
        align(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace velto::ui
