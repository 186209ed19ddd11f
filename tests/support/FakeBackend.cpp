/*
 * Keeps tables as lists of rows in memory and interprets queries over them, with accounts and
 * functions faked beside them. A query is recorded, waits out the latency, and is then offered to
 * intercept, to failNext and finally to the tables, so a test can replace or fail it before any
 * row changes. The fake auth keeps one current session, which the sign-in calls replace and
 * signOut clears. For delegates it looks into the same kind of tables through a pointer. Calls are
 * recorded before they are judged, so refused ones can be counted too.
 */
#include "support/FakeBackend.h"

#include "core/ResumeGuard.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace velto::test {

namespace {

// These words form the second half of a failNext key, as in "delegates:insert", so tests depend on
// their spelling.
QString kindName(QueryKind kind)
{
    switch (kind) {
    case QueryKind::Select:
        return QStringLiteral("select");
    case QueryKind::Insert:
        return QStringLiteral("insert");
    case QueryKind::Update:
        return QStringLiteral("update");
    case QueryKind::Upsert:
        return QStringLiteral("upsert");
    case QueryKind::Delete:
        return QStringLiteral("delete");
    }
    return {};
}

// Unlike in SQL, null equals null. A bool equals only another bool, so true does not match the
// text "true". Everything else is compared as text, so the number 5 matches "5".
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool)
        return a.toBool() == b.toBool() && a.typeId() == b.typeId();
    return a.toString() == b.toString();
}

// All filters must hold, and an empty list matches every row. A missing column fails Eq even
// against null, while Neq and Is read it as null: a row without the column passes a Neq against
// "x".
bool matches(const RowMap& row, const QList<Filter>& filters)
{
    for (const Filter& f : filters) {
        const QVariant v = row.value(f.column);
        switch (f.op) {
        case FilterOp::Eq:
            if (!row.contains(f.column) || !sameValue(v, f.value))
                return false;
            break;
        case FilterOp::Neq:
            if (sameValue(v, f.value))
                return false;
            break;
        case FilterOp::Is:
            if (!sameValue(v, f.value))
                return false;
            break;
        default:
            // Stops the test run, because ignoring an unknown operator would return too many rows
            // and could let a test pass wrongly.
            qFatal("filter not supported by the fake");
        }
    }
    return true;
}

// A requested column that the row lacks comes back as null rather than being left out. Names are
// taken literally after trimming, so "id, name" gives two columns.
RowMap project(const RowMap& row, const QString& columns)
{
    if (columns.trimmed() == QStringLiteral("*"))
        return row;
    RowMap out;
    for (const QString& c : columns.split(QLatin1Char(','))) {
        const QString name = c.trimmed();
        out.insert(name, row.value(name));
    }
    return out;
}

} // namespace

AuthSession fakeSession(const QString& id, const QString& email)
{
    AuthSession session;
    session.accessToken = QStringLiteral("access");
    session.refreshToken = QStringLiteral("refresh");
    session.user.id = id;
    session.user.email = email;
    return session;
}

// --- auth ---

void FakeAuth::startSession(const QString& id, const QString& email)
{
    // Replaces the whole session, which also clears any delegate id.
    session = fakeSession(id, email);
}

QCoro::Task<Result<AuthUser>> FakeAuth::signUp(const QString& email, const QString& password,
                                               const QString& phoneProof)
{
    // Counted and recorded before the check for an existing account. The proof is stored for the
    // test to inspect and is not verified here.
    ++signUps;
    signUpProofs.append(phoneProof);
    if (accounts.contains(email))
        co_return Result<AuthUser>::failure(QStringLiteral("user_already_exists"),
                                            QStringLiteral("User already registered"));
    const Account account{QUuid::createUuid().toString(QUuid::WithoutBraces), password};
    accounts.insert(email, account);
    startSession(account.id, email);
    const AuthUser user = session->user;
    co_return user;
}

QCoro::Task<Result<AuthSession>> FakeAuth::signInWithPassword(const QString& email, const QString& password)
{
    signInEmails.append(email);
    signInPasswords.append(password);
    // The refusal is not used up: each later sign-in fails the same way until the test clears it.
    if (signInRefusal)
        co_return *signInRefusal;
    const auto it = accounts.constFind(email);
    // An unknown email and a wrong password give the same error, so callers cannot tell them
    // apart.
    if (it == accounts.constEnd() || it->password != password)
        co_return Result<AuthSession>::failure(QStringLiteral("invalid_credentials"),
                                               QStringLiteral("Invalid login credentials"));
    startSession(it->id, email);
    const AuthSession copy = *session;
    co_return copy;
}

