#include "backend/local/store/Database.h"
#include "backend/local/store/Migrations.h"

namespace velto::local {

Status indexPaymentsByDay(Database& db)
{
    // The day's payments (the home figures, the payments log on opening) are a few thousand of a
    // merchant's million: without this index each of those reads walked every payment of the
    // merchant. It ends in the log's order, so the day's rows come out in it without a sort.
    return db.exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"payments_user_id_payment_date_created_at_idx\" "
                       "ON \"payments\" (\"user_id\", \"payment_date\", \"created_at\")"));
}

Status indexInstallmentsByDueDate(Database& db)
{
    // The late and the due-today lists are a merchant's contracts by their due day, latest first:
    // without this index each page of them sorted every contract of the merchant again.
    return db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"installments_user_id_due_date_idx\" "
                                  "ON \"installments\" (\"user_id\", \"due_date\")"));
}

Status indexInstallmentsByStartDay(Database& db)
{
    // Today's contracts are a merchant's contracts begun on one day: without this index that list
    // walked every contract of the merchant. A payment leaves the first day as it is, so it never
    // writes to this index.
    return db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"installments_user_id_start_date_idx\" "
                                  "ON \"installments\" (\"user_id\", \"start_date\")"));
}

} // namespace velto::local
