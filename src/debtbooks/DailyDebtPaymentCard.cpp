/*
 * Fills one list card from a payment row: the base card takes the id, the customer, the caption
 * and the tick, and the constructor adds the lines below them. The row is read once, during
 * construction, so a changed payment needs a new card.
 */
#include "debtbooks/DailyDebtPaymentCard.h"

#include "common/views/ListPieces.h"
#include "core/Money.h"
#include "debtbooks/DailyDebtPaymentsState.h"
#include "debtbooks/DebtBookRules.h"
#include "ui/Icons.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velto::debtbooks {

DailyDebtPaymentCard::DailyDebtPaymentCard(const RowMap& payment, bool selected, QWidget* parent)
    : DailyListCard(payment.text(QStringLiteral("id")),
                    dailyPaymentCustomer(payment, QStringLiteral("بدون اسم عميل")),
                    QStringLiteral("تسديد اليوم"), ui::Theme::primary, selected, parent)
{
    setObjectName(QStringLiteral("dailyDebtPaymentCard"));
    auto* book = new QWidget(this);
    auto* bookRow = new QHBoxLayout(book);
    bookRow->setContentsMargins(0, 0, 0, 0);
    bookRow->setSpacing(8);
    // The icon is held at the top so that it stays beside the first line when a long book and page
    // text wraps.
    bookRow->addWidget(ui::iconLabel(QStringLiteral("menu_book"), ui::Theme::primary, 18, book), 0,
                       Qt::AlignTop);
    QLabel* bookText = ui::textLabel(
        dailyPaymentBookLine(payment, QStringLiteral("بدون اسم دفتر"), QStringLiteral("بدون اسم صفحة"), true),
        14, QFont::Normal, book);
    bookText->setObjectName(QStringLiteral("bookLine"));
    bookText->setWordWrap(true);
    bookRow->addWidget(bookText, 1);
    lines()->addWidget(book);

    // debtAmount reads a missing or unreadable amount as 0, so the line then shows zero and is not
    // dropped.
    lines()->addWidget(views::iconLabelValueRow(
        QStringLiteral("payments"), QStringLiteral("المبلغ المسدد:"),
        formatAmount(debtAmount(payment.value(QStringLiteral("amount_paid")))) + QStringLiteral(" د.ع"),
        this));
    // The day is isolated as left-to-right text, so its parts keep their order inside the Arabic
    // card.
    lines()->addWidget(views::iconLabelValueRow(QStringLiteral("event"), QStringLiteral("تاريخ التسديد:"),
                                                leftToRight(dailyPaymentDay(payment)), this));
    // Trimming comes before the test, so a note of nothing but spaces adds no line.
    const QString note = payment.text(QStringLiteral("payment_note")).trimmed();
    if (!note.isEmpty()) {
        QWidget* noteLine =
            views::iconLabelValueRow(QStringLiteral("notes"), QStringLiteral("ملاحظة:"), note, this);
        noteLine->setObjectName(QStringLiteral("noteLine"));
        lines()->addWidget(noteLine);
    }
}

} // namespace velto::debtbooks
