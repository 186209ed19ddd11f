/*
 * Turns queries, row lists, single values, call arguments and errors into JSON bytes and back. A
 * row list becomes an object with the column names once under "c", the columns that hold embedded
 * rows under "e", and the rows under "r" as arrays of values in column order; a row of another
 * shape stands among them as a list object of its own. Writers append to one byte array and
 * recurse through embedded rows. Decoders pull from a detail::Reader and answer bad input with a
 * ParseError, except decodeError, which falls back to the HTTP status.
 */
#include "backend/Wire.h"

#include "backend/ErrorCodes.h"
#include "backend/WireReader.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace velto::wire {

namespace {

// ---- writing ------------------------------------------------------------------------------------

// A text as a JSON string, its UTF-16 turned into UTF-8 straight into the body (the body's texts
// are most of its bytes). A lone surrogate becomes U+FFFD, as QString::toUtf8 makes it.
void writeString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    const qsizetype start = out.size();
    // At most six bytes a unit (an escaped control character), and the quotes; the body grows by
    // doubling, not text by text.
    const qsizetype most = start + text.size() * 6 + 2;
    if (out.capacity() < most)
        out.reserve(std::max(most, out.capacity() * 2));
    // The array is stretched to the upper bound first, so that the raw pointer can write without
    // checks, and cut to the written length at the end. Nothing may append to `out` in between,
    // because a reallocation would leave `p` pointing at freed memory.
    out.resize(most);
    char* p = out.data() + start;
    *p++ = '"';
    const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = u + text.size();
    while (u < end) {
        char32_t c = *u++;
        if (c < 0x80) {
            switch (c) {
            case '"':
                *p++ = '\\';
                *p++ = '"';
                break;
            case '\\':
                *p++ = '\\';
                *p++ = '\\';
                break;
            case '\n':
                *p++ = '\\';
                *p++ = 'n';
                break;
            case '\r':
                *p++ = '\\';
                *p++ = 'r';
                break;
            case '\t':
                *p++ = '\\';
                *p++ = 't';
                break;
            default:
                if (c < 0x20) {
                    *p++ = '\\';
                    *p++ = 'u';
                    *p++ = '0';
                    *p++ = '0';
                    *p++ = hex[c >> 4];
                    *p++ = hex[c & 0xf];
                } else {
                    *p++ = char(c);
                }
            }
            continue;
        }
        // A high surrogate followed by a low one makes one code point: d83d de00 gives 0x10000 +
        // (0x3d << 10) + 0x200 = 0x1f600, four bytes in UTF-8. `u < end` is tested before `*u` is
        // read, so a text ending in a high surrogate is not read past its end.
        if (c >= 0xd800 && c < 0xdc00 && u < end && *u >= 0xdc00 && *u < 0xe000)
            c = 0x10000 + ((c - 0xd800) << 10) + (char32_t(*u++) - 0xdc00);
        else if (c >= 0xd800 && c < 0xe000)
            c = 0xfffd;
        if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        } else {
            *p++ = char(0xf0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3f));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        }
    }
    *p++ = '"';
    out.resize(p - out.constData());
}

bool isIntegralType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

void writeDouble(QByteArray& out, double d)
{
    // JSON has no notation for NaN or infinity, so they become null. Other values get the shortest
    // digits that read back as the same double: 0.1 stays 0.1, and 2.0 becomes 2.
    if (!std::isfinite(d)) {
        out.append("null", 4);
        return;
    }
    // A whole decimal reads back as a whole number, as both stores give it.
    out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
}

// The exact type is asked for, so a QVariantMap is not a row: it is written as an object with its
// keys and gets no embed in a Header.
bool isRow(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<RowMap>();
}
bool isRowList(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<RowList>();
}

void writeValue(QByteArray& out, const QVariant& value);

void writeRowObject(QByteArray& out, const RowMap& row)
{
    out.append('{');
    for (int i = 0; i < row.size(); ++i) {
        if (i > 0)
            out.append(',');
        writeString(out, row.keyAt(i));
        out.append(':');
        writeValue(out, row.valueAt(i));
    }
    out.append('}');
}

