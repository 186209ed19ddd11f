#pragma once

#include "backend/Query.h"
#include "backend/local/Caller.h"
#include "common/core/Result.h"

namespace velto {
class Clock;
}

namespace velto::local {

class Database;

// Runs the data backend's query model against the store: parses the select text (columns,
// aliases, embeds), checks every name against the schema, compiles parameterised SQL with the
// caller's row security, and decodes the rows. Writes run in one transaction each.
class QueryEngine
{
public:
    struct Options
    {
        // The configuration table answers only requests whose "x-app-key" header holds this.
        QString appKey;
    };

    QueryEngine(Database& db, const Clock& clock, Options options);

    Result<RowList> execute(const Query& query, const Caller& caller);

private:
    Database& m_db;
    const Clock& m_clock;
    Options m_options;
};

} // namespace velto::local
