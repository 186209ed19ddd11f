/*
 * Turns one due page into a card: the base class receives the id, short name and chip, and the
 * constructor then adds the book, remaining amount and due date lines below. The row must already
 * have passed through withRemainingAndDaysLate, since the chip and the amount read values that
 * function adds. The card keeps its own copy of the row for later actions.
 */
#include "debtbooks/DuePageCard.h"

#include "common/views/ListPieces.h"
#include "core/Money.h"
#include "debtbooks/DebtBookRules.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::debtbooks {

namespace {

QString bookLine(const RowMap& page)
{
    // Only a missing or null book name gets the fallback; an empty one stays empty. Book "A", page
    // "B" and number 7 give "A - B (رقم: 7)", and without a number the bracket is left out.
    const QVariant book = page.embedded(QStringLiteral("debt_books")).value(QStringLiteral("name"));
    QString line = (book.isValid() && !book.isNull() ? book.toString() : QStringLiteral("دفتر بدون اسم")) +
                   QStringLiteral(" - ") + page.text(QStringLiteral("page_name"));
    const QString number = page.text(QStringLiteral("page_number"));
    if (!number.isEmpty())
        line += QStringLiteral(" (رقم: ") + number + QStringLiteral(")");
    return line;
}

} // namespace

DuePageCard::DuePageCard(DuePagesKind kind, const RowMap& page, bool selected, QWidget* parent)
    : DailyListCard(page.text(QStringLiteral("id")), shortCustomerName(page), duePageChip(kind, page).text,
                    duePageChip(kind, page).late ? ui::Theme::errorText : ui::Theme::amberDeep, selected,
                    parent),
      m_page(page)
{
    setObjectName(QStringLiteral("duePageCard"));
    auto* book = new QWidget(this);
    auto* bookRow = new QHBoxLayout(book);
    bookRow->setContentsMargins(0, 0, 0, 0);
    bookRow->setSpacing(8);
    bookRow->addWidget(ui::iconLabel(QStringLiteral("menu_book"), ui::Theme::secondaryText, 18, book), 0,
                       Qt::AlignTop);
    QLabel* bookText = ui::textLabel(bookLine(page), 14, QFont::Normal, book);
    bookText->setObjectName(QStringLiteral("bookLine"));
    bookText->setWordWrap(true);
    // Caps the wrapped text at two lines with 2 pixels to spare, so a long name cannot stretch the
    // card.
    bookText->setMaximumHeight(bookText->fontMetrics().lineSpacing() * 2 + 2);
    bookRow->addWidget(bookText, 1);
    lines()->addWidget(book);

    // The amount is the derived remaining_amount, not a column of the stored page.
    QWidget* remaining = views::iconLabelValueRow(
        QStringLiteral("payments"), QStringLiteral("المبلغ الباقي على الصفحة:"),
        formatAmount(debtAmount(page.value(QStringLiteral("remaining_amount")))) + QStringLiteral(" د.ع"),
        this);
    remaining->setObjectName(QStringLiteral("remainingLine"));
    // The value label is looked up by its object name within the row; if none is found the row
    // keeps its usual colour.
    if (auto* value = remaining->findChild<QLabel*>(QStringLiteral("rowValue")))
        ui::setTextColour(value, ui::Theme::errorText);
    lines()->addWidget(remaining);
    lines()->addWidget(
        views::iconLabelValueRow(QStringLiteral("event"), QStringLiteral("تاريخ الاستحقاق:"),
                                 leftToRight(dueDateText(page.text(QStringLiteral("due_date")))), this));
}

} // namespace velto::debtbooks
