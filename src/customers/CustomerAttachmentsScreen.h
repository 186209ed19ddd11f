#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::customers {

// The attachment photos of one account as a grid of nine cells; a photo opens enlarged.
class CustomerAttachmentsScreen : public ui::Page
{
    Q_OBJECT
public:
    CustomerAttachmentsScreen(AppContext& context, QString customerId, QString merchantId,
                              QWidget* parent = nullptr);
};

} // namespace velto::customers
