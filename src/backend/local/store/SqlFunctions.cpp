#include "backend/local/store/Database.h"
#include "backend/local/store/Migrations.h"
#include "core/Phone.h"

#include <QString>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <sqlite3.h>
#include <string>

namespace velto::local {

namespace {

QString textArg(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text64(ctx, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// velto_stored_phone(text): the "+964…" form of an Iraqi mobile number typed in any of its
// usual forms, or NULL when the text is no such number.
void storedPhone(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::optional<QString> stored = toStoredIraqiPhone(textArg(argv[0]));
    if (stored)
        resultText(ctx, *stored);
    else
        sqlite3_result_null(ctx);
}

// The data backend's LIKE: "%" any run, "_" one character, "\" takes the next one literally;
// case-sensitive unless asked otherwise, over whole code points (an emoji is one character).
// Greedy matching that backs up to the last "%" only, so no pattern takes more than
// text × pattern steps.
bool likeMatch(const QList<uint>& text, const QList<uint>& pattern)
{
    enum Kind
    {
        AnyRun,
        AnyOne,
        Literal
    };
    struct Token
    {
        Kind kind;
        uint ch;
    };
    QList<Token> tokens;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const uint p = pattern.at(i);
        if (p == '%')
            tokens.append({AnyRun, 0});
        else if (p == '_')
            tokens.append({AnyOne, 0});
        else if (p == '\\' && i + 1 < pattern.size())
            tokens.append({Literal, pattern.at(++i)});
        else
            tokens.append({Literal, p});
    }
    qsizetype t = 0, k = 0, starToken = -1, starText = 0;
    while (t < text.size()) {
        if (k < tokens.size() && tokens.at(k).kind == AnyRun) {
            starToken = k++;
            starText = t;
        } else if (k < tokens.size() && (tokens.at(k).kind == AnyOne ||
                                         (tokens.at(k).kind == Literal && tokens.at(k).ch == text.at(t)))) {
            ++k;
            ++t;
        } else if (starToken >= 0) {
            k = starToken + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (k < tokens.size() && tokens.at(k).kind == AnyRun)
        ++k;
    return k == tokens.size();
}

// velto_like(value, pattern, case_insensitive)
void like(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString value = textArg(argv[0]);
    QString pattern = textArg(argv[1]);
    if (sqlite3_value_int(argv[2]) != 0) {
        value = value.toCaseFolded();
        pattern = pattern.toCaseFolded();
    }
    sqlite3_result_int(ctx, likeMatch(value.toUcs4(), pattern.toUcs4()) ? 1 : 0);
}

// Whether any of the eight bytes at p is a control character, a quote or a backslash (a byte
// of a longer UTF-8 character is none of them).
bool needsEscape8(const char* p)
{
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    const auto zeroByte = [](std::uint64_t v) { return (v - Ones) & ~v & Highs; };
    const std::uint64_t control = (x - Ones * 0x20) & ~x & Highs; // a byte below 0x20
    return (control | zeroByte(x ^ (Ones * '"')) | zeroByte(x ^ (Ones * '\\'))) != 0;
}

// Text quoted and escaped as SQLite's JSON functions write it. The runs between the characters
// that need escaping are copied whole: a change's row is mostly plain text.
void appendJsonText(std::string& out, const char* p, std::size_t n)
{
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Eight characters at a time while none of them needs escaping.
        while (i + 8 <= n && !needsEscape8(p + i))
            i += 8;
        if (i == n)
            break;
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(p + run, i - run);
        run = i + 1;
        out += '\\';
        static constexpr char Short[0x20] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r'};
        if (c == '"' || c == '\\') {
            out += char(c);
        } else if (Short[c]) {
            out += Short[c];
        } else {
            static constexpr char Hex[] = "0123456789abcdef";
            out += "u00";
            out += Hex[c >> 4];
            out += Hex[c & 0xf];
        }
    }
    out.append(p + run, n - run);
    out += '"';
}

// A value as json_object writes it: text quoted and escaped, text that came from json() as it
// stands, numbers in SQLite's own rendering. False for a blob.
bool appendJsonValue(std::string& out, sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        out += "null";
        return true;
    case SQLITE_INTEGER: {
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, sqlite3_value_int64(v)).ptr;
        out.append(buf, std::size_t(end - buf));
        return true;
    }
    case SQLITE_FLOAT: {
        char buf[64];
        sqlite3_snprintf(sizeof buf, buf, "%!0.15g", sqlite3_value_double(v));
        out += buf;
        return true;
    }
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const auto n = std::size_t(sqlite3_value_bytes(v));
        if (sqlite3_value_subtype(v) == 'J')
            out.append(p, n);
        else
            appendJsonText(out, p, n);
        return true;
    }
    default:
        return false;
    }
}

// velto_json_object([object,] name, value, ...): json_object(name, value, ...) but a pair whose
// name is NULL is left out, so a change's row names only what it must without a second pass
// over its text. A leading object (this function's own result) is continued, for rows wider
// than one call's arguments.
void jsonObject(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    std::string out;
    out.reserve(512);
    int first = 0;
    bool empty = true;
    if (argc % 2 == 1) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const int n = sqlite3_value_bytes(argv[0]);
        if (!p || n < 2 || p[0] != '{' || p[n - 1] != '}') {
            sqlite3_result_error(
                ctx, "velto_json_object: the first of an odd number of arguments must be an object", -1);
            return;
        }
        out.append(p, std::size_t(n - 1));
        empty = n == 2;
        first = 1;
    } else {
        out += '{';
    }
    for (int i = first; i + 1 < argc; i += 2) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            continue;
        if (sqlite3_value_type(argv[i]) != SQLITE_TEXT) {
            sqlite3_result_error(ctx, "json_object() labels must be TEXT", -1);
            return;
        }
        if (!empty)
            out += ',';
        empty = false;
        appendJsonText(out, reinterpret_cast<const char*>(sqlite3_value_text(argv[i])),
                       std::size_t(sqlite3_value_bytes(argv[i])));
        out += ':';
        if (!appendJsonValue(out, argv[i + 1])) {
            sqlite3_result_error(ctx, "JSON cannot hold BLOB values", -1);
            return;
        }
    }
    out += '}';
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_result_subtype(ctx, 'J');
}

} // namespace

Status registerSqlFunctions(Database& db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db.handle(), "velto_stored_phone", 1, flags, nullptr, &storedPhone,
                                        nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db.handle(), "velto_like", 3, flags, nullptr, &like, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db.handle(), "velto_json_object", -1, flags | SQLITE_SUBTYPE, nullptr,
                                        &jsonObject, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return sqliteError(db.handle(), rc, QStringLiteral("register SQL functions"));
    return {};
}

} // namespace velto::local
