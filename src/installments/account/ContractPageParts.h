#pragma once

#include "core/RowMap.h"
#include "installments/account/ContractFactsCard.h"

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace velto::ui {
class Page;
}

namespace velto::installments {

// The parts the two contract pages draw alike.

// The page's bar: the back arrow, then `title` in the middle.
QWidget* contractPageBar(ui::Page* page, const QString& title);
// A bold heading of a section, 18 points.
QLabel* contractSectionHeading(const QString& text, QWidget* parent);
// The payment cards of `payments` in their order into `into`, numbered from 1 when `numbered`,
// or the grey line "لا توجد تسديدات بعد".
void addPaymentCards(QVBoxLayout* into, const RowList& payments, bool numbered, QWidget* parent);
// The facts both pages show first: customer, item, guarantor, group.
QList<ContractFact> contractPartyFacts(const RowMap& row);
// The facts both pages show last: the start and due days, the notes.
QList<ContractFact> contractClosingFacts(const RowMap& row);
// A stored amount with "#,##0.##"; missing counts 0.
QString storedAmountText(const RowMap& row, const QString& column);
// Shows `text` in a 4-second floating snack bar on `page` while it is shown; red for a failure.
void showDetailsSnack(QWidget* page, const QString& text, bool failure);

} // namespace velto::installments