// A value standing on its own (a filter's, an argument's, a reply's): maps and rows as objects,
// lists and row lists as arrays.
void writeValue(QByteArray& out, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        out.append("null", 4);
        return;
    }
    const int id = value.metaType().id();
    if (id == QMetaType::Bool) {
        out.append(value.toBool() ? "true" : "false");
        return;
    }
    if (isIntegralType(id)) {
        // The longest 64-bit values, 18446744073709551615 and -9223372036854775808, take 20
        // characters. to_chars adds no terminator, so the length comes from the pointer it
        // returns.
        char digits[24];
        // The widest unsigned types are converted apart, because values above 9223372036854775807
        // do not fit in a signed 64-bit number.
        const auto written = id == QMetaType::ULongLong || id == QMetaType::ULong
                                 ? std::to_chars(digits, digits + sizeof digits, value.toULongLong())
                                 : std::to_chars(digits, digits + sizeof digits, value.toLongLong());
        out.append(digits, written.ptr - digits);
        return;
    }
    if (id == QMetaType::Double || id == QMetaType::Float) {
        writeDouble(out, value.toDouble());
        return;
    }
    if (isRow(value)) {
        writeRowObject(out, value.value<RowMap>());
        return;
    }
    if (isRowList(value)) {
        out.append('[');
        const RowList rows = value.value<RowList>();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i > 0)
                out.append(',');
            writeRowObject(out, rows.at(i));
        }
        out.append(']');
        return;
    }
    switch (id) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out.append('[');
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                out.append(',');
            writeValue(out, list.at(i));
        }
        out.append(']');
        return;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A hash is copied into a map, which iterates in key order, so the same content gives the
        // same text each time.
        const QVariantMap map = value.toMap();
        out.append('{');
        bool first = true;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, it.key());
            out.append(':');
            writeValue(out, it.value());
        }
        out.append('}');
        return;
    }
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonValue: {
        const QJsonValue json = QJsonValue::fromVariant(value);
        // The document is made from an array, so a bare scalar is wrapped in one and the outer
        // brackets are cut off: [5] has three bytes, and only the one at index 1 is kept.
        const QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
        out.append(wrapped.mid(1, wrapped.size() - 2));
        return;
    }
    case QMetaType::QDate:
        writeString(out, value.toDate().toString(Qt::ISODate));
        return;
    case QMetaType::QDateTime:
        writeString(out, value.toDateTime().toString(Qt::ISODateWithMs));
        return;
    case QMetaType::QByteArray:
        writeString(out, QString::fromUtf8(value.toByteArray()));
        return;
    // A QString has no case of its own and is written here, together with the other types that are
    // left to their text conversion.
    default:
        writeString(out, value.toString());
    }
}

// The header of a list of rows: its keys, and which of its columns hold embedded rows.
struct Header
{
    // Values are written by position, so the order of these names is part of the format: a row
    // with the same keys in another order does not match.
    QStringList names;
    std::shared_ptr<const RowColumns> columns; // the rows' own list, when they share one
    // Says that the values of one column are rows in turn. `column` is the index into `names`,
    // `one` tells a single row or null from a list of rows, and `rows` is the header those rows
    // share, which can hold embeds of its own.
    struct Embed
    {
        int column = -1;
        bool one = true;
        std::shared_ptr<Header> rows;
    };
    QList<Embed> embeds;

    const Embed* embedAt(int column) const
    {
        for (const Embed& e : embeds)
            if (e.column == column)
                return &e;
        return nullptr;
    }
};

bool sameKeys(const RowMap& row, const Header& header)
{
    if (header.columns && row.columns() == header.columns)
        return true;
    if (row.size() != header.names.size())
        return false;
    for (int i = 0; i < row.size(); ++i)
        if (row.keyAt(i) != header.names.at(i))
            return false;
    return true;
}

std::shared_ptr<Header> headerOf(const QList<const RowMap*>& rows);

// Whether `row` travels under `header`: the same keys, and embedded rows only where the header
// has an embed of their kind. Embedded rows of another shape travel with a header of their own.
bool conforms(const RowMap& row, const Header& header)
{
    if (!sameKeys(row, header))
        return false;
    for (int i = 0; i < row.size(); ++i) {
        const QVariant& v = row.valueAt(i);
        const Header::Embed* e = header.embedAt(i);
        // A plain column may not hold rows, since this header has no names for them. A to-one
        // column takes a row or null. A to-many column takes a list only: writeRowValues would
        // turn a null into an empty list, while under a header of its own the row keeps its null.
        if (!e) {
            if (isRow(v) || isRowList(v))
                return false;
        } else if (e->one ? !(isRow(v) || v.isNull() || !v.isValid()) : !isRowList(v)) {
            return false;
        }
    }
    return true;
}

