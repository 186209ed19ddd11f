#pragma once

#include <QCoro/QCoroTask>
#include <QVariant>

class QWidget;

namespace velto::ui {
class Page;
}

namespace velto::receipts {

// Shows `page` for the screen `from` and completes with the page's result: pushed on the
// navigator that shows `from` or, when `from` lies in a dialog or a sheet (the home tab's daily
// lists), as a sheet over the whole window, since a page pushed on the navigator would stand
// hidden under that sheet. Its back arrow closes it either way.
QCoro::Task<QVariant> showPageFrom(QWidget* from, ui::Page* page);

} // namespace velto::receipts
