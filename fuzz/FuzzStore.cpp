/*
 * Keeps one in-memory store, seeded with a small merchant's data, for fuzz runs to call procedures
 * against. The first use opens the database, builds the query engine and the procedures on it, and
 * inserts fixed rows; a failure on the way ends the process. Calls then go through a transaction
 * that is rolled back, so the next input meets the same seeded rows and a crash does not depend on
 * the inputs before it.
 */
#include "FuzzStore.h"

#include "backend/local/store/Schema.h"

#include <cstdio>
#include <cstdlib>

namespace velto::fuzz {

// The store is built on the first call and reused by later ones, so opening and seeding are paid
// for once per process.
FuzzStore& FuzzStore::instance()
{
    static FuzzStore store;
    return store;
}

// The order matters: the engine needs the open database, the procedures need the engine, and
// `seed` inserts through the engine.
FuzzStore::FuzzStore()
{
    if (const Status opened = m_db.open(QStringLiteral(":memory:")); !opened) {
        fprintf(stderr, "the store did not open: %s\n", qPrintable(opened.error().toString()));
        std::abort();
    }
    m_engine = std::make_unique<local::QueryEngine>(m_db, m_clock, local::QueryEngine::Options{});
    m_procedures = std::make_unique<local::Procedures>(m_db, *m_engine, m_clock, local::Schema::instance());

    const QString m = QLatin1String(MerchantId);
    // Both merchants get a profile, with emails that differ because they are made from the id. The
    // rows after this belong to the first merchant only.
    for (const QString& id : {m, QString(QLatin1String(OtherMerchantId))})
        seed(QStringLiteral("users_full_profile"), RowMap{{"id", id},
                                                          {"display_name", QStringLiteral("تاجر")},
                                                          {"email", id + QStringLiteral("@mail")}});
    // Customer and group come before the installment that names their ids, and the payment comes
    // last, so each reference points to a row already there.
    seed(QStringLiteral("customers"), RowMap{{"id", QStringLiteral("00000000-0000-4000-8000-0000000000c1")},
                                             {"user_id", m},
                                             {"cust_name", QStringLiteral("علي")},
                                             {"cust_phone", QStringLiteral("+9647701234567")}});
    seed(QStringLiteral("groups"), RowMap{{"id", QStringLiteral("00000000-0000-4000-8000-0000000000a1")},
                                          {"user_id", m},
                                          {"group_name", QStringLiteral("السوق")}});
    seed(QStringLiteral("delegates"), RowMap{{"id", QStringLiteral("00000000-0000-4000-8000-0000000000d1")},
                                             {"user_id", m},
                                             {"username", QStringLiteral("ahmad")},
                                             {"password", QString(64, QLatin1Char('a'))}});
    // The amounts agree with the payment below: 1,000,000 in total less 100,000 paid leaves
    // 900,000.
    seed(QStringLiteral("installments"),
         RowMap{{"id", QStringLiteral("00000000-0000-4000-8000-0000000000e1")},
                {"user_id", m},
                {"customer_id", QStringLiteral("00000000-0000-4000-8000-0000000000c1")},
                {"group_id", QStringLiteral("00000000-0000-4000-8000-0000000000a1")},
                {"item_type", QStringLiteral("ثلاجة")},
                {"sale_price", 800000},
                {"total_with_interest", 1000000},
                {"monthly_payment", 100000},
                {"remaining_amount", 900000},
                {"start_date", QStringLiteral("2025-01-01")},
                {"due_date", QStringLiteral("2025-08-01")}});
    seed(QStringLiteral("payments"),
         RowMap{{"id", QStringLiteral("00000000-0000-4000-8000-0000000000f1")},
                {"user_id", m},
                {"installment_id", QStringLiteral("00000000-0000-4000-8000-0000000000e1")},
                {"customer_id", QStringLiteral("00000000-0000-4000-8000-0000000000c1")},
                {"amount_paid", 100000},
                {"payment_date", QStringLiteral("2025-06-01")}});
}

// Inserts one row as the system caller, not as a merchant. A refused row aborts, so fuzzing does
// not start on a half-filled store.
void FuzzStore::seed(const QString& table, const RowMap& row)
{
    Query q;
    q.table = table;
    q.kind = QueryKind::Insert;
    q.rows = {row};
    if (auto done = m_engine->execute(q, local::Caller::system()); !done) {
        fprintf(stderr, "seeding %s: %s\n", qPrintable(table), qPrintable(done.error().toString()));
        std::abort();
    }
}

Result<QVariant> FuzzStore::callAndUndo(const QString& name, const QVariantMap& params)
{
    // Filled inside the transaction and returned after it, so the caller sees the procedure's own
    // answer or error and not the "undo" failure, which is discarded.
    Result<QVariant> reply = QVariant();
    // The procedure's own transaction joins this one, which always fails and so rolls back.
    (void)m_db.transaction([&]() -> Status {
        reply = m_procedures->call(name, params, caller());
        // Returned even when the procedure succeeded, as this failure is what makes the
        // transaction roll back.
        return Status::failure(QStringLiteral("fuzz"), QStringLiteral("undo"));
    });
    return reply;
}

} // namespace velto::fuzz
