#include "customers/CustomerPortalLinkSheet.h"

namespace velto::customers {

QCoro::Task<> openPortalLinkSheet(QWidget* anchor, AppContext& context, QString customerId)
{
    Q_UNUSED(anchor);
    Q_UNUSED(context);
    Q_UNUSED(customerId);
    co_return;
}

} // namespace velto::customers
