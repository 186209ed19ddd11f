/*
 * Lays out one payment as a row of badge, amount with date, and an optional note button.
 * Everything is built in the constructor from the payment row, which is not kept: the note's text
 * is copied into the click handler. The object names given to the two labels are used again in
 * showEvent() to align them.
 */
#include "installments/account/ContractPaymentCard.h"

#include "installments/account/ContractFactsCard.h"
#include "installments/account/ContractPayments.h"
#include "installments/account/PaymentNoteDialog.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::installments {

ContractPaymentCard::ContractPaymentCard(const RowMap& payment, int position, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ContractPaymentCard"));
    // A QWidget subclass without its own paintEvent draws a style sheet background only when this
    // attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(this, ui::Theme::white, 12, ui::Theme::divider);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);

    // Positions start at 1, so 0 is free to mean "unnumbered" and selects the icon.
    QLabel* badge = position > 0 ? ui::textLabel(QString::number(position), 14, QFont::Bold, this)
                                 : ui::iconLabel(QStringLiteral("payments"), ui::Theme::primary, 20, this);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setAttribute(Qt::WA_StyledBackground);
    // A radius of 18 is half the fixed side of 36, which makes the badge a circle.
    ui::setSurface(badge, ui::Theme::tealMist, 18);
    ui::setTextColour(badge, ui::Theme::primaryDark);
    row->addWidget(badge);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const double amount = storedAmount(payment.value(QStringLiteral("amount_paid")));
    QLabel* amountLabel =
        ui::textLabel(contractAmountText(amount) + QStringLiteral(" د.ع"), 15, QFont::Bold, this);
    amountLabel->setObjectName(QStringLiteral("amount"));
    texts->addWidget(amountLabel);
    // The date is shown as the stored text, without parsing, so an unusual value still appears as
    // it is.
    QLabel* day = ui::textLabel(payment.text(QStringLiteral("payment_date")), 13, QFont::Normal, this);
    day->setObjectName(QStringLiteral("paymentDate"));
    ui::setTextColour(day, ui::Theme::secondaryText);
    texts->addWidget(day);
    row->addLayout(texts, 1);

    // Trimming first means a note of only spaces creates no button and m_note stays null; callers
    // of noteButton() must allow for that.
    const QString note = payment.text(QStringLiteral("notes")).trimmed();
    if (!note.isEmpty()) {
        m_note = new QToolButton(this);
        m_note->setObjectName(QStringLiteral("noteButton"));
        m_note->setToolTip(QStringLiteral("عرض الملاحظة"));
        m_note->setIcon(ui::icon(QStringLiteral("sticky_note_2"), ui::Theme::primary, 22));
        m_note->setIconSize(QSize(22, 22));
        ui::makeBare(m_note);
        row->addWidget(m_note);
        // `note` is captured by value because the click comes long after the constructor's local
        // variables and the `payment` reference have ended.
        connect(m_note, &QToolButton::clicked, this,
                [this, note] { PaymentNoteDialog::showNote(this, note); });
    }
}

void ContractPaymentCard::showEvent(QShowEvent* event)
{
    // The names must match those set in the constructor. This runs on each show, before the base
    // class handles the event.
    alignToLineStart(this, {QStringLiteral("amount"), QStringLiteral("paymentDate")});
    QWidget::showEvent(event);
}

} // namespace velto::installments
