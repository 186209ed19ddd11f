#include "installments/account/CustomerInstallmentsScreen.h"

namespace velto::installments {

CustomerInstallmentsScreen::CustomerInstallmentsScreen(AppContext& context, QString customerId,
                                                       QWidget* parent)
    : ui::Page(parent), m_context(context), m_customerId(std::move(customerId))
{
    setTitle(QStringLiteral("أقساط العميل"));
}

} // namespace velto::installments
