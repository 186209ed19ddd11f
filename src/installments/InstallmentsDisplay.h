#pragma once

#include "core/RowMap.h"
#include "installments/InstallmentFilters.h"

#include <QDate>

// What a contract list shows of its loaded rows: the visible ones in their order, and their sums.
namespace velto::installments {

// The visible rows in load order; codes 4 and 5 sort them by customer name (plain character
// codes, a missing name as ""), 6 and 7 by due date (a missing one as 1 January 2100).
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

} // namespace velto::installments
