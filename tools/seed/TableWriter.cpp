/*
 * Builds one parameterised INSERT from a table name and a column list, then runs it again for each
 * row. The prepare step checks the names against the schema and keeps the column definitions in
 * placeholder order, and insert relies on that order to convert and bind values. Failures come
 * back as error results.
 */
#include "tools/seed/TableWriter.h"

#include "backend/local/query/ValueCodec.h"

namespace velto::seed {

namespace {
constexpr QLatin1StringView SeedError("seed");
}

TableWriter::TableWriter(local::Statement statement, QString table, QList<const local::ColumnDef*> columns)
    : m_statement(std::move(statement)), m_table(std::move(table)), m_columns(std::move(columns))
{}

Result<TableWriter> TableWriter::prepare(local::Database& db, const QString& table,
                                         const QStringList& columns)
{
    // Both lookups happen before any SQL is built, so an unknown name is reported by name here.
    const local::TableDef* def = local::Schema::instance().table(table);
    if (!def)
        return Error::of(SeedError, QStringLiteral("no table %1 in the store").arg(table));
    QList<const local::ColumnDef*> defs;
    QStringList names;
    QStringList marks;
    for (const QString& column : columns) {
        const local::ColumnDef* c = def->column(column);
        if (!c)
            return Error::of(SeedError, QStringLiteral("no column %1.%2").arg(table, column));
        defs.append(c);
        names.append(local::sqlIdentifier(column));
        marks.append(QStringLiteral("?"));
    }
    auto statement = db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(local::sqlIdentifier(table), names.join(QStringLiteral(", ")),
                                         marks.join(QStringLiteral(", "))));
    if (!statement)
        return statement.error();
    return TableWriter(std::move(*statement), table, std::move(defs));
}

Status TableWriter::insert(const QVariantList& values)
{
    if (values.size() != m_columns.size())
        return Error::of(SeedError, QStringLiteral("%1: %2 values for %3 columns")
                                        .arg(m_table)
                                        .arg(values.size())
                                        .arg(m_columns.size()));
    // A statement that has run must be reset before it takes new values. Doing it first also
    // covers a previous row that failed.
    m_statement.reset();
    for (int i = 0; i < values.size(); ++i) {
        auto stored = local::coerceForColumn(*m_columns.at(i), values.at(i));
        if (!stored)
            return stored.error();
        // Parameters count from 1 and the list from 0, so value 0 goes to parameter 1.
        m_statement.bind(i + 1, *stored);
    }
    if (Status done = m_statement.run(); !done) {
        Error failed = done.error();
        failed.message = m_table + QStringLiteral(": ") + failed.message;
        return failed;
    }
    // Reached only when the run succeeded, so failed rows are not counted.
    ++m_written;
    return {};
}

} // namespace velto::seed
