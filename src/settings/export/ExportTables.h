#pragma once

#include "core/RowMap.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace velto::settings {

// The tables a merchant can take a copy of.
enum class ExportTable
{
    Customers,
    Installments,
    Payments,
};

// The file formats of a copy.
enum class ExportFormat
{
    Excel,
    Csv,
};

// The table's name in the store, which also names its sheet and starts its file's name.
QString exportTableName(ExportTable table);
// The columns asked of the store for the table, its embeds included.
QString exportSelect(ExportTable table);

// Reshapes the rows of one table's answer into the rows of its file: ids the merchant has no use
// for are dropped and the embedded names become columns of their own. Rows of one answer share
// their columns, so the new columns are worked out once per set of columns, not once per row: an
// export of a hundred thousand payments stays close to the cost of writing the file.
class ExportShape
{
public:
    explicit ExportShape(ExportTable table) : m_table(table) {}

    RowMap reshape(const RowMap& row);

private:
    void learn(const RowMap& row);

    ExportTable m_table;
    std::shared_ptr<const RowColumns> m_from;
    std::shared_ptr<const RowColumns> m_to;
    // For each column of the result, the index of the column it is copied from, or -1 for a name
    // taken out of an embed.
    QList<int> m_sources;
};

// A customer row without its `id` and `user_id`.
RowMap dropExportIds(const RowMap& row);
// A contract row with `customer_name` and `group_name` taken from its embeds (empty text when
// missing) and without its ids and embeds.
RowMap flattenInstallmentExportRow(const RowMap& row);
// A payment row starting with `customer_name`, `item_type`, `group_name` and `delegate_name` (empty
// text when missing), followed by the payment's own columns, without its ids and embeds.
RowMap flattenPaymentExportRow(const RowMap& row);

// The columns of a file from the keys of its first row: `customer_name` and `group_name` first,
// the other keys in their order, then the ids and `created_at` that are present. No columns for
// no rows.
QStringList orderExportColumns(const RowList& rows);

// The title row of a table's file: each column's title, or the column's key when it has none.
QStringList exportHeaderTitles(ExportTable table, const QStringList& columns);

} // namespace velto::settings
