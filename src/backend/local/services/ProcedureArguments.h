#pragma once

#include "backend/local/query/Caller.h"
#include "core/Result.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace velto::local {

class Schema;
struct ColumnDef;
struct TableDef;

// The arguments of the store's procedures, read as the hosted database reads them: a value is
// coerced to the type of the column it is compared with or stored in, and read back from a
// stored row in that column's type.
class ProcedureArguments
{
public:
    explicit ProcedureArguments(const Schema& schema) : m_schema(schema) {}

    // `value` in the type of `table`.`column`; text that is no such value is an error.
    Result<QVariant> coerced(const char* table, const char* column, const QVariant& value) const;
    // A stored value of `table`.`column` as the client receives it.
    QVariant decoded(const char* table, const char* column, const QVariant& raw) const;

private:
    const ColumnDef* columnOf(const char* table, const char* column) const;

    struct Found
    {
        const TableDef* table = nullptr;
        const ColumnDef* column = nullptr;
    };

    const Schema& m_schema;
    // The columns found so far by the texts' addresses: a procedure names its columns by literals
    // and asks for the same few on every call. A hit is taken only when the names still match.
    mutable QHash<std::pair<const char*, const char*>, Found> m_found;
};

namespace procedure {

// A call whose parameters fit no procedure of that name, as the hosted database answers it.
Error missingArguments(const QString& name, const QStringList& params);
Status requireParams(const QString& name, const QVariantMap& p, const QStringList& required);

// Ids are compared as text: the client may hold a numeric id as a number or as text.
QString idText(const QVariant& v);
// No id: nothing, an empty text or the text "null".
bool isBlank(const QVariant& v);
// A number given as a number or as its text; nothing for anything else.
std::optional<double> number(const QVariant& v);

// Whether the caller is the signed-in account that `p_user_id` names. Procedures act only for
// that account, whatever id the client sends.
bool callerIsUser(const QVariantMap& p, const Caller& caller);

// A procedure's answer: business refusals come back in the reply map ({success: false, error}).
QVariantMap success(QVariantMap extra = {});
QVariantMap refusal(const char* code);

} // namespace procedure

// The 10-digit national number (starting with 7) of a phone typed as 7…, 07…, 9647… or +9647…,
// or an empty text for anything else.
QString nationalIraqiNumber(const QString& raw);

} // namespace velto::local
