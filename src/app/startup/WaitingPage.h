#pragma once

#include "ui/Page.h"

namespace velto::app {

// A blank page with a circular progress indicator in its centre.
class WaitingPage : public ui::Page
{
    Q_OBJECT
public:
    explicit WaitingPage(QWidget* parent = nullptr);
};

} // namespace velto::app
