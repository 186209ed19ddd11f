/*
 * Supplies the stateless building blocks from which contract pages are put together. Facts and
 * amounts are read from a contract row, with Arabic texts standing in for absent values, and the
 * widgets are returned or added to a layout the caller owns. Messages pass through a check that
 * their page is still mounted.
 */
#include "installments/account/ContractPageParts.h"

#include "installments/account/ContractPaymentCard.h"
#include "installments/account/ContractPayments.h"
#include "ui/BackBar.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto::installments {

// The same string becomes the page's own title and the text of the bar, so the two cannot differ.
QWidget* contractPageBar(ui::Page* page, const QString& title)
{
    page->setTitle(title);
    return ui::backBar(page, title);
}

QLabel* contractSectionHeading(const QString& text, QWidget* parent)
{
    QLabel* heading = ui::textLabel(text, 18, QFont::Bold, parent);
    ui::setTextColour(heading, ui::Theme::textColor);
    return heading;
}

void addPaymentCards(QVBoxLayout* into, const RowList& payments, bool numbered, QWidget* parent)
{
    if (payments.isEmpty()) {
        QLabel* none = ui::centredLabel(QStringLiteral("لا توجد تسديدات بعد"), 15, QFont::Normal, parent);
        none->setObjectName(QStringLiteral("noPayments"));
        ui::setTextColour(none, ui::Theme::secondaryText);
        into->addWidget(none);
        return;
    }
    // The counter advances only when `numbered` is set: three payments then get 1, 2 and 3.
    // Otherwise each card receives 0, which it draws as an icon.
    int position = 0;
    for (const RowMap& payment : payments)
        into->addWidget(new ContractPaymentCard(payment, numbered ? ++position : 0, parent));
}

// The customer and group names come from records embedded in the contract row, while item and
// guarantor are its own columns. A guarantor of only spaces counts as none; any other name is
// shown as stored, without trimming.
QList<ContractFact> contractPartyFacts(const RowMap& row)
{
    const QString sponsor = row.text(QStringLiteral("sponsor_name"));
    const QString group = row.embedded(QStringLiteral("groups")).text(QStringLiteral("group_name"));
    return {
        {QStringLiteral("اسم العميل"),
         orUnavailable(row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"))),
         QStringLiteral("person")},
        {QStringLiteral("الصنف"), orUnavailable(row.text(QStringLiteral("item_type"))),
         QStringLiteral("inventory_2")},
        {QStringLiteral("اسم الكفيل"), sponsor.trimmed().isEmpty() ? QStringLiteral("لا يوجد كفيل") : sponsor,
         QStringLiteral("verified_user")},
        {QStringLiteral("اسم المجموعة"), group.isEmpty() ? QStringLiteral("لا توجد مجموعة") : group,
         QStringLiteral("groups")},
    };
}

// The first fact carries two sets of label, value and icon, so the start and due dates travel
// together as one entry.
QList<ContractFact> contractClosingFacts(const RowMap& row)
{
    const QString notes = row.text(QStringLiteral("notes"));
    return {
        {QStringLiteral("تاريخ البدء"), orUnavailable(row.text(QStringLiteral("start_date"))),
         QStringLiteral("event"), QStringLiteral("تاريخ الاستحقاق"),
         orUnavailable(row.text(QStringLiteral("due_date"))), QStringLiteral("event_available")},
        {QStringLiteral("الملاحظات"), notes.trimmed().isEmpty() ? QStringLiteral("لا توجد ملاحظات") : notes,
         QStringLiteral("notes")},
    };
}

// Going through storedAmount() lets a text column work too: "1250.50" is read as 1250.5 and then
// formatted.
QString storedAmountText(const RowMap& row, const QString& column)
{
    return contractAmountText(storedAmount(row.value(column)));
}

void showDetailsSnack(QWidget* page, const QString& text, bool failure)
{
    // A load can report after its page has gone, so a message for an unmounted page is dropped. A
    // widget with no enclosing page still gets its snack bar.
    const ui::Page* shown = ui::Page::enclosing(page);
    if (shown && !shown->isMounted())
        return;
    ui::SnackBarOptions options;
    options.text = text;
    options.style = failure ? ui::SnackBarOptions::Style::Red : ui::SnackBarOptions::Style::Dark;
    options.durationSeconds = 4;
    ui::showSnackBar(page, options);
}

} // namespace velto::installments
