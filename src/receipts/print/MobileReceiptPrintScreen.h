#pragma once

#include "receipts/PaymentReceiptData.h"
#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// The handheld receipt screen: the receipt at the printer's width, printed on a Bluetooth printer
// or the terminal's built-in one, shared, or announced by WhatsApp.
class MobileReceiptPrintScreen : public ui::Page
{
    Q_OBJECT
public:
    MobileReceiptPrintScreen(AppContext& context, PaymentReceiptData data, QWidget* parent = nullptr);

private:
    AppContext& m_context;
    PaymentReceiptData m_data;
};

} // namespace velto::receipts
