/*
 * Builds a fixed message dialog on the payment dialogs' layout and opens it through their show
 * helper. The constructor fills the layout and adds one button that closes the overlay; the static
 * show creates the dialog and waits for the helper to finish.
 */
#include "home/lists/NoPhoneDialog.h"

#include "installments/receive/PaymentDialogFrame.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto::home {

NoPhoneDialog::NoPhoneDialog(QWidget* parent)
    : ui::DialogContent(380, parent),
      m_close(new ui::FilledButton(QStringLiteral("إغلاق"), ui::Theme::red, QString(), this, 10))
{
    setObjectName(QStringLiteral("NoPhoneDialog"));
    // The error mark the payment dialogs draw.
    auto* figure =
        new ui::IconFigure(QStringLiteral("error"), ui::Theme::red, 120, ui::IconFigure::Motion::Once);
    QVBoxLayout* layout = installments::paymentDialogLayout(
        this, figure, QStringLiteral("فشل في إرسال الرسالة!"), QStringLiteral("هذا العميل لا يملك رقم هاتف"));
    // The shared layout makes this label, so it is looked up by object name; when none matches,
    // the font stays as it was.
    if (auto* text = findChild<QLabel*>(QStringLiteral("dialogText")))
        text->setFont(ui::Theme::pixelFont(14));
    m_close->setObjectName(QStringLiteral("closeNoPhone"));
    m_close->setMinimumHeight(44);
    layout->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

QCoro::Task<> NoPhoneDialog::show(const QWidget* screen)
{
    co_await installments::showPaymentDialog(screen, new NoPhoneDialog);
}

} // namespace velto::home
