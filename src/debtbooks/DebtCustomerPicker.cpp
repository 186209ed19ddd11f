/*
 * Loads the merchant's customers and narrows them by the text typed into the picker. `load` and
 * `setSearch` both rebuild the shown list through filterPickerCustomers and emit `changed`, so
 * text typed while the customers are still on their way is applied when they arrive.
 */
#include "debtbooks/DebtCustomerPicker.h"

#include "common/AppContext.h"
#include "common/Paging.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "debtbooks/DebtBookRules.h"

namespace velto::debtbooks {

RowList filterPickerCustomers(const RowList& customers, const QString& typed)
{
    if (typed.isEmpty())
        return customers;
    const QString needle = typed.toLower();
    RowList out;
    for (const RowMap& c : customers)
        if (c.text(QStringLiteral("cust_name")).toLower().contains(needle))
            out.append(c);
    return out;
}

QCoro::Task<void> DebtCustomerPicker::load(AppContext& context, QString userId)
{
    // Being loaded means having rows, so for a merchant without customers each call asks the store
    // again.
    if (isLoaded() || userId.isEmpty())
        co_return;
    const ResumeGuard guard(this);
    const QList<Filter> filters = ownedBy(userId);
    const auto rows = co_await loadAllPages(context.backend, QStringLiteral("customers"),
                                            QStringLiteral("id, cust_name, spon_name"), filters);
    if (guard.gone())
        co_return;
    if (!rows.ok()) {
        diag::log(QStringLiteral("❌ فشل في تحميل العملاء: ") + rows.error().toString());
        co_return;
    }
    // Both lists are replaced only after a successful read.
    m_all = *rows;
    m_shown = filterPickerCustomers(m_all, m_search);
    emit changed();
}

void DebtCustomerPicker::setSearch(const QString& typed)
{
    m_search = typed;
    m_shown = filterPickerCustomers(m_all, typed);
    emit changed();
}

} // namespace velto::debtbooks
