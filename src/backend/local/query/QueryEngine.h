#pragma once

#include "backend/Query.h"
#include "backend/local/query/Caller.h"
#include "backend/local/query/RowDecoder.h"
#include "backend/local/query/RowSecurity.h"
#include "core/Result.h"

#include <QByteArray>
#include <QHash>

#include <memory>

namespace velto {
class Clock;
}

namespace velto::local {

class Database;
class Schema;
struct Plan;
struct TableDef;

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
        // The tables queried; the backend's own schema unless a test brings its own.
        const Schema* schema = nullptr;
    };

    QueryEngine(Database& db, const Clock& clock, Options options);

    Result<RowList> execute(const Query& query, const Caller& caller);

private:
    struct Fetched;
    // The rows of `plan`: a to-many embed's for `parentKeys` (a JSON array), a to-one embed's
    // read by key for `keys`, which `keyedBy` holds.
    Result<Fetched> run(const Plan& plan, const QString& parentKeys, SharedValues* shared,
                        const QVariantList* keys = nullptr, SharedValues::KeyedRows* keyedBy = nullptr);
    // Reads the rows of the keys the to-one embed `embed` of `plan` has not read yet.
    Status readByKey(const Plan& plan, int embed, SharedValues& shared);
    // The order keys of the page's row named `row` (see Plan::lastRowIndex), read while the
    // page's statement is open, so from the same state of the file.
    Result<QVariantList> orderKeysOf(const Plan& plan, const QVariant& row);
    Result<RowList> select(const TableDef& table, const Query& query, const Caller& caller,
                           const QVariantList* rowids);
    // A select's statement compiled from the request; `request` receives its page request when
    // a next page can continue after its last row, and a continued page takes the rows its
    // cursor shares.
    Result<Plan> compilePage(const TableDef& table, const Query& query, const Caller& caller,
                             const RowSecurity::Context& context, const QVariantList* rowids,
                             const QByteArray& shape, QString& request,
                             std::shared_ptr<SharedValues>& shared);
    // The written rows in the request's select shape, when it asks for them.
    Status returning(const TableDef& table, const Query& query, const Caller& caller,
                     const QVariantList& rowids, RowList& out);
    Result<RowList> insert(const TableDef& table, const Query& query, const Caller& caller, bool upsert);
    Result<RowList> update(const TableDef& table, const Query& query, const Caller& caller);
    Result<RowList> remove(const TableDef& table, const Query& query, const Caller& caller);
    Result<QVariantList> matchingRows(const TableDef& table, const Query& query, const Caller& caller,
                                      int action, const QStringList& written);

    // The last page of a paged select. The next page of the same request continues after its
    // last row, while nothing was written in between, instead of skipping the rows again.
    struct PageCursor
    {
        qint64 nextOffset = -1;
        QVariantList lastKeys;
        qint64 changes = -1;
        qint64 dataVersion = -1;
        // What the pages so far share; valid as long as the cursor is.
        std::shared_ptr<SharedValues> shared;
        // The request as the client put it (see requestShape) and, once a page continued, its
        // statement: the pages after it differ only in the keys they continue after.
        QByteArray shape;
        std::shared_ptr<const Plan> continuedPlan;
    };
    // Everything a select's statement and rows are built from apart from its window: the table,
    // select text, filters, order, the caller and the rules' context. Empty when a value cannot
    // be written down whole.
    static QByteArray requestShape(const TableDef& table, const Query& query, const Caller& caller,
                                   const RowSecurity::Context& context);
    // Whether the request of `shape` asking for `query`'s page is the next page of `cursor`, with
    // nothing written to the store since.
    bool continues(const PageCursor& cursor, const QByteArray& shape, const Query& query);
    qint64 totalChanges() const;
    // Whether SQLite reads the statement's rows in its order from an index (no sort of its own);
    // asked once per statement text.
    bool indexWalksOrder(const Plan& plan);
    // Whether the rows of a page are chosen in their order from an index: the page's own
    // selection when it is chosen on the main table before its joins, else the whole statement.
    bool pageWalksOrder(const Plan& plan);

    Database& m_db;
    const Clock& m_clock;
    Options m_options;
    const Schema& m_schema;
    QHash<QString, PageCursor> m_cursors;  // by request; a few lists may be paged at once
    QHash<QString, bool> m_walksOrder;     // by statement text
    QHash<QString, bool> m_pageWalksOrder; // by statement text
};

} // namespace velto::local