// Takes the names from the first row, then asks column by column whether the rows with the same
// keys embed anything there. The embedded rows of all these parents are pooled for one recursive
// call, so that they share a header. The pointers must stay valid during the call. No rows give a
// header without names or embeds, which is also what a to-many column gets when its lists are all
// empty.
std::shared_ptr<Header> headerOf(const QList<const RowMap*>& rows)
{
    auto header = std::make_shared<Header>();
    if (rows.isEmpty())
        return header;
    const RowMap& first = *rows.first();
    header->names = first.keys();
    header->columns = first.columns();
    for (int i = 0; i < first.size(); ++i) {
        QList<const RowMap*> children;
        int kind = 0; // 0 plain, 1 to-one, 2 to-many
        QList<RowList> lists;
        // The first embedded value settles the column's kind. If one parent holds a row and a
        // later one a list, the kind stays to-one, and the later parent fails conforms and travels
        // with its own header.
        for (const RowMap* row : rows) {
            if (!sameKeys(*row, *header))
                continue;
            const QVariant& v = row->valueAt(i);
            if (isRow(v)) {
                if (kind == 0)
                    kind = 1;
            } else if (isRowList(v)) {
                if (kind == 0)
                    kind = 2;
            }
        }
        if (kind == 0)
            continue;
        // The embedded rows are kept alive by the parents' values while the header is made.
        QList<RowMap> held;
        for (const RowMap* row : rows) {
            if (!sameKeys(*row, *header))
                continue;
            const QVariant& v = row->valueAt(i);
            if (kind == 1 && isRow(v))
                held.append(v.value<RowMap>());
            else if (kind == 2 && isRowList(v))
                held.append(v.value<RowList>());
        }
        // Pointers are taken only once `held` is complete, because an append can move its elements
        // and leave earlier pointers dangling.
        for (const RowMap& r : held)
            children.append(&r);
        header->embeds.append(Header::Embed{i, kind == 1, headerOf(children)});
    }
    return header;
}

// Writes members without the surrounding braces, so that the caller can add "one" or "r" to the
// same object. Keys id and author, with author a to-one embed of the key name, give
// "c":["id","author"],"e":{"1":{"one":true,"c":["name"],"e":{}}}. The embed's column index is
// quoted because JSON member names are strings.
void writeHeader(QByteArray& out, const Header& header)
{
    out.append("\"c\":[", 5);
    for (qsizetype i = 0; i < header.names.size(); ++i) {
        if (i > 0)
            out.append(',');
        writeString(out, header.names.at(i));
    }
    out.append("],\"e\":{", 7);
    for (qsizetype i = 0; i < header.embeds.size(); ++i) {
        const Header::Embed& e = header.embeds.at(i);
        if (i > 0)
            out.append(',');
        out.append('"');
        out.append(QByteArray::number(e.column));
        out.append("\":{\"one\":", 9);
        out.append(e.one ? "true," : "false,");
        writeHeader(out, *e.rows);
        out.append('}');
    }
    out.append('}');
}

void writeList(QByteArray& out, const RowList& rows);

void writeRowValues(QByteArray& out, const RowMap& row, const Header& header);

// An embedded row: its values under its embed's header, or a list of its own when its shape differs.
void writeEmbedded(QByteArray& out, const RowMap& row, const Header& header)
{
    // The two forms can be told apart by their first byte: values under the shared header start
    // with a square bracket, a list of its own with a brace.
    if (conforms(row, header))
        writeRowValues(out, row, header);
    else
        writeList(out, RowList{row});
}

// The row must conform to the header, as `i` indexes the columns of both. With tags as a to-many
// embed, a row with id 7 and two tags named a and b becomes [7,[["a"],["b"]]]: the names id, tags
// and name appear only in the header.
void writeRowValues(QByteArray& out, const RowMap& row, const Header& header)
{
    out.append('[');
    for (int i = 0; i < row.size(); ++i) {
        if (i > 0)
            out.append(',');
        const QVariant& v = row.valueAt(i);
        const Header::Embed* e = header.embedAt(i);
        if (!e) {
            writeValue(out, v);
        } else if (e->one) {
            if (isRow(v))
                writeEmbedded(out, v.value<RowMap>(), *e->rows);
            else
                out.append("null", 4);
        } else {
            const RowList children = v.value<RowList>();
            out.append('[');
            for (qsizetype c = 0; c < children.size(); ++c) {
                if (c > 0)
                    out.append(',');
                writeEmbedded(out, children.at(c), *e->rows);
            }
            out.append(']');
        }
    }
    out.append(']');
}

