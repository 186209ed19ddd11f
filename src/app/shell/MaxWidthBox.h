#pragma once

#include <QWidget>

namespace velto::app {

// Centres its child in the space it is given and holds the child's width to `maxWidth`; the
// height is the child's.
class MaxWidthBox : public QWidget
{
    Q_OBJECT
public:
    MaxWidthBox(QWidget* child, int maxWidth, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }

private:
    QWidget* m_child;
};

} // namespace velto::app
