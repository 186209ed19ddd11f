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

} // namespace velto::local
