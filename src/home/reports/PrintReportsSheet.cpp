#include "home/reports/PrintReportsSheet.h"

#include "ui/Overlays.h"

namespace velto::home {

QCoro::Task<> showPrintReportsSheet(QWidget* anchor, AppContext&)
{
    ui::showSnackBar(anchor, ui::SnackBarOptions{.text = QStringLiteral("هذه القائمة قيد الإعداد")});
    co_return;
}

} // namespace velto::home
