#pragma once

#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "core/Result.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

namespace velto::seed {

// One prepared INSERT into a table of the store for a fixed list of its columns. Each value is
// brought to its column's stored form the way a client's insert is (dates, moments, numbers),
// so the rows read back as the application's own.
class TableWriter
{
public:
    static Result<TableWriter> prepare(local::Database& db, const QString& table, const QStringList& columns);

    // One row, its values in the order of the columns.
    Status insert(const QVariantList& values);
    int written() const { return m_written; }

private:
    TableWriter(local::Statement statement, QString table, QList<const local::ColumnDef*> columns);

    local::Statement m_statement;
    QString m_table;
    QList<const local::ColumnDef*> m_columns;
    int m_written = 0;
};

} // namespace velto::seed