QCoro::Task<Result<AuthSession>> FakeAuth::signInDelegate(const QString& username, const QString& password)
{
    delegateSignIns.append(username);
    // It answers later, as a store does.
    QTimer later;
    later.setSingleShot(true);
    later.start(1);
    // The arguments are references that are read again after this wait, so the caller must keep
    // them alive until the task ends.
    co_await later;
    if (signInRefusal)
        co_return *signInRefusal;
    // A delegate signs in on top of a merchant's session. With no session, or one that already
    // belongs to a delegate, the call is refused.
    if (!session || !session->delegateId.isEmpty())
        co_return Result<AuthSession>::failure(QStringLiteral("session_not_found"),
                                               QStringLiteral("Auth session missing!"));
    // As the store looks: the merchant's active delegate of that name and password digest.
    const QByteArray digest =
        QCryptographicHash::hash(password.trimmed().toUtf8(), QCryptographicHash::Sha256).toHex();
    QStringList found;
    const RowList rows = tables ? tables->value(QStringLiteral("delegates")) : RowList();
    for (const RowMap& row : rows)
        if (row.text(QStringLiteral("username")) == username.trimmed() &&
            row.text(QStringLiteral("password")) == QString::fromLatin1(digest) &&
            row.text(QStringLiteral("user_id")) == session->user.id &&
            row.value(QStringLiteral("isactive")).toBool())
            found.append(row.text(QStringLiteral("id")));
    // Exactly one row must match. Two active delegates with the same name and digest are refused
    // just as none would be.
    if (found.size() != 1)
        co_return Result<AuthSession>::failure(QStringLiteral("invalid_credentials"),
                                               QStringLiteral("Invalid login credentials"));
    startSession(session->user.id, session->user.email);
    // Has to follow startSession, which would wipe the id.
    session->delegateId = found.first();
    const AuthSession copy = *session;
    co_return copy;
}

QCoro::Task<Status> FakeAuth::signOut()
{
    ++signOuts;
    // The session goes before the failure is reported, so the user is signed out locally even when
    // the call answers "offline".
    session.reset();
    if (failSignOut)
        co_return Status::failure(QStringLiteral("network"), QStringLiteral("offline"));
    co_return Status{};
}

QCoro::Task<Result<AuthUser>> FakeAuth::updatePassword(const QString& currentPassword,
                                                       const QString& newPassword)
{
    if (!session)
        co_return Result<AuthUser>::failure(QStringLiteral("401"), QStringLiteral("Auth session missing!"));
    Account& account = accounts[session->user.email];
    if (account.password != currentPassword)
        co_return Result<AuthUser>::failure(QStringLiteral("invalid_credentials"),
                                            QStringLiteral("Invalid login credentials"));
    account.password = newPassword;
    // Runs after the new password is stored, so the callback already finds the account changed.
    if (onPasswordChanged)
        onPasswordChanged(session->user.id, newPassword);
    const AuthUser user = session->user;
    co_return user;
}

std::optional<AuthUser> FakeAuth::currentUser() const
{
    return session ? std::optional<AuthUser>(session->user) : std::nullopt;
}

std::optional<AuthSession> FakeAuth::currentSession() const
{
    return session;
}

// --- functions ---

QCoro::Task<Result<FunctionResponse>> FakeFunctions::invoke(const QString& name, const QJsonObject& body,
                                                            const QString& subPath)
{
    Q_UNUSED(name);
    calls.append({subPath, body});
    // Without an answer set by the test, each call succeeds with a body that says valid. The
    // function's name plays no part; only the sub-path and body do.
    if (!answer)
        co_return FunctionResponse{200, QByteArrayLiteral("{\"valid\":true}")};
    co_return answer(subPath, body);
}

// --- backend ---

// A call still under way when its test ended and took the backend with it fails as a call to a
// server that went away would, instead of touching the freed tables.
static Error goneError()
{
    return Error::of(errc::Network, QStringLiteral("the backend is gone"));
}

QCoro::Task<void> FakeBackend::wait() const
{
    // With no latency nothing is suspended, so the query runs on without returning to the event
    // loop.
    if (latencyMs <= 0)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(latencyMs);
    co_await timer;
}

