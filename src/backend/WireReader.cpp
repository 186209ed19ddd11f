/*
 * Turns JSON text into values in one forward pass, each method reading its part and leaving the
 * cursor just behind it. Plain values go through valueAt, which calls itself for objects and
 * lists. Row lists go through rowsAt, which reads the header first and then matches the rows to it
 * by position, with embedded for the columns that hold related rows. Failure is shared state: the
 * first message is kept and the cursor jumps to the end, so the calls still under way find nothing
 * more to read and unwind with an empty result.
 */
#include "backend/WireReader.h"

#include <QHash>

#include <charconv>
#include <cmath>

namespace velto::wire::detail {

namespace {

// Deeper than any answer or request nests (a row, its embeds, their embeds, a JSON value in them).
constexpr int MaxDepth = 32;

// The digit's value, as 12 for 'c' or 'C', or -1 for anything else, which makes the whole escape
// fail.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// The shape that rows are read against: values in a row carry no keys, so position i takes its
// name, and its embed if it has one, from here.
struct Reader::Header
{
    // Handed to RowMap::build for every row read with this header, so the names are parsed once
    // for the list.
    std::shared_ptr<const RowColumns> columns;
    struct Embed
    {
        bool one = true;
        std::shared_ptr<Header> rows;
    };
    // Keyed by column index; a column that is absent here holds a plain value.
    QHash<int, Embed> embeds;
};

// Returns false so that bool methods can return it directly; the others discard it with a comma
// and return nullopt or nullptr.
bool Reader::fail(const char* what)
{
    // The innermost failure comes first and says most, so the messages its callers add while
    // unwinding are dropped.
    if (m_error.isEmpty())
        m_error = QString::fromLatin1(what);
    // With nothing left to read, every later take or peek answers false, which also ends the loops
    // that run on commas.
    m_p = m_end;
    return false;
}

void Reader::skipBlanks()
{
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
        ++m_p;
}

// Consumes c if it is the next character after blanks; otherwise only the blanks are passed, so
// another character can be tried.
bool Reader::take(char c)
{
    skipBlanks();
    if (m_p < m_end && *m_p == c) {
        ++m_p;
        return true;
    }
    return false;
}

bool Reader::peek(char c)
{
    skipBlanks();
    return m_p < m_end && *m_p == c;
}

bool Reader::atEnd()
{
    skipBlanks();
    // A failure also leaves the cursor at the end, so the position alone would not tell a finished
    // text from a broken one.
    return m_p == m_end && !failed();
}

std::optional<QString> Reader::string()
{
    if (!take('"')) {
        fail("a text was expected");
        return std::nullopt;
    }
    // Most texts have no escape: one conversion of their bytes.
    const char* start = m_p;
    while (m_p < m_end && *m_p != '"' && *m_p != '\\') {
        if (static_cast<unsigned char>(*m_p) < 0x20) {
            fail("a control character in a text");
            return std::nullopt;
        }
        ++m_p;
    }
    if (m_p < m_end && *m_p == '"') {
        const QString text = QString::fromUtf8(start, m_p - start);
        ++m_p;
        return text;
    }
    // An escape or the end of the text stopped the quick scan: keep the bytes so far and go on one
    // at a time. Characters of several bytes are copied in pieces, so UTF-8 is decoded only once
    // the text is complete.
    QByteArray bytes(start, m_p - start);
    while (m_p < m_end && *m_p != '"') {
        const char c = *m_p++;
        if (static_cast<unsigned char>(c) < 0x20) {
            fail("a control character in a text");
            return std::nullopt;
        }
        if (c != '\\') {
            bytes.append(c);
            continue;
        }
        // A backslash as the very last byte: the missing closing quote is reported below.
        if (m_p >= m_end)
            break;
        const char e = *m_p++;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            bytes.append(e);
            break;
        case 'b':
            bytes.append('\b');
            break;
        case 'f':
            bytes.append('\f');
            break;
        case 'n':
            bytes.append('\n');
            break;
        case 'r':
            bytes.append('\r');
            break;
        case 't':
            bytes.append('\t');
            break;
        case 'u': {
            // Reads four hex digits, "0041" giving 65, and moves the cursor only when all four are
            // valid.
            const auto unit = [this]() -> int {
                if (m_end - m_p < 4)
                    return -1;
                int v = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = hexValue(m_p[i]);
                    if (h < 0)
                        return -1;
                    v = v * 16 + h;
                }
                m_p += 4;
                return v;
            };
            int u = unit();
            if (u < 0) {
                fail("a bad \\u escape");
                return std::nullopt;
            }
            char32_t c32 = char32_t(u);
            if (u >= 0xd800 && u < 0xdc00 && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                m_p += 2;
                const int low = unit();
                if (low >= 0xdc00 && low < 0xe000)
                    c32 = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (char32_t(low) - 0xdc00);
                else
                    c32 = 0xfffd;
            } else if (u >= 0xd800 && u < 0xe000) {
                // A surrogate without its partner is no character and has no UTF-8 form, so the
                // replacement character stands in for it.
                c32 = 0xfffd;
            }
            bytes.append(QString::fromUcs4(&c32, 1).toUtf8());
            break;
        }
        default:
            fail("an unknown escape in a text");
            return std::nullopt;
        }
    }
    if (!take('"')) {
        fail("a text without its end");
        return std::nullopt;
    }
    return QString::fromUtf8(bytes);
}

