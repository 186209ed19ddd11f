/*
 * Builds the common body of the payment dialogs and opens them as overlays. A dialog first calls
 * paymentDialogLayout on itself and adds its buttons to the layout it gets back; the finished
 * widget then goes to showPaymentDialog. The content paints its own background, so the overlay's
 * surface and transition are switched off and the animation runs on the content instead.
 */
#include "installments/receive/PaymentDialogFrame.h"

#include "ui/Animations.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto::installments {

QVBoxLayout* paymentDialogLayout(QWidget* content, QWidget* figure, const QString& title, const QString& text)
{
    // The dialog draws its own surface, so that it grows and fades with its content.
    ui::setSurface(content, ui::Theme::background, 20);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    // From here `content` owns the figure, so callers may create it without a parent.
    figure->setParent(content);
    layout->addWidget(figure, 0, Qt::AlignHCenter);
    QLabel* titleLabel = ui::centredLabel(title, 20, QFont::Bold, content);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(titleLabel);
    QLabel* textLabel = ui::centredLabel(text, 15, QFont::Normal, content);
    textLabel->setObjectName(QStringLiteral("dialogText"));
    ui::setTextColour(textLabel, ui::Theme::captionText);
    layout->addWidget(textLabel);
    // Sets the buttons the caller adds a little further from the text than the layout's own
    // spacing does.
    layout->addSpacing(6);
    return layout;
}

QCoro::Task<QVariant> showPaymentDialog(const QWidget* screen, QWidget* content)
{
    ui::DialogOptions options;
    options.barrierDismissible = false;
    // Escape still closes the dialog although a tap outside does not, so callers must expect an
    // end without a button press.
    options.escapeDismissible = true;
    options.surface = false;
    options.transition = ui::DialogTransition::None;
    options.cornerRadius = 20;
    ui::fadeAndGrowIn(content, 700, 0.0, ui::easeOutBack(), QEasingCurve::OutCubic);
    return ui::showDialog(screen, content, options);
}

} // namespace velto::installments
