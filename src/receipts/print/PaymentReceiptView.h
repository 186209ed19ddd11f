#pragma once

#include "receipts/PaymentReceiptData.h"
#include "receipts/StoreHeader.h"

#include <QWidget>

#include <optional>

namespace velto {
class Clock;
}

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
//
// Black on white paper, right to left. The handheld forms are exactly the receipt width wide, the
// 58 mm form 384; the 80 mm form asks for 576 and takes less when its parent gives less. The texts
// that vary carry object names ("storeName", "printTime", "customerName", "item", "amountBefore",
// "amountPaid", "amountRemaining", "paymentDate", "dueDate", "note", "phoneLine", "storeNote",
// "dashedRule", "creditLine"; the logo is "logo").
class PaymentReceiptView : public QWidget
{
    Q_OBJECT
public:
    // `printWidth` is the receipt width in dots of the handheld forms (384 by default). The print
    // time is read from `clock` when one is given, else from the system's local time.
    PaymentReceiptView(ReceiptForm form, PaymentReceiptData data, std::optional<StoreHeader> header,
                       int printWidth = 384, QWidget* parent = nullptr, const Clock* clock = nullptr);

    ReceiptForm form() const { return m_form; }
    int printWidth() const { return m_printWidth; }
    // Lays the receipt out again with the header (and a fresh print time).
    void setHeader(std::optional<StoreHeader> header);
    void setForm(ReceiptForm form, int printWidth);
    // The line at the foot of the receipt; the build's credit line unless a screen gives its own.
    void setCreditLine(const QString& text);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // Keeps the view at least as tall as its lines need at its width, whatever its parent does
    // with heights.
    void holdHeight(int width);

    ReceiptForm m_form;
    PaymentReceiptData m_data;
    std::optional<StoreHeader> m_header;
    int m_printWidth;
    const Clock* m_clock;
    QString m_creditLine;
    QWidget* m_lines = nullptr;
};

} // namespace velto::receipts
