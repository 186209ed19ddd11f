#include "backend/Wire.h"

#include "backend/ErrorCodes.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>
#include <memory>

namespace velto::wire {

namespace {

// ---- writing ------------------------------------------------------------------------------------

void writeString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray bytes = text.toUtf8();
    out.reserve(out.size() + bytes.size() + 2);
    out.append('"');
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out.append("\\\"", 2);
            break;
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        case '\t':
            out.append("\\t", 2);
            break;
        default:
            if (c < 0x20) {
                out.append("\\u00", 4);
                out.append(hex[c >> 4]);
                out.append(hex[c & 0xf]);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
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
    if (!std::isfinite(d)) {
        out.append("null", 4);
        return;
    }
    // A whole decimal reads back as a whole number, as both stores give it.
    out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
}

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
        if (id == QMetaType::ULongLong || id == QMetaType::ULong)
            out.append(QByteArray::number(value.toULongLong()));
        else
            out.append(QByteArray::number(value.toLongLong()));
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
    default:
        writeString(out, value.toString());
    }
}

// The header of a list of rows: its keys, and which of its columns hold embedded rows.
struct Header
{
    QStringList names;
    std::shared_ptr<const RowColumns> columns; // the rows' own list, when they share one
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
        if (!e) {
            if (isRow(v) || isRowList(v))
                return false;
        } else if (e->one ? !(isRow(v) || v.isNull() || !v.isValid()) : !isRowList(v)) {
            return false;
        }
    }
    return true;
}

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
        for (const RowMap& r : held)
            children.append(&r);
        header->embeds.append(Header::Embed{i, kind == 1, headerOf(children)});
    }
    return header;
}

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
    if (conforms(row, header))
        writeRowValues(out, row, header);
    else
        writeList(out, RowList{row});
}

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

void writeList(QByteArray& out, const RowList& rows)
{
    QList<const RowMap*> all;
    all.reserve(rows.size());
    for (const RowMap& row : rows)
        all.append(&row);
    const std::shared_ptr<Header> header = headerOf(all);
    out.append('{');
    writeHeader(out, *header);
    out.append(",\"r\":[", 6);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            out.append(',');
        const RowMap& row = rows.at(i);
        if (conforms(row, *header))
            writeRowValues(out, row, *header);
        else
            writeList(out, RowList{row}); // a row of its own shape carries its own header
    }
    out.append("]}", 2);
}

// ---- reading ------------------------------------------------------------------------------------

Error malformed(const QString& what)
{
    return Error::of(errc::ParseError, what);
}

QVariant readValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const QVariant exact = value.toVariant();
        if (exact.metaType().id() == QMetaType::LongLong)
            return exact;
        return value.toDouble();
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        const QJsonArray array = value.toArray();
        list.reserve(array.size());
        for (const QJsonValue& v : array)
            list.append(readValue(v));
        return list;
    }
    case QJsonValue::Object: {
        QVariantMap map;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            map.insert(it.key(), readValue(it.value()));
        return map;
    }
    }
    return {};
}

struct ReadHeader
{
    std::shared_ptr<const RowColumns> columns;
    struct Embed
    {
        bool one = true;
        std::shared_ptr<ReadHeader> rows;
    };
    QHash<int, Embed> embeds;
};

Result<std::shared_ptr<ReadHeader>> readHeader(const QJsonObject& o, int depth)
{
    if (depth > 32)
        return malformed(QStringLiteral("rows nested too deep"));
    const QJsonValue c = o.value(QLatin1String("c"));
    const QJsonValue e = o.value(QLatin1String("e"));
    if (!c.isArray() || !(e.isObject() || e.isUndefined()))
        return malformed(QStringLiteral("rows without their header"));
    QStringList names;
    for (const QJsonValue& n : c.toArray()) {
        if (!n.isString())
            return malformed(QStringLiteral("a column name that is not a text"));
        names.append(n.toString());
    }
    auto header = std::make_shared<ReadHeader>();
    header->columns = std::make_shared<const RowColumns>(names);
    const QJsonObject embeds = e.toObject();
    for (auto it = embeds.begin(); it != embeds.end(); ++it) {
        bool ok = false;
        const int column = it.key().toInt(&ok);
        if (!ok || column < 0 || column >= names.size() || !it.value().isObject())
            return malformed(QStringLiteral("an embed of no column"));
        const QJsonObject eo = it.value().toObject();
        auto nested = readHeader(eo, depth + 1);
        if (!nested)
            return nested.error();
        header->embeds.insert(column,
                              ReadHeader::Embed{eo.value(QLatin1String("one")).toBool(true), *nested});
    }
    return header;
}

Result<RowList> readList(const QJsonObject& o, int depth);

