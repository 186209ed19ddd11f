#include "home/lists/TodaysInvoicesSheet.h"

#include "ui/Overlays.h"

namespace velto::home {

QCoro::Task<> showTodaysInvoicesSheet(QWidget* anchor, AppContext&)
{
    ui::showSnackBar(anchor, ui::SnackBarOptions{.text = QStringLiteral("هذه القائمة قيد الإعداد")});
    co_return;
}

} // namespace velto::home
