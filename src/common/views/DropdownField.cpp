#include "common/views/DropdownField.h"

#include <QMouseEvent>

namespace velto::views {

DropdownField::DropdownField(const QString& icon, const QString& label, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_label(label)
{}

void DropdownField::setText(const QString& text)
{
    m_text = text;
    update();
}

void DropdownField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QWidget::mouseReleaseEvent(event);
}

} // namespace velto::views
