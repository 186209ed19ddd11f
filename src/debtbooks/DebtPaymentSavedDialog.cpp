/*
 * Builds the dialog that confirms a saved payment and shows it through one awaitable call: show()
 * creates a new dialog, hands it to the shared payment dialog code and finishes when the overlay
 * closes.
 */
#include "debtbooks/DebtPaymentSavedDialog.h"

#include "installments/receive/PaymentDialogFrame.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QVBoxLayout>

namespace velto::debtbooks {

DebtPaymentSavedDialog::DebtPaymentSavedDialog(QWidget* parent)
    : ui::DialogContent(400, parent),
      m_close(new ui::FilledButton(QStringLiteral("اغلاق النافذة "), ui::Theme::primary, QString(), this, 10))
{
    setObjectName(QStringLiteral("DebtPaymentSavedDialog"));
    auto* figure = new ui::IconFigure(QStringLiteral("check_circle"), ui::Theme::green, 120,
                                      ui::IconFigure::Motion::Once);
    // The shared layout takes the figure and both texts, so the button added after it lands at the
    // bottom.
    QVBoxLayout* layout =
        installments::paymentDialogLayout(this, figure, QStringLiteral("تم حفظ الدفعة بنجاح"),
                                          QStringLiteral("لقد تم استحصال مبلغ من الزبون "));
    m_close->setMinimumHeight(44);
    layout->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

QCoro::Task<> DebtPaymentSavedDialog::show(const QWidget* screen)
{
    co_await installments::showPaymentDialog(screen, new DebtPaymentSavedDialog);
}

} // namespace velto::debtbooks
