#pragma once

#include "receipts/PaymentReceiptData.h"
#include "receipts/documents/A5Receipt.h"
#include "receipts/documents/DocumentPreviewPage.h"

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// "معاينة قبل الطباعة" of the A5 receipt: one landscape A5 page, printed or shared as "وصل_دفع.pdf".
// The receipt is built afresh when the screen opens (the store's values are read again); a failed
// build is told in place of the page.
class A5ReceiptPreviewScreen : public DocumentPreviewPage
{
    Q_OBJECT
public:
    A5ReceiptPreviewScreen(AppContext& context, PaymentReceiptData data, QWidget* parent = nullptr);
    // The late installments list's copy centres the details' values.
    A5ReceiptPreviewScreen(AppContext& context, PaymentReceiptData data, A5ReceiptVariant variant,
                           QWidget* parent = nullptr);

    A5ReceiptVariant variant() const { return m_variant; }

private:
    A5ReceiptVariant m_variant;
};

} // namespace velto::receipts