Result<RowMap> readRow(const QJsonArray& values, const ReadHeader& header, int depth)
{
    if (values.size() != header.columns->size())
        return malformed(QStringLiteral("a row of another length than its header"));
    std::optional<Error> failure;
    RowMap row = RowMap::build(header.columns, [&](int i) -> QVariant {
        const QJsonValue v = values.at(i);
        const auto embed = header.embeds.constFind(i);
        if (embed == header.embeds.cend())
            return readValue(v);
        if (embed->one) {
            if (v.isNull())
                return QVariant();
            if (v.isObject()) {
                auto own = readList(v.toObject(), depth + 1);
                if (!own || own->size() != 1) {
                    failure =
                        own ? malformed(QStringLiteral("a to-one embed of more than one row")) : own.error();
                    return QVariant();
                }
                return QVariant::fromValue(own->first());
            }
            if (!v.isArray()) {
                failure = malformed(QStringLiteral("a to-one embed that is no row"));
                return QVariant();
            }
            auto nested = readRow(v.toArray(), *embed->rows, depth + 1);
            if (!nested) {
                failure = nested.error();
                return QVariant();
            }
            return QVariant::fromValue(*nested);
        }
        if (!v.isArray()) {
            failure = malformed(QStringLiteral("a to-many embed that is no list"));
            return QVariant();
        }
        RowList children;
        const QJsonArray items = v.toArray();
        children.reserve(items.size());
        for (const QJsonValue& item : items) {
            if (item.isObject()) {
                auto own = readList(item.toObject(), depth + 1);
                if (!own) {
                    failure = own.error();
                    return QVariant();
                }
                children.append(*own);
                continue;
            }
            if (!item.isArray()) {
                failure = malformed(QStringLiteral("an embedded row that is no list of values"));
                return QVariant();
            }
            auto child = readRow(item.toArray(), *embed->rows, depth + 1);
            if (!child) {
                failure = child.error();
                return QVariant();
            }
            children.append(std::move(child).value());
        }
        return QVariant::fromValue(children);
    });
    if (failure)
        return *failure;
    return row;
}

Result<RowList> readList(const QJsonObject& o, int depth)
{
    auto header = readHeader(o, depth);
    if (!header)
        return header.error();
    const QJsonValue r = o.value(QLatin1String("r"));
    if (!r.isArray())
        return malformed(QStringLiteral("rows without their values"));
    RowList rows;
    const QJsonArray items = r.toArray();
    rows.reserve(items.size());
    for (const QJsonValue& item : items) {
        if (item.isObject()) {
            auto own = readList(item.toObject(), depth + 1);
            if (!own)
                return own.error();
            rows.append(*own);
            continue;
        }
        if (!item.isArray())
            return malformed(QStringLiteral("a row that is no list of values"));
        auto row = readRow(item.toArray(), **header, depth);
        if (!row)
            return row.error();
        rows.append(std::move(row).value());
    }
    return rows;
}

Result<QJsonObject> readObject(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return malformed(QStringLiteral("the body is not a JSON object"));
    return doc.object();
}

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

std::optional<qint64> readCount(const QJsonObject& o, const char* name, std::optional<Error>& failure)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const QVariant n = readValue(v);
    // Below zero is the compiler's to refuse, with the code the page's error has.
    if (n.metaType().id() != QMetaType::LongLong) {
        failure = malformed(QStringLiteral("%1 is not a whole number").arg(QLatin1String(name)));
        return std::nullopt;
    }
    return n.toLongLong();
}

} // namespace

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

