#pragma once

// The embedded store the query and procedure targets run against: in memory, migrated as the
// application's file is, with one merchant's rows under fixed ids the seed inputs name.

#include "backend/local/query/Caller.h"
#include "backend/local/query/QueryEngine.h"
#include "backend/local/services/Procedures.h"
#include "backend/local/store/Database.h"
#include "core/Clock.h"

namespace velto::fuzz {

inline constexpr auto MerchantId = "00000000-0000-4000-8000-000000000001";
inline constexpr auto OtherMerchantId = "00000000-0000-4000-8000-000000000002";

class FuzzStore
{
public:
    // The one store of the process, opened and seeded at first use.
    static FuzzStore& instance();

    Result<RowList> execute(const Query& query) { return m_engine->execute(query, caller()); }
    // Runs a procedure and undoes whatever it wrote, so that every input meets the same rows.
    Result<QVariant> callAndUndo(const QString& name, const QVariantMap& params);
    static local::Caller caller() { return local::Caller::user(QLatin1String(MerchantId)); }

private:
    FuzzStore();
    void seed(const QString& table, const RowMap& row);

    class FixedClock : public Clock
    {
    public:
        QDateTime now() const override { return QDateTime(QDate(2025, 7, 15), QTime(10, 0)); }
    };

    FixedClock m_clock;
    local::Database m_db;
    std::unique_ptr<local::QueryEngine> m_engine;
    std::unique_ptr<local::Procedures> m_procedures;
};

} // namespace velto::fuzz