std::shared_ptr<Header> headerOfList(const RowList& rows)
{
    QList<const RowMap*> all;
    all.reserve(rows.size());
    for (const RowMap& row : rows)
        all.append(&row);
    return headerOf(all);
}

// The rows under `header`, each after a comma but for the very first of the list.
void writeRows(QByteArray& out, const RowList& rows, const Header& header, bool first)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // `first` is false when an earlier call already wrote rows to the same list, as with
        // RowsWriter's batches; then even this call's first row needs its comma.
        if (i > 0 || !first)
            out.append(',');
        const RowMap& row = rows.at(i);
        if (conforms(row, header))
            writeRowValues(out, row, header);
        else
            writeList(out, RowList{row}); // a row of its own shape carries its own header
    }
}

void writeList(QByteArray& out, const RowList& rows)
{
    // A row always conforms to a header made from it alone, so wrapping a misfit row in a list of
    // one does not wrap that row again. An empty list gives {"c":[],"e":{},"r":[]}.
    const std::shared_ptr<Header> header = headerOfList(rows);
    out.append('{');
    writeHeader(out, *header);
    out.append(",\"r\":[", 6);
    writeRows(out, rows, *header, true);
    out.append("]}", 2);
}

// ---- reading ------------------------------------------------------------------------------------

Error malformed(const QString& what)
{
    return Error::of(errc::ParseError, what);
}

// Asks for the stored type, because toString would also accept a number and turn it into text.
bool isText(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString;
}

// decodeQuery compares with these same words, so a change here needs one there.
const char* kindName(QueryKind kind)
{
    switch (kind) {
    case QueryKind::Select:
        return "select";
    case QueryKind::Insert:
        return "insert";
    case QueryKind::Update:
        return "update";
    case QueryKind::Upsert:
        return "upsert";
    case QueryKind::Delete:
        return "delete";
    }
    return "select";
}

struct OpName
{
    FilterOp op;
    const char* name;
};
// Read in both directions: opName finds the word for an operator, decodeQuery the operator for a
// word. An operator needs an entry to travel, since opName answers "eq" for one it does not find.
constexpr OpName opNames[] = {
    {FilterOp::Eq, "eq"},     {FilterOp::Neq, "neq"},     {FilterOp::Gt, "gt"}, {FilterOp::Gte, "gte"},
    {FilterOp::Lt, "lt"},     {FilterOp::Lte, "lte"},     {FilterOp::Is, "is"}, {FilterOp::In, "in"},
    {FilterOp::Like, "like"}, {FilterOp::ILike, "ilike"}, {FilterOp::Or, "or"},
};

const char* opName(FilterOp op)
{
    for (const OpName& n : opNames)
        if (n.op == op)
            return n.name;
    return "eq";
}

// A missing or null member is simply unset and leaves `failure` alone. A present one must have
// been read as a 64-bit integer, so the text "10" is refused instead of converted.
std::optional<qint64> readCount(const QVariantMap& o, const char* name, std::optional<Error>& failure)
{
    const QVariant n = o.value(QLatin1String(name));
    if (n.isNull())
        return std::nullopt;
    // Below zero is the compiler's to refuse, with the code the page's error has.
    if (n.metaType().id() != QMetaType::LongLong) {
        failure = malformed(QStringLiteral("%1 is not a whole number").arg(QLatin1String(name)));
        return std::nullopt;
    }
    return n.toLongLong();
}

} // namespace

