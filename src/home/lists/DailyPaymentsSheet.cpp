#include "home/lists/DailyPaymentsSheet.h"

#include "ui/Overlays.h"

namespace velto::home {

QCoro::Task<> showDailyPaymentsSheet(QWidget* anchor, AppContext&)
{
    ui::showSnackBar(anchor, ui::SnackBarOptions{.text = QStringLiteral("هذه القائمة قيد الإعداد")});
    co_return;
}

} // namespace velto::home
