#include "ui/DialogContent.h"

#include <QLayout>

namespace velto::ui {

DialogContent::DialogContent(int width, QWidget* parent) : QWidget(parent), m_width(width)
{
    setFixedWidth(width);
}

QSize DialogContent::sizeHint() const
{
    const int height = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(m_width)
                                                                 : QWidget::sizeHint().height();
    return QSize(m_width, height);
}

} // namespace velto::ui