// The table is not part of the body; decodeQuery takes it as an argument of its own. Member names
// and words must stay in step with decodeQuery, which refuses operators, kinds and null places it
// does not know.
QByteArray encodeQuery(const Query& query)
{
    QByteArray out;
    out.append("{\"kind\":\"");
    out.append(kindName(query.kind));
    out.append("\",\"columns\":");
    writeString(out, query.columns);
    out.append(",\"returning\":");
    out.append(query.returning ? "true" : "false");
    out.append(",\"filters\":[");
    for (qsizetype i = 0; i < query.filters.size(); ++i) {
        // A filter for id equal to 5 becomes {"column":"id","op":"eq","value":5}.
        const Filter& f = query.filters.at(i);
        if (i > 0)
            out.append(',');
        out.append("{\"column\":");
        writeString(out, f.column);
        out.append(",\"op\":\"");
        out.append(opName(f.op));
        out.append("\",\"value\":");
        writeValue(out, f.value);
        out.append('}');
    }
    out.append("],\"order\":[");
    for (qsizetype i = 0; i < query.order.size(); ++i) {
        const OrderBy& o = query.order.at(i);
        if (i > 0)
            out.append(',');
        out.append("{\"column\":");
        writeString(out, o.column);
        out.append(",\"desc\":");
        out.append(o.direction == SortOrder::Desc ? "true" : "false");
        out.append(",\"nulls\":\"");
        out.append(o.nulls == Nulls::First ? "first" : o.nulls == Nulls::Last ? "last" : "default");
        out.append("\"}");
    }
    out.append(']');
    // An unset offset or limit is left out, and readCount gives it back as unset; a limit of 0 is
    // written, so the two stay distinct.
    if (query.offset) {
        out.append(",\"offset\":");
        out.append(QByteArray::number(*query.offset));
    }
    if (query.limit) {
        out.append(",\"limit\":");
        out.append(QByteArray::number(*query.limit));
    }
    if (query.kind == QueryKind::Insert || query.kind == QueryKind::Upsert) {
        out.append(",\"rows\":");
        writeList(out, query.rows);
    }
    if (query.kind == QueryKind::Update) {
        out.append(",\"values\":");
        // Wrapped in a list of one, so that an update's values use the same format as inserted
        // rows; decodeQuery insists on exactly one row.
        writeList(out, RowList{query.values});
    }
    out.append(",\"onConflict\":");
    writeString(out, query.onConflict);
    out.append(",\"ignoreDuplicates\":");
    out.append(query.ignoreDuplicates ? "true" : "false");
    out.append(",\"headers\":{");
    bool first = true;
    for (auto it = query.headers.cbegin(); it != query.headers.cend(); ++it) {
        if (!first)
            out.append(',');
        first = false;
        writeString(out, it.key());
        out.append(':');
        writeString(out, it.value());
    }
    out.append("}}");
    return out;
}

