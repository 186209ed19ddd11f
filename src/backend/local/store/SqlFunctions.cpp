#include "backend/local/store/Database.h"
#include "backend/local/store/Migrations.h"
#include "core/Phone.h"

#include <QString>

#include <sqlite3.h>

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

} // namespace

Status registerSqlFunctions(Database& db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db.handle(), "velto_stored_phone", 1, flags, nullptr, &storedPhone,
                                        nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db.handle(), "velto_like", 3, flags, nullptr, &like, nullptr, nullptr,
                                        nullptr);
    if (rc != SQLITE_OK)
        return sqliteError(db.handle(), rc, QStringLiteral("register SQL functions"));
    return {};
}

} // namespace velto::local
