/*
 * Confirms a saved payment and offers to print its receipt or send it by WhatsApp. The dialog
 * keeps its own receipt but only guarded pointers to the screen and the flow, because either can
 * be destroyed while it is open; both actions check them first. Printing goes to the receipt
 * hand-off, and the message goes through the flow, whose notice is then shown on the screen.
 * Neither action closes the dialog once it has started.
 */
#include "installments/receive/PaymentSavedDialog.h"

#include "common/views/NoticeSnackBar.h"
#include "installments/receive/PaymentDialogFrame.h"
#include "receipts/ReceiptPrinterLookup.h"
#include "receipts/print/ReceiptHandOff.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"
#include "ui/WhatsAppMark.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velto::installments {

PaymentSavedDialog::PaymentSavedDialog(QWidget* screen, ReceiveInstallmentFlow& flow, PaymentReceipt receipt,
                                       QWidget* parent)
    : ui::DialogContent(420, parent), m_screen(screen), m_flow(&flow), m_receipt(std::move(receipt)),
      m_print(new ui::FilledButton(QStringLiteral("نعم، اطبع"), ui::Theme::primary, QStringLiteral("print"),
                                   this, 10)),
      m_close(new ui::FilledButton(QStringLiteral("إغلاق"), ui::Theme::red, QString(), this, 10)),
      m_whatsApp(
          new ui::FilledButton(QStringLiteral("إرسال رسالة واتساب"), ui::Theme::green, QString(), this, 10))
{
    setObjectName(QStringLiteral("PaymentSavedDialog"));
    auto* figure =
        new ui::IconFigure(QStringLiteral("task_alt"), ui::Theme::green, 180, ui::IconFigure::Motion::Once);
    QVBoxLayout* layout = paymentDialogLayout(this, figure, QStringLiteral("تم حفظ القسط بنجاح !"),
                                              QStringLiteral(" هل تود بطباعة وصل استلام للعميل ؟"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Equal stretch gives both buttons the same width, whatever the length of their texts.
    for (QPushButton* button : {m_print, m_close}) {
        button->setMinimumHeight(44);
        row->addWidget(button, 1);
    }
    layout->addLayout(row);
    m_whatsApp->setIcon(QIcon(ui::whatsAppMark(20, ui::Theme::white)));
    m_whatsApp->setIconSize(QSize(20, 20));
    m_whatsApp->setMinimumHeight(44);
    layout->addWidget(m_whatsApp);

    connect(m_print, &QPushButton::clicked, this, &PaymentSavedDialog::print);
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without an owner.
    connect(m_whatsApp, &QPushButton::clicked, this, [this] { sendWhatsApp(); });
}

void PaymentSavedDialog::print()
{
    // With the flow or the screen gone there is nothing to print from, so the button just closes
    // the dialog.
    if (!m_flow || !m_screen) {
        ui::closeOverlay(this);
        return;
    }
    receipts::startReceiptHandOff(m_screen, this, m_flow->context(),
                                  receipts::ReceiptPrinterLookup::heldBy(*m_flow), m_receipt);
}

QCoro::Task<> PaymentSavedDialog::sendWhatsApp()
{
    // A local copy, because the dialog may be closed and deleted while the message is being sent.
    // After the await below only locals are used, never a member.
    const QPointer<QWidget> screen = m_screen;
    if (!m_flow || !screen) {
        ui::SnackBarOptions options;
        options.text =
            QStringLiteral("⚠️ لا توجد بيانات قسط لإرسال رسالة واتساب");
        options.style = ui::SnackBarOptions::Style::Orange;
        // Shown over the dialog itself, as the screen may be what is missing.
        ui::showSnackBar(this, options);
        co_return;
    }
    // The flow reads the note afresh from the sheet's fields, as they stand now.
    const PaymentReceipt receipt = m_receipt;
    const std::optional<Notice> notice = co_await m_flow->sendPaymentMessage(receipt);
    // The notice goes to the screen, which can outlive the dialog; with no notice or no screen
    // left, the send ends silently.
    if (notice && screen)
        showNotice(screen, *notice);
}

QCoro::Task<> PaymentSavedDialog::show(QWidget* screen, ReceiveInstallmentFlow& flow, PaymentReceipt receipt)
{
    co_await showPaymentDialog(screen, new PaymentSavedDialog(screen, flow, std::move(receipt)));
}

} // namespace velto::installments
