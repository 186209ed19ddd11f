#pragma once

#include "receipts/PaymentReceiptData.h"
#include "receipts/StoreHeader.h"

#include <QWidget>

#include <optional>

namespace velto::receipts {

// The four forms of the receipt: the same lines in the same order at different sizes.
enum class ReceiptForm
{
    HandheldNarrow, // handheld screen, receipt width below 576 dots
    HandheldWide,   // handheld screen, receipt width 576 or more
    Desktop58,      // DesktopReceiptPrintScreen58
    Desktop80       // DesktopReceiptPrintScreen80
};

// The payment receipt laid out as a view: the one source of every receipt image that is printed or
// shared. The print time on it is the local time when it was last laid out.
class PaymentReceiptView : public QWidget
{
    Q_OBJECT
public:
    // `printWidth` is the receipt width in dots of the handheld forms (384 by default).
    PaymentReceiptView(ReceiptForm form, PaymentReceiptData data, std::optional<StoreHeader> header,
                       int printWidth = 384, QWidget* parent = nullptr);

    ReceiptForm form() const { return m_form; }
    // Lays the receipt out again with the header (and a fresh print time).
    void setHeader(std::optional<StoreHeader> header);
    void setForm(ReceiptForm form, int printWidth);

private:
    void rebuild();

    ReceiptForm m_form;
    PaymentReceiptData m_data;
    std::optional<StoreHeader> m_header;
    int m_printWidth;
};

} // namespace velto::receipts
