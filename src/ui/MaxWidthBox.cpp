/*
 * Limits a widget's width and centres it between two stretches, either as a bare row or wrapped in
 * a widget.
 */
#include "ui/MaxWidthBox.h"

#include <QHBoxLayout>

namespace velto::ui {

MaxWidthBox::MaxWidthBox(QWidget* child, int maxWidth, QWidget* parent) : QWidget(parent), m_child(child)
{
    setLayout(centredRow(child, maxWidth));
}

QHBoxLayout* MaxWidthBox::centredRow(QWidget* content, int maxWidth)
{
    content->setMaximumWidth(maxWidth);
    content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    // With a limit of 600 in 1000 pixels, the content takes 600 and each side 200.
    row->addWidget(content, 1000);
    row->addStretch(1);
    return row;
}

} // namespace velto::ui