// Expects the cursor on the '-' or first digit, where valueAt leaves it. The scan checks the JSON
// grammar itself and the conversion then runs over exactly the scanned bytes.
std::optional<QVariant> Reader::number()
{
    const char* start = m_p;
    if (m_p < m_end && *m_p == '-')
        ++m_p;
    const char* digits = m_p;
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
        ++m_p;
    // Refuses a lone '-' and leading zeros: "0" and "0.5" pass, "01" does not.
    if (m_p == digits || (*digits == '0' && m_p - digits > 1)) {
        fail("a malformed number");
        return std::nullopt;
    }
    bool whole = true;
    if (m_p < m_end && *m_p == '.') {
        whole = false;
        const char* fraction = ++m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        if (m_p == fraction) {
            fail("a malformed number");
            return std::nullopt;
        }
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        whole = false;
        ++m_p;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        const char* exponent = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        if (m_p == exponent) {
            fail("a malformed number");
            return std::nullopt;
        }
    }
    // Up to 9223372036854775807 the number stays exact as qint64; one more does not fit and falls
    // through to double.
    if (whole) {
        qint64 n = 0;
        const auto [end, ec] = std::from_chars(start, m_p, n);
        if (ec == std::errc() && end == m_p)
            return QVariant(n);
    }
    // The 9.0e15 limit below lies under 2^53, where a double still holds every whole number
    // exactly, so the cast loses nothing: 1e3 becomes 1000, while 2.5 and 1e16 stay double.
    double d = 0;
    const auto [end, ec] = std::from_chars(start, m_p, d);
    if (ec != std::errc() || end != m_p) {
        fail("a number out of range");
        return std::nullopt;
    }
    // A whole decimal reads as a whole number, as the stores give it.
    if (std::abs(d) < 9.0e15 && d == std::trunc(d))
        return QVariant(qint64(d));
    return QVariant(d);
}

// Reads any JSON value. An empty optional means failure, whereas JSON null is a present but
// invalid QVariant, so callers must test the optional and not the value.
std::optional<QVariant> Reader::valueAt(int depth)
{
    // Bounds the recursion, and with it the stack, whatever the text holds: each list or object
    // reads its contents one level deeper.
    if (depth > MaxDepth) {
        fail("values nested too deep");
        return std::nullopt;
    }
    skipBlanks();
    if (m_p >= m_end) {
        fail("a value was expected");
        return std::nullopt;
    }
    // Matches a literal without reading past the end. What follows it is not looked at here; the
    // caller's next take or atEnd refuses "truex".
    const auto word = [this](const char* w, qsizetype n) {
        if (m_end - m_p >= n && std::equal(w, w + n, m_p)) {
            m_p += n;
            return true;
        }
        return false;
    };
    switch (*m_p) {
    case '"': {
        auto text = string();
        if (!text)
            return std::nullopt;
        return QVariant(*text);
    }
    case '{': {
        ++m_p;
        QVariantMap map;
        // The empty object is taken first, because the loop demands a key; for the same reason a
        // comma before the closing brace is an error.
        if (take('}'))
            return QVariant(map);
        do {
            auto key = string();
            if (!key || !take(':'))
                return fail("an object member without its value"), std::nullopt;
            auto v = valueAt(depth + 1);
            if (!v)
                return std::nullopt;
            // A repeated key keeps its last value.
            map.insert(*key, *v);
        } while (take(','));
        if (!take('}'))
            return fail("an object without its end"), std::nullopt;
        return QVariant(map);
    }
    case '[': {
        ++m_p;
        QVariantList list;
        if (take(']'))
            return QVariant(list);
        do {
            auto v = valueAt(depth + 1);
            if (!v)
                return std::nullopt;
            list.append(*v);
        } while (take(','));
        if (!take(']'))
            return fail("a list without its end"), std::nullopt;
        return QVariant(list);
    }
    case 't':
        if (word("true", 4))
            return QVariant(true);
        break;
    case 'f':
        if (word("false", 5))
            return QVariant(false);
        break;
    case 'n':
        if (word("null", 4))
            return QVariant();
        break;
    default:
        if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))
            return number();
    }
    fail("not a JSON value");
    return std::nullopt;
}