// Works in two passes. The first reads the members in whatever order they come: rows and values go
// straight into row lists, the rest into a map, where a repeated name keeps its last value. The
// second takes the known members from the map and checks them against the kind of request. Members
// with unknown names are read but have no effect.
Result<Query> decodeQuery(const QString& table, const QByteArray& body)
{
    detail::Reader reader(body);
    QVariantMap o;
    std::optional<RowList> rows;
    std::optional<RowList> values;
    if (!reader.beginObject())
        return malformed(QStringLiteral("the body is not a JSON object"));
    QString key;
    while (reader.member(key)) {
        if (key == QLatin1String("rows") || key == QLatin1String("values")) {
            auto read = reader.rows();
            if (!read)
                break;
            (key == QLatin1String("rows") ? rows : values) = std::move(read);
            continue;
        }
        auto v = reader.value();
        if (!v)
            break;
        o.insert(key, *v);
    }
    // The loop ends at the closing brace but also on a failed read, so the reader is asked which
    // it was. Requiring the end of the text refuses anything that follows the object.
    if (reader.failed() || !reader.atEnd())
        return malformed(reader.failed() ? reader.error() : QStringLiteral("more than one JSON object"));

    Query query;
    query.table = table;
    const QString kind = o.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("select"))
        query.kind = QueryKind::Select;
    else if (kind == QLatin1String("insert"))
        query.kind = QueryKind::Insert;
    else if (kind == QLatin1String("update"))
        query.kind = QueryKind::Update;
    else if (kind == QLatin1String("upsert"))
        query.kind = QueryKind::Upsert;
    else if (kind == QLatin1String("delete"))
        query.kind = QueryKind::Delete;
    else
        return malformed(QStringLiteral("an unknown kind of request"));

    if (o.contains(QStringLiteral("columns"))) {
        const QVariant columns = o.value(QStringLiteral("columns"));
        if (!isText(columns))
            return malformed(QStringLiteral("the select text is not a text"));
        query.columns = columns.toString();
    }
    query.returning = o.value(QStringLiteral("returning")).toBool();

    const QVariant filters = o.value(QStringLiteral("filters"));
    // toList would give an empty list for a wrong type as well, so the type is checked first, and
    // only a missing or null member counts as no filters.
    if (!filters.isNull() && filters.metaType().id() != QMetaType::QVariantList)
        return malformed(QStringLiteral("the filters are not a list"));
    for (const QVariant& fv : filters.toList()) {
        const QVariantMap f = fv.toMap();
        if (fv.metaType().id() != QMetaType::QVariantMap || !isText(f.value(QStringLiteral("column"))) ||
            !isText(f.value(QStringLiteral("op"))))
            return malformed(QStringLiteral("a filter without its column or operator"));
        Filter filter;
        filter.column = f.value(QStringLiteral("column")).toString();
        const QString op = f.value(QStringLiteral("op")).toString();
        bool known = false;
        for (const OpName& n : opNames)
            if (op == QLatin1String(n.name)) {
                filter.op = n.op;
                known = true;
            }
        if (!known)
            return malformed(QStringLiteral("an unknown filter operator"));
        filter.value = f.value(QStringLiteral("value"));
        const int type = filter.value.metaType().id();
        const bool structured = type == QMetaType::QVariantList || type == QMetaType::QVariantMap;
        // In takes a list and nothing else; the other operators take anything but a list or an
        // object. So [1,2] passes with in and is refused with eq, and 5 the other way round.
        if (filter.op == FilterOp::In ? type != QMetaType::QVariantList : structured)
            return malformed(QStringLiteral("a filter value of the wrong shape"));
        if (filter.op == FilterOp::Or && type != QMetaType::QString)
            return malformed(QStringLiteral("an or-filter that is not a text"));
        query.filters.append(filter);
    }

    const QVariant order = o.value(QStringLiteral("order"));
    if (!order.isNull() && order.metaType().id() != QMetaType::QVariantList)
        return malformed(QStringLiteral("the order is not a list"));
    for (const QVariant& ov : order.toList()) {
        const QVariantMap e = ov.toMap();
        if (ov.metaType().id() != QMetaType::QVariantMap || !isText(e.value(QStringLiteral("column"))))
            return malformed(QStringLiteral("an order without its column"));
        OrderBy by;
        by.column = e.value(QStringLiteral("column")).toString();
        by.direction = e.value(QStringLiteral("desc")).toBool() ? SortOrder::Desc : SortOrder::Asc;
        // A missing place for nulls means the default, but an unknown word is refused rather than
        // read as the default.
        const QString nulls = e.value(QStringLiteral("nulls"), QStringLiteral("default")).toString();
        if (nulls == QLatin1String("first"))
            by.nulls = Nulls::First;
        else if (nulls == QLatin1String("last"))
            by.nulls = Nulls::Last;
        else if (nulls != QLatin1String("default"))
            return malformed(QStringLiteral("an unknown place for nulls"));
        query.order.append(by);
    }

    // Both reads share this slot, so when both fail it is the limit's error that is returned.
    std::optional<Error> failure;
    query.offset = readCount(o, "offset", failure);
    query.limit = readCount(o, "limit", failure);
    if (failure)
        return *failure;

    if (query.kind == QueryKind::Insert || query.kind == QueryKind::Upsert) {
        // An empty list passes here; only a missing one is an error.
        if (!rows)
            return malformed(QStringLiteral("a write without its rows"));
        query.rows = *rows;
    }
    if (query.kind == QueryKind::Update) {
        if (!values)
            return malformed(QStringLiteral("an update without its values"));
        if (values->size() != 1)
            return malformed(QStringLiteral("an update's values are one row"));
        query.values = values->first();
    }
    const QVariant onConflict = o.value(QStringLiteral("onConflict"));
    if (!onConflict.isNull() && !isText(onConflict))
        return malformed(QStringLiteral("the conflict columns are not a text"));
    query.onConflict = onConflict.toString();
    query.ignoreDuplicates = o.value(QStringLiteral("ignoreDuplicates")).toBool();
    const QVariantMap headers = o.value(QStringLiteral("headers")).toMap();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (!isText(it.value()))
            return malformed(QStringLiteral("a header that is not a text"));
        query.headers.insert(it.key(), it.value().toString());
    }
    return query;
}

// What must last between batches: the header, null until the first write has opened the list, and
// whether a row has been written, which decides if the next batch starts with a comma.
struct RowsWriter::State
{
    std::shared_ptr<Header> header;
    bool any = false;
};

RowsWriter::RowsWriter() : d(std::make_shared<State>()) {}

