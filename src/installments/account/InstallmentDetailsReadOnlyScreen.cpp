#include "installments/account/InstallmentDetailsReadOnlyScreen.h"

namespace velto::installments {

InstallmentDetailsReadOnlyScreen::InstallmentDetailsReadOnlyScreen(AppContext& context, RowMap row,
                                                                   QWidget* parent)
    : ui::Page(parent), m_context(context), m_row(std::move(row))
{
    setTitle(QStringLiteral("تفاصيل القسط"));
}

} // namespace velto::installments
