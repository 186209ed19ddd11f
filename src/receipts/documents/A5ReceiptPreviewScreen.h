#pragma once

#include "receipts/PaymentReceiptData.h"
#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// "معاينة قبل الطباعة" of the A5 receipt: one landscape A5 page, printed or shared as "وصل_دفع.pdf".
class A5ReceiptPreviewScreen : public ui::Page
{
    Q_OBJECT
public:
    A5ReceiptPreviewScreen(AppContext& context, PaymentReceiptData data, QWidget* parent = nullptr);

private:
    AppContext& m_context;
    PaymentReceiptData m_data;
};

} // namespace velto::receipts
