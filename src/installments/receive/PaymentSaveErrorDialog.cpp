/*
 * Reports a failed save in the payment dialogs' common frame, with a fixed text in place of a
 * reason from the caller. Its show waits for the overlay to end and passes no result on.
 */
#include "installments/receive/PaymentSaveErrorDialog.h"

#include "installments/receive/PaymentDialogFrame.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QVBoxLayout>

namespace velto::installments {

PaymentSaveErrorDialog::PaymentSaveErrorDialog(QWidget* parent)
    : ui::DialogContent(400, parent),
      m_close(new ui::FilledButton(QStringLiteral("إغلاق"), ui::Theme::red, QString(), this, 10))
{
    setObjectName(QStringLiteral("PaymentSaveErrorDialog"));
    auto* figure =
        new ui::IconFigure(QStringLiteral("sync_problem"), ui::Theme::red, 120, ui::IconFigure::Motion::Once);
    // Two sentences on two lines. The five seconds are advice only: no timer runs here, and the
    // close button works at once.
    const QString text = QStringLiteral("لا يمكن استلام قسط آخر لهذا الشخص مباشرة.") + QLatin1Char('\n') +
                         QStringLiteral("يرجى الانتظار 5 ثوانٍ على الأقل قبل المحاولة مرة أخرى.");
    QVBoxLayout* layout = paymentDialogLayout(this, figure, QStringLiteral("فشل في حفظ القسط هذا !"), text);
    m_close->setMinimumHeight(44);
    layout->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

QCoro::Task<> PaymentSaveErrorDialog::show(const QWidget* screen)
{
    // The dialog closes without a choice to report, so the awaited value is not used.
    co_await showPaymentDialog(screen, new PaymentSaveErrorDialog);
}

} // namespace velto::installments
