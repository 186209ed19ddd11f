#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velto {
struct AppContext;
}

namespace velto::installments {

// How the deletion of a finished contract ended; `text` is what the merchant is told.
struct DeleteOutcome
{
    enum class Kind
    {
        Deleted, // archived with every payment and deleted, in one transaction
        Refused, // the contract still owes (checked on the stored row): nothing written
        Gone,    // already deleted elsewhere: nothing written
        Failed,  // nothing written
    };
    Kind kind = Kind::Failed;
    QString text; // empty when nothing is to be shown (no signed-in merchant)
};

// What the merchant is told when a contract that still owes is to be deleted.
QString remainingRefusalText();

// Archives the contract and all its payments and deletes them, in one backend transaction. The
// store decides on its stored row; `row` gives only the contract's id. Without a signed-in
// merchant nothing is asked and nothing is to be shown.
QCoro::Task<DeleteOutcome> deleteInstallmentWithArchive(AppContext& context, RowMap row);

} // namespace velto::installments
