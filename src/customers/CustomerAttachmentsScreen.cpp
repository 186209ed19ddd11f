#include "customers/CustomerAttachmentsScreen.h"

namespace velto::customers {

CustomerAttachmentsScreen::CustomerAttachmentsScreen(AppContext& context, QString customerId,
                                                     QString merchantId, QWidget* parent)
    : ui::Page(parent)
{
    Q_UNUSED(context);
    Q_UNUSED(customerId);
    Q_UNUSED(merchantId);
}

} // namespace velto::customers