std::optional<QVariant> Reader::value()
{
    return valueAt(0);
}

bool Reader::beginObject()
{
    // One flag serves one object at a time. Values read with value() or rows() between members
    // leave it alone, but a nested beginObject would reset it.
    m_firstMember = true;
    if (!take('{'))
        return fail("a JSON object was expected");
    return true;
}

// The caller must read the member's value completely before asking for the next key, and check
// failed() after false to tell the object's end from an error.
bool Reader::member(QString& key)
{
    if (failed())
        return false;
    if (take('}'))
        return false;
    if (!m_firstMember && !take(','))
        return fail("an object's members without a comma");
    m_firstMember = false;
    auto k = string();
    if (!k || !take(':'))
        return fail("an object member without its value");
    key = *k;
    return true;
}

// A list passes rowsFollow and no `one`; an embed does the opposite, so "r" inside an embed's
// header is refused as unknown. Returns null on failure.
std::shared_ptr<Reader::Header> Reader::header(int depth, bool* one, bool* rowsFollow)
{
    // {"one":…,"c":[…],"e":{…}} for an embed, {"c":…,"e":…,"r":…} for a list: read up to "r".
    auto h = std::make_shared<Header>();
    QStringList names;
    bool haveNames = false;
    QHash<int, Header::Embed> embeds;
    if (!take('{')) {
        fail("rows without their header");
        return nullptr;
    }
    bool first = true;
    while (!take('}')) {
        if (!first && !take(','))
            return fail("a header's members without a comma"), nullptr;
        first = false;
        auto key = string();
        if (!key || !take(':'))
            return fail("a header member without its value"), nullptr;
        if (*key == QLatin1String("c")) {
            if (!take('['))
                return fail("column names that are no list"), nullptr;
            if (!take(']')) {
                do {
                    auto name = string();
                    if (!name)
                        return nullptr;
                    names.append(*name);
                } while (take(','));
                if (!take(']'))
                    return fail("column names without their end"), nullptr;
            }
            haveNames = true;
        } else if (*key == QLatin1String("e")) {
            if (!take('{'))
                return fail("embeds that are no object"), nullptr;
            if (!take('}')) {
                do {
                    auto index = string();
                    if (!index || !take(':'))
                        return fail("an embed without its header"), nullptr;
                    bool ok = false;
                    // JSON keys are texts, so the column index arrives as "2" and is converted
                    // here.
                    const int column = index->toInt(&ok);
                    if (!ok || column < 0 || depth >= MaxDepth)
                        return fail("an embed of no column"), nullptr;
                    // An embed whose header does not say is taken as to-one.
                    bool isOne = true;
                    auto nested = header(depth + 1, &isOne, nullptr);
                    if (!nested)
                        return nullptr;
                    embeds.insert(column, Header::Embed{isOne, nested});
                } while (take(','));
                if (!take('}'))
                    return fail("embeds without their end"), nullptr;
            }
        } else if (*key == QLatin1String("one")) {
            auto v = valueAt(depth + 1);
            if (!v || v->metaType().id() != QMetaType::Bool)
                return fail("an embed's kind that is not true or false"), nullptr;
            if (one)
                *one = v->toBool();
        } else if (*key == QLatin1String("r") && rowsFollow) {
            // The rows follow (always last): the caller reads them, then the list's end.
            *rowsFollow = true;
            // Leaves the cursor right behind "r": with the object still open; rowsAt reads the
            // rows and the closing brace.
            break;
        } else {
            return fail("an unknown member of a header"), nullptr;
        }
    }
    // An empty list of names is valid, for rows without columns, so its presence is tracked apart
    // from its size.
    if (!haveNames)
        return fail("rows without their column names"), nullptr;
    // Checked only now because "e" may stand before "c". With three names, index 3 is refused.
    for (auto it = embeds.cbegin(); it != embeds.cend(); ++it)
        if (it.key() >= names.size())
            return fail("an embed of no column"), nullptr;
    h->columns = std::make_shared<const RowColumns>(names);
    h->embeds = std::move(embeds);
    return h;
}

