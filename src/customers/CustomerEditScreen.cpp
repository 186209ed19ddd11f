#include "customers/CustomerEditScreen.h"

namespace velto::customers {

CustomerEditScreen::CustomerEditScreen(AppContext& context, QString customerId, QWidget* parent)
    : ui::Page(parent)
{
    Q_UNUSED(context);
    Q_UNUSED(customerId);
    setTitle(QStringLiteral("تعديل بيانات العميل"));
}

} // namespace velto::customers
