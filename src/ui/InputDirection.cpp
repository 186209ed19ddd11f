#include "ui/InputDirection.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace velto::ui {

namespace {

// Marks a line edit whose alignment this rule set, so that it follows a later change of direction
// (a form built on its own and then put into the window) while a screen's own choice stays.
constexpr char kFollowsDirection[] = "veltoAlignFollowsDirection";

void alignDocument(QTextDocument* document, Qt::LayoutDirection direction)
{
    QTextOption option = document->defaultTextOption();
    // The plain text layout does not mirror a leading alignment by the text direction: Arabic
    // would still start at the left. Both are set, the side as an absolute one.
    const Qt::Alignment side =
        Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    if (option.textDirection() == direction && option.alignment() == side)
        return;
    option.setTextDirection(direction);
    option.setAlignment(side);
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
        const bool chosen = (a & Qt::AlignAbsolute) || (a & Qt::AlignHorizontal_Mask) != Qt::AlignLeading;
        if (chosen && !line->property(kFollowsDirection).toBool())
            return;
        line->setAlignment((a & Qt::AlignVertical_Mask) | Qt::AlignAbsolute |
                           (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
        line->setProperty(kFollowsDirection, true);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(input)) {
        alignDocument(plain->document(), direction);
    } else if (auto* rich = qobject_cast<QTextEdit*>(input)) {
        alignDocument(rich->document(), direction);
    }
}

bool InputDirection::eventFilter(QObject* watched, QEvent* event)
{
    // An input polished before it had its window learns the window's direction when it gets there.
    const bool directionKnown =
        event->type() == QEvent::Polish || event->type() == QEvent::LayoutDirectionChange;
    if (directionKnown && watched->isWidgetType())
        align(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

} // namespace velto::ui
