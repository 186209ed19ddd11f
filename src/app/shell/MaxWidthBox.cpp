/*
 * Limits a child's width and centres it: the side stretches weigh 1 against the child's 1000, so
 * it takes nearly all the width until its maximum, and the rest is split evenly.
 */
#include "app/shell/MaxWidthBox.h"

#include <QHBoxLayout>

namespace velto::app {

MaxWidthBox::MaxWidthBox(QWidget* child, int maxWidth, QWidget* parent) : QWidget(parent), m_child(child)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    child->setParent(this);
    child->setMaximumWidth(maxWidth);
    child->setSizePolicy(QSizePolicy::Expanding, child->sizePolicy().verticalPolicy());
    row->addStretch(1);
    row->addWidget(child, 1000);
    row->addStretch(1);
}

} // namespace velto::app
