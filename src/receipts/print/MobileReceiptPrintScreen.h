#pragma once

#include "receipts/PaymentReceiptData.h"
#include "receipts/print/HandheldPrinting.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>

class QScrollArea;

namespace velto {
struct AppContext;
}

namespace velto::receipts {

class HandheldPrintPanel;
class HandheldReceiptBar;
class MobileReceiptPrintState;
class PaymentReceiptView;
class ReceiptStage;

// The handheld receipt screen: the receipt at the printer's width, printed on a Bluetooth printer
// or the terminal's built-in one, shared, or announced by WhatsApp. Once the store header has
// loaded and the receipt has been painted it starts a Bluetooth print by itself, once.
class MobileReceiptPrintScreen : public ui::Page
{
    Q_OBJECT
public:
    MobileReceiptPrintScreen(AppContext& context, PaymentReceiptData data, QWidget* parent = nullptr);

    MobileReceiptPrintState* state() const { return m_state; }
    // The receipt at its real size: what is printed and shared.
    QWidget* captureBoundary() const { return m_boundary; }
    PaymentReceiptView* receiptView() const { return m_view; }
    ReceiptStage* stage() const { return m_stage; }
    HandheldReceiptBar* bar() const { return m_bar; }
    HandheldPrintPanel* panel() const { return m_panel; }
    // True once the receipt has been laid out and painted.
    bool receiptShown() const;

    const HandheldPrintTimings& timings() const { return m_timings; }
    // Before the screen opens (the screen's first turn of the event loop).
    void setTimings(const HandheldPrintTimings& timings) { m_timings = timings; }

    // A failure of a print run told in a dialog with "موافق"; completes once it is closed. Nothing
    // on a closed screen.
    QCoro::Task<> showPrintError(QString title, QString message);
    // "واتساب": the payment message to the customer.
    QCoro::Task<> sendWhatsApp();
    // "مشاركة": the receipt as a picture.
    QCoro::Task<> shareReceipt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The four tasks of the opening, none waiting for another.
    void open();
    QCoro::Task<> loadHeaderThenPrint();
    void printAgain();
    void render();

    AppContext& m_context;
    MobileReceiptPrintState* m_state;
    HandheldPrintTimings m_timings;
    HandheldReceiptBar* m_bar;
    QScrollArea* m_scroll;
    QWidget* m_boundary;
    PaymentReceiptView* m_view;
    ReceiptStage* m_stage;
    HandheldPrintPanel* m_panel;
    int m_shownWidth = 0;
    bool m_headerShown = false;
    bool m_painted = false;
};

} // namespace velto::receipts