// Gives a null value or a RowMap for a to-one embed, and a RowList, possibly empty, for a to-many.
std::optional<QVariant> Reader::embedded(const Header& h, bool one, int depth)
{
    skipBlanks();
    if (one) {
        if (peek('n')) {
            auto v = valueAt(depth);
            if (!v || !v->isNull())
                return fail("a to-one embed that is no row"), std::nullopt;
            return QVariant();
        }
        // An object instead of an array is a row with a header of its own. It is read as a list,
        // which must then hold exactly one row.
        if (peek('{')) {
            auto own = rowsAt(depth + 1);
            if (!own || own->size() != 1)
                return fail("a to-one embed of more than one row"), std::nullopt;
            return QVariant::fromValue(own->first());
        }
        auto r = row(h, depth + 1);
        if (!r)
            return std::nullopt;
        return QVariant::fromValue(*r);
    }
    if (!take('['))
        return fail("a to-many embed that is no list"), std::nullopt;
    RowList children;
    if (!take(']')) {
        do {
            skipBlanks();
            if (peek('{')) {
                auto own = rowsAt(depth + 1);
                if (!own)
                    return std::nullopt;
                children.append(*own);
                // Goes to the loop's condition, so the comma after this element is still consumed.
                continue;
            }
            auto r = row(h, depth + 1);
            if (!r)
                return std::nullopt;
            children.append(std::move(*r));
        } while (take(','));
        if (!take(']'))
            return fail("a to-many embed without its end"), std::nullopt;
    }
    return QVariant::fromValue(children);
}

// Reads one array of values by position. With the names id and o, and o a to-one embed with the
// name n, [7,["x"]] gives id 7 and o a row whose n is "x".
std::optional<RowMap> Reader::row(const Header& h, int depth)
{
    if (depth > MaxDepth)
        return fail("rows nested too deep"), std::nullopt;
    if (!take('['))
        return fail("a row that is no list of values"), std::nullopt;
    const int n = h.columns->size();
    bool ok = true;
    // Each call moves the cursor, so the columns must be asked for in ascending order. The
    // callback cannot stop the build, so after a failure `ok` makes the remaining calls return
    // null without reading, and the half-filled row is dropped below.
    RowMap r = RowMap::build(h.columns, [&](int i) -> QVariant {
        if (!ok)
            return QVariant();
        // A row shorter than its header shows up here: the closing bracket stands where a comma is
        // due.
        if (i > 0 && !take(',')) {
            ok = fail("a row of another length than its header");
            return QVariant();
        }
        std::optional<QVariant> v;
        const auto e = h.embeds.constFind(i);
        if (e == h.embeds.cend())
            v = valueAt(depth + 1);
        else
            v = embedded(*e->rows, e->one, depth);
        if (!v) {
            ok = false;
            return QVariant();
        }
        return std::move(*v);
    });
    if (!ok)
        return std::nullopt;
    // Values beyond the header's last column leave a comma here instead of the bracket.
    if (!take(']'))
        return fail(n == 0 ? "a row of another length than its header" : "a row longer than its header"),
               std::nullopt;
    return r;
}

std::optional<RowList> Reader::rowsAt(int depth)
{
    if (depth > MaxDepth)
        return fail("rows nested too deep"), std::nullopt;
    bool rowsFollow = false;
    auto h = header(depth, nullptr, &rowsFollow);
    if (!h)
        return std::nullopt;
    RowList rows;
    // A header that closed without "r" is refused too: a list needs its rows, even if they are [].
    if (!rowsFollow || !take('['))
        return fail("rows without their values"), std::nullopt;
    if (!take(']')) {
        do {
            skipBlanks();
            // A row of another shape brings its own header, used for it alone; the rows after it
            // are read with h again.
            if (peek('{')) {
                auto own = rowsAt(depth + 1);
                if (!own)
                    return std::nullopt;
                rows.append(*own);
                continue;
            }
            auto r = row(*h, depth);
            if (!r)
                return std::nullopt;
            rows.append(std::move(*r));
        } while (take(','));
        if (!take(']'))
            return fail("rows without their end"), std::nullopt;
    }
    // Nothing may follow the rows, which is what makes "r" the last member.
    if (!take('}'))
        return fail("rows followed by more than their end"), std::nullopt;
    return rows;
}

// Stops behind the list's closing brace; whether the text ends there is for the caller to ask with
// atEnd.
std::optional<RowList> Reader::rows()
{
    return rowsAt(0);
}

} // namespace velto::wire::detail
