#include "home/lists/LateCustomersSheet.h"

#include "ui/Overlays.h"

namespace velto::home {

QCoro::Task<> showLateCustomersSheet(QWidget* anchor, AppContext&)
{
    ui::showSnackBar(anchor, ui::SnackBarOptions{.text = QStringLiteral("هذه القائمة قيد الإعداد")});
    co_return;
}

} // namespace velto::home
