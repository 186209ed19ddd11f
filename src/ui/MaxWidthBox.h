#pragma once

#include <QWidget>

class QHBoxLayout;

namespace velto::ui {

// Centres its child in the space it is given and holds the child's width to `maxWidth`; the
// height is the child's.
class MaxWidthBox : public QWidget
{
    Q_OBJECT
public:
    MaxWidthBox(QWidget* child, int maxWidth, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }

    // The row that does it: `content` at most `maxWidth` wide, taking nearly all the width up to
    // there, the rest going to both sides. The row goes where the content would have gone.
    static QHBoxLayout* centredRow(QWidget* content, int maxWidth);

private:
    QWidget* m_child;
};

} // namespace velto::ui