Result<Query> decodeQuery(const QString& table, const QByteArray& body)
{
    auto parsed = readObject(body);
    if (!parsed)
        return parsed.error();
    const QJsonObject o = *parsed;
    Query query;
    query.table = table;

    const QString kind = o.value(QLatin1String("kind")).toString();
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

    const QJsonValue columns = o.value(QLatin1String("columns"));
    if (!columns.isUndefined()) {
        if (!columns.isString())
            return malformed(QStringLiteral("the select text is not a text"));
        query.columns = columns.toString();
    }
    query.returning = o.value(QLatin1String("returning")).toBool(false);

    const QJsonValue filters = o.value(QLatin1String("filters"));
    if (!filters.isUndefined() && !filters.isArray())
        return malformed(QStringLiteral("the filters are not a list"));
    for (const QJsonValue& fv : filters.toArray()) {
        const QJsonObject f = fv.toObject();
        if (!fv.isObject() || !f.value(QLatin1String("column")).isString() ||
            !f.value(QLatin1String("op")).isString())
            return malformed(QStringLiteral("a filter without its column or operator"));
        Filter filter;
        filter.column = f.value(QLatin1String("column")).toString();
        const QString op = f.value(QLatin1String("op")).toString();
        bool known = false;
        for (const OpName& n : opNames)
            if (op == QLatin1String(n.name)) {
                filter.op = n.op;
                known = true;
            }
        if (!known)
            return malformed(QStringLiteral("an unknown filter operator"));
        filter.value = readValue(f.value(QLatin1String("value")));
        const int type = filter.value.metaType().id();
        const bool structured = type == QMetaType::QVariantList || type == QMetaType::QVariantMap;
        if (filter.op == FilterOp::In ? type != QMetaType::QVariantList : structured)
            return malformed(QStringLiteral("a filter value of the wrong shape"));
        if (filter.op == FilterOp::Or && type != QMetaType::QString)
            return malformed(QStringLiteral("an or-filter that is not a text"));
        query.filters.append(filter);
    }

    const QJsonValue order = o.value(QLatin1String("order"));
    if (!order.isUndefined() && !order.isArray())
        return malformed(QStringLiteral("the order is not a list"));
    for (const QJsonValue& ov : order.toArray()) {
        const QJsonObject e = ov.toObject();
        if (!ov.isObject() || !e.value(QLatin1String("column")).isString())
            return malformed(QStringLiteral("an order without its column"));
        OrderBy by;
        by.column = e.value(QLatin1String("column")).toString();
        by.direction = e.value(QLatin1String("desc")).toBool(false) ? SortOrder::Desc : SortOrder::Asc;
        const QString nulls = e.value(QLatin1String("nulls")).toString(QStringLiteral("default"));
        if (nulls == QLatin1String("first"))
            by.nulls = Nulls::First;
        else if (nulls == QLatin1String("last"))
            by.nulls = Nulls::Last;
        else if (nulls != QLatin1String("default"))
            return malformed(QStringLiteral("an unknown place for nulls"));
        query.order.append(by);
    }

    std::optional<Error> failure;
    query.offset = readCount(o, "offset", failure);
    query.limit = readCount(o, "limit", failure);
    if (failure)
        return *failure;

    if (query.kind == QueryKind::Insert || query.kind == QueryKind::Upsert) {
        const QJsonValue rows = o.value(QLatin1String("rows"));
        if (!rows.isObject())
            return malformed(QStringLiteral("a write without its rows"));
        auto read = readList(rows.toObject(), 0);
        if (!read)
            return read.error();
        query.rows = *read;
    }
    if (query.kind == QueryKind::Update) {
        const QJsonValue values = o.value(QLatin1String("values"));
        if (!values.isObject())
            return malformed(QStringLiteral("an update without its values"));
        auto read = readList(values.toObject(), 0);
        if (!read)
            return read.error();
        if (read->size() != 1)
            return malformed(QStringLiteral("an update's values are one row"));
        query.values = read->first();
    }
    const QJsonValue onConflict = o.value(QLatin1String("onConflict"));
    if (!onConflict.isUndefined() && !onConflict.isString())
        return malformed(QStringLiteral("the conflict columns are not a text"));
    query.onConflict = onConflict.toString();
    query.ignoreDuplicates = o.value(QLatin1String("ignoreDuplicates")).toBool(false);
    const QJsonObject headers = o.value(QLatin1String("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (!it.value().isString())
            return malformed(QStringLiteral("a header that is not a text"));
        query.headers.insert(it.key(), it.value().toString());
    }
    return query;
}

QByteArray encodeRows(const RowList& rows)
{
    QByteArray out;
    writeList(out, rows);
    return out;
}

Result<RowList> decodeRows(const QByteArray& text)
{
    auto parsed = readObject(text);
    if (!parsed)
        return parsed.error();
    return readList(*parsed, 0);
}

QByteArray encodeValue(const QVariant& value)
{
    QByteArray out("{\"value\":");
    writeValue(out, value);
    out.append('}');
    return out;
}

Result<QVariant> decodeValue(const QByteArray& text)
{
    auto parsed = readObject(text);
    if (!parsed)
        return parsed.error();
    if (!parsed->contains(QLatin1String("value")))
        return malformed(QStringLiteral("an answer without its value"));
    return readValue(parsed->value(QLatin1String("value")));
}

Result<QVariantMap> decodeArguments(const QByteArray& text)
{
    if (text.trimmed().isEmpty())
        return QVariantMap();
    auto parsed = readObject(text);
    if (!parsed)
        return parsed.error();
    return readValue(*parsed).toMap();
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

Error decodeError(int status, const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonObject o = doc.object();
        const QJsonValue code = o.value(QLatin1String("code"));
        if (code.isString() && !code.toString().isEmpty())
            return Error{code.toString(), o.value(QLatin1String("message")).toString(),
                         o.value(QLatin1String("details")).toString()};
    }
    if (status == 401)
        return Error::of(errc::Unauthorized, QStringLiteral("the session is not valid"));
    return Error{QString::number(status), QStringLiteral("the server answered HTTP %1").arg(status), {}};
}

} // namespace velto::wire
