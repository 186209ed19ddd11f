#pragma once

#include "receipts/EscPos.h"
#include "receipts/PaymentReceiptData.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class BusyButton;
class BusyIndicator;
class ClampedLabel;
class ToggleSwitch;
} // namespace velto::ui

namespace velto::receipts {

class DesktopReceiptPrintState;
class PaymentReceiptView;

// The desktop receipt screen of one roll: the receipt as it will print, a status line about the
// merchant's saved printer, and the actions print (the receipt as an image, straight to that
// printer), share, WhatsApp and close. The 58 mm and 80 mm screens differ only in the receipt's
// form, the preview box's padding and the width the image is sent at.
class DesktopReceiptPrintScreen : public ui::Page
{
    Q_OBJECT
public:
    DesktopReceiptPrintScreen(AppContext& context, PaymentReceiptData data, ReceiptRoll roll,
                              QWidget* parent = nullptr);

    DesktopReceiptPrintState& state() const { return *m_state; }
    const PaymentReceiptData& data() const { return m_data; }
    PaymentReceiptView* receiptView() const { return m_view; }
    // The white box around the receipt: what the print and the share capture.
    QWidget* previewBoundary() const { return m_box; }
    ui::ToggleSwitch* innerPrinterSwitch() const { return m_switch; }
    QPushButton* whatsAppButton() const { return m_whatsApp; }
    QPushButton* shareButton() const { return m_share; }
    ui::BusyButton* printButton() const { return m_print; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* printerSettingsButton() const { return m_settings; }
    ui::ClampedLabel* statusLabel() const { return m_status; }
    QLabel* statusIcon() const { return m_statusIcon; }
    ui::BusyIndicator* statusSpinner() const { return m_statusSpinner; }

    QCoro::Task<> printDesktopReceipt();
    QCoro::Task<> sendWhatsApp();
    // The printer settings; when they close with a printer type the printer is looked up again.
    QCoro::Task<> showPrinterSettings();

private:
    QWidget* buildTopBar();
    QWidget* buildPreview(ReceiptRoll roll);
    QWidget* buildBottomPanel();
    void render();

    AppContext& m_context;
    PaymentReceiptData m_data;
    DesktopReceiptPrintState* m_state;
    PaymentReceiptView* m_view = nullptr;
    QWidget* m_box = nullptr;
    ui::ToggleSwitch* m_switch = nullptr;
    QPushButton* m_whatsApp = nullptr;
    QPushButton* m_share = nullptr;
    ui::BusyButton* m_print = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_settings = nullptr;
    ui::ClampedLabel* m_status = nullptr;
    QLabel* m_statusIcon = nullptr;
    ui::BusyIndicator* m_statusSpinner = nullptr;
};

} // namespace velto::receipts
