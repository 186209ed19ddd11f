#pragma once

#include "core/RowMap.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace velto::wire::detail {

// Reads the wire's JSON texts straight into the values a client receives, with no document in
// between: an answer of 100,000 rows is read once. Objects become QVariantMap, arrays
// QVariantList, numbers written whole qint64 and other numbers double. Whatever is not JSON, or
// nests deeper than the wire ever does, stops the reader with `error()` set.
class Reader
{
public:
    explicit Reader(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    std::optional<QVariant> value();
    // A list of rows: {"c":[names],"e":{"<index>":{"one":bool,"c":…,"e":…}},"r":[rows]}.
    std::optional<RowList> rows();

    // An object read a member at a time: `member` gives the next key (false at the object's end,
    // or on an error), after which the caller reads its value.
    bool beginObject();
    bool member(QString& key);
    // Nothing but blanks is left.
    bool atEnd();

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }

private:
    struct Header;

    bool fail(const char* what);
    void skipBlanks();
    bool take(char c);
    bool peek(char c);
    std::optional<QString> string();
    std::optional<QVariant> number();
    std::optional<QVariant> valueAt(int depth);
    // A header's members; for a list, up to its rows ("r", always last), `rowsFollow` then set.
    std::shared_ptr<Header> header(int depth, bool* one, bool* rowsFollow);
    std::optional<RowList> rowsAt(int depth);
    std::optional<RowMap> row(const Header& header, int depth);
    std::optional<QVariant> embedded(const Header& header, bool one, int depth);

    const char* m_p;
    const char* m_end;
    bool m_firstMember = true;
    QString m_error;
};

} // namespace velto::wire::detail
