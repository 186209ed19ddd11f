/*
 * Tells the merchant why a payment was refused, in the payment dialogs' common frame. The static
 * show builds the dialog, hands it to showPaymentDialog and resumes when the overlay ends.
 */
#include "installments/receive/PaymentRefusalDialog.h"

#include "installments/receive/PaymentDialogFrame.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QVBoxLayout>

namespace velto::installments {

PaymentRefusalDialog::PaymentRefusalDialog(const QString& reason, QWidget* parent)
    : ui::DialogContent(400, parent),
      m_close(new ui::FilledButton(QStringLiteral("اغلاق النافذة "), ui::Theme::red, QString(), this, 10))
{
    setObjectName(QStringLiteral("PaymentRefusalDialog"));
    // Created without a parent; paymentDialogLayout makes it a child of this dialog.
    auto* figure =
        new ui::IconFigure(QStringLiteral("error"), ui::Theme::red, 120, ui::IconFigure::Motion::Once);
    QVBoxLayout* layout = paymentDialogLayout(this, figure, QStringLiteral("تعذر حفظ القسط!"), reason);
    m_close->setMinimumHeight(44);
    layout->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

QCoro::Task<> PaymentRefusalDialog::show(const QWidget* screen, const QString& reason)
{
    // The value the dialog closes with is dropped, since the button and Escape mean the same here.
    co_await showPaymentDialog(screen, new PaymentRefusalDialog(reason));
}

} // namespace velto::installments