// The first call opens the list and fixes the header from its own rows; later calls add only rows.
// A later row that does not conform carries its own header, so batches need not agree in shape.
// After an empty first batch the header has no names, and rows with columns then each carry their
// own. The pieces form one JSON text when joined in order and closed with finish.
QByteArray RowsWriter::write(const RowList& rows)
{
    QByteArray out;
    if (!d->header) {
        d->header = headerOfList(rows);
        out.append('{');
        writeHeader(out, *d->header);
        out.append(",\"r\":[", 6);
    }
    writeRows(out, rows, *d->header, !d->any);
    // An empty batch leaves `any` as it was, so no comma is written before the first real row.
    d->any = d->any || !rows.isEmpty();
    return out;
}

// Without an earlier write the list is opened here, so that even no batches at all give a
// complete, empty list. It belongs once, after the last write: each call adds the closing brackets
// again.
QByteArray RowsWriter::finish()
{
    QByteArray out = d->header ? QByteArray() : write({});
    out.append("]}", 2);
    return out;
}

QByteArray encodeRows(const RowList& rows)
{
    QByteArray out;
    writeList(out, rows);
    return out;
}

Result<RowList> decodeRows(const QByteArray& text)
{
    detail::Reader reader(text);
    std::optional<RowList> rows = reader.rows();
    // Text after the list is refused too, so two lists run together do not pass as the first one.
    if (!rows || !reader.atEnd())
        return malformed(reader.failed() ? reader.error() : QStringLiteral("more than the rows"));
    return std::move(*rows);
}

// The wrapping object lets a scalar or null travel as a JSON object: null becomes {"value":null},
// which decodeValue can tell from an answer without a value.
QByteArray encodeValue(const QVariant& value)
{
    QByteArray out("{\"value\":");
    writeValue(out, value);
    out.append('}');
    return out;
}

Result<QVariant> decodeValue(const QByteArray& text)
{
    detail::Reader reader(text);
    const std::optional<QVariant> object = reader.value();
    if (!object || !reader.atEnd() || object->metaType().id() != QMetaType::QVariantMap)
        return malformed(QStringLiteral("the body is not a JSON object"));
    const QVariantMap o = object->toMap();
    // Tested with contains, because a null value is a valid answer and would look the same as a
    // missing one.
    if (!o.contains(QStringLiteral("value")))
        return malformed(QStringLiteral("an answer without its value"));
    return o.value(QStringLiteral("value"));
}

Result<QVariantMap> decodeArguments(const QByteArray& text)
{
    // A blank body is not JSON, but it stands for a call without arguments.
    if (text.trimmed().isEmpty())
        return QVariantMap();
    detail::Reader reader(text);
    const std::optional<QVariant> object = reader.value();
    if (!object || !reader.atEnd() || object->metaType().id() != QMetaType::QVariantMap)
        return malformed(QStringLiteral("the body is not a JSON object"));
    return object->toMap();
}

QByteArray encodeArguments(const QVariantMap& arguments)
{
    QByteArray out;
    writeValue(out, QVariant(arguments));
    return out;
}

QByteArray encodeError(const Error& error)
{
    QByteArray out("{\"code\":");
    writeString(out, error.code);
    out.append(",\"message\":");
    writeString(out, error.message);
    out.append(",\"details\":");
    writeString(out, error.details);
    out.append('}');
    return out;
}

// Prefers the error in the body, as encodeError writes it, if it has a code that is a text and not
// empty. Otherwise, as with a body that is not JSON, the status decides: 401 becomes the
// Unauthorized error, and 502 gives the code "502" with the message "the server answered HTTP
// 502". An Error is returned in each case, so reading a failure cannot itself fail.
Error decodeError(int status, const QByteArray& body)
{
    detail::Reader reader(body);
    const std::optional<QVariant> object = reader.value();
    if (object && object->metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap o = object->toMap();
        const QVariant code = o.value(QStringLiteral("code"));
        if (isText(code) && !code.toString().isEmpty())
            return Error{code.toString(), o.value(QStringLiteral("message")).toString(),
                         o.value(QStringLiteral("details")).toString()};
    }
    if (status == 401)
        return Error::of(errc::Unauthorized, QStringLiteral("the session is not valid"));
    return Error{QString::number(status), QStringLiteral("the server answered HTTP %1").arg(status), {}};
}

} // namespace velto::wire