// The pointer leads into the table's list, so use it before rows are added or removed. Looking up
// an unknown table creates it empty.
RowMap* FakeBackend::findRow(const QString& table, const QString& column, const QVariant& value)
{
    for (RowMap& row : tables[table])
        if (sameValue(row.value(column), value))
            return &row;
    return nullptr;
}

QList<Query> FakeBackend::queriesOn(const QString& table, std::optional<QueryKind> kind) const
{
    QList<Query> out;
    for (const Query& q : queries)
        if (q.table == table && (!kind || q.kind == *kind))
            out.append(q);
    return out;
}

QCoro::Task<Result<RowList>> FakeBackend::executeQuery(Query query)
{
    queries.append(query);
    // Made before the wait, while the backend surely exists. After resuming, it must be asked
    // before any member is touched.
    const ResumeGuard guard(this);
    co_await wait();
    if (guard.gone())
        co_return goneError();
    if (intercept) {
        // An empty answer from intercept lets the query go on to the tables, so a test can single
        // out the queries it cares about.
        if (auto answer = intercept(query))
            co_return *answer;
    }
    const QString key = query.table + QLatin1Char(':') + kindName(query.kind);
    if (failNext.contains(key))
        co_return failNext.take(key);
    RowList& rows = tables[query.table];
    RowList out;
    switch (query.kind) {
    case QueryKind::Select: {
        RowList found;
        for (const RowMap& row : rows)
            if (matches(row, query.filters))
                found.append(row);
        if (!query.order.isEmpty()) {
            // Only the first order column is used, and it is compared as text, so "10" sorts
            // before "9". The sort is stable, so equal rows keep their order of insertion.
            const OrderBy order = query.order.first();
            std::stable_sort(found.begin(), found.end(), [&order](const RowMap& a, const RowMap& b) {
                const QString x = a.text(order.column), y = b.text(order.column);
                return order.direction == SortOrder::Desc ? y < x : x < y;
            });
        }
        qint64 skip = query.offset.value_or(0);
        for (const RowMap& row : found) {
            // Uses up the offset before the limit starts to count. Rows a, b, c, d with offset 1
            // and limit 2 give b and c.
            if (skip > 0 && skip--)
                continue;
            if (query.limit && out.size() >= *query.limit)
                break;
            out.append(project(row, query.columns));
        }
        break;
    }
    case QueryKind::Insert:
    case QueryKind::Upsert:
        // Each row is copied so that defaults can be filled in. In an empty table the first gets
        // id "1" and a time ending in :00, the second "2" and :01, so creation times rise with
        // insertion.
        for (RowMap row : query.rows) {
            if (!row.contains(QStringLiteral("id")))
                row.insert(QStringLiteral("id"), QString::number(rows.size() + 1));
            if (!row.contains(QStringLiteral("created_at")))
                row.insert(QStringLiteral("created_at"),
                           QStringLiteral("2025-07-15T10:00:%1").arg(rows.size(), 2, 10, QLatin1Char('0')));
            rows.append(row);
            out.append(row);
        }
        break;
    case QueryKind::Update:
        for (RowMap& row : rows) {
            if (!matches(row, query.filters))
                continue;
            // Only the given columns are written; the others keep their values. The filters were
            // checked on the row as it was before.
            for (int i = 0; i < query.values.size(); ++i)
                row.insert(query.values.keyAt(i), query.values.valueAt(i));
            out.append(row);
        }
        break;
    case QueryKind::Delete:
        // Goes backwards so that a removal does not shift rows still to be visited. Prepending
        // puts the removed rows back in table order.
        for (qsizetype i = rows.size() - 1; i >= 0; --i) {
            if (!matches(rows[i], query.filters))
                continue;
            out.prepend(rows[i]);
            rows.removeAt(i);
        }
        break;
    }
    // A write gives its rows only when the query asks for them; otherwise it succeeds with an
    // empty list.
    co_return query.returning || query.kind == QueryKind::Select ? out : RowList{};
}

QCoro::Task<Result<QVariant>> FakeBackend::rpc(const QString& name, const QVariantMap& params)
{
    rpcCalls.append({name, params});
    const ResumeGuard guard(this);
    co_await wait();
    if (guard.gone())
        co_return goneError();
    // Looked up after the wait, so a procedure the test adds while the call is under way is still
    // found.
    const auto it = procedures.constFind(name);
    if (it == procedures.constEnd())
        co_return Result<QVariant>::failure(QStringLiteral("42883"), QStringLiteral("function not found"));
    co_return (*it)(params);
}

} // namespace velto::test
