#pragma once

#include "core/RowMap.h"
#include "installments/InstallmentFilters.h"
#include "installments/InstallmentRow.h"

#include <QDate>
#include <QList>

#include <optional>

// What a contract list shows of its loaded rows: the visible ones in their order, and their sums.
namespace velto::installments {

// What every redraw reads of a loaded row, read once when the rows arrive: a list of 100,000
// contracts is redrawn far more often than it is loaded.
struct InstallmentFacts
{
    double remaining = 0;
    double monthly = 0;
    std::optional<DueMoment> due;
    QString lowerName;    // the customer's name lower-cased, "" when missing
    int nameRank = 0;     // the name's place among the loaded names in character-code order
    bool hasName = false; // the embedded customer has a name
};
QList<InstallmentFacts> installmentFactsOf(const RowList& rows);

// Where finished contracts show: the merchant's window lists them only under the code for them;
// the delegate's lists them under every code but the due one (code 1 asks for open contracts).
enum class FinishedRows
{
    OnlyUnderFinishedCode,
    UnlessDueCode,
};

// The positions in `rows` of the visible rows (`isRowVisible`) in load order; codes 4 and 5 sort
// them by customer name (plain character codes, a missing name as ""), 6 and 7 by due date (a
// missing one as 1 January 2100). `facts` are those of `rows`.
QList<qsizetype> visibleInstallments(const RowList& rows, const QList<InstallmentFacts>& facts, int code,
                                     const InstallmentSearch& search, const QDate& today,
                                     FinishedRows finished = FinishedRows::OnlyUnderFinishedCode);

// The same as rows.
RowList installmentsDisplayFilter(const RowList& rows, int code, const InstallmentSearch& search,
                                  const QDate& today);

// The sums under a shown list.
struct InstallmentsSummary
{
    double remaining = 0; // total left to pay
    int count = 0;        // contracts
    double monthly = 0;   // total of the periodic payments
};
InstallmentsSummary summarizeInstallments(const RowList& visible);
InstallmentsSummary summarizeInstallments(const QList<InstallmentFacts>& facts,
                                          const QList<qsizetype>& shown);

} // namespace velto::installments
