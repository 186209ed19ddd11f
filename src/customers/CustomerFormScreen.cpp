#include "customers/CustomerFormScreen.h"

namespace velto::customers {

CustomerFormScreen::CustomerFormScreen(AppContext& context, QWidget* parent) : ui::Page(parent)
{
    Q_UNUSED(context);
    setTitle(QStringLiteral("فتح حساب جديد"));
}

} // namespace velto::customers
