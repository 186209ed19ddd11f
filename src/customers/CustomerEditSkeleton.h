#pragma once

#include <QWidget>

namespace velto::customers {

// The shimmering stand-in for the edit form while the record loads: a title bar and a field for the
// account type, a title bar and six fields, a title bar and five fields, and the two buttons. It
// scrolls as the form does (the screen puts it in the form's scrolling area and margins).
class CustomerEditSkeleton : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerEditSkeleton(QWidget* parent = nullptr);
};

} // namespace velto::customers
