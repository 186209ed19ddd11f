#include "installments/account/InstallmentDetailsScreen.h"

namespace velto::installments {

InstallmentDetailsScreen::InstallmentDetailsScreen(AppContext& context, RowMap row, QWidget* parent)
    : ui::Page(parent), m_context(context), m_row(std::move(row))
{
    setTitle(QStringLiteral("تفاصيل القسط"));
}

} // namespace velto::installments
