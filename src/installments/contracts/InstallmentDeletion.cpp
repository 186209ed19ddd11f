#include "installments/contracts/InstallmentDeletion.h"

namespace velto::installments {

QCoro::Task<DeleteOutcome> deleteInstallmentWithArchive(AppContext&, RowMap)
{
    co_return DeleteOutcome{};
}

} // namespace velto::installments
