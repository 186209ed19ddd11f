/*
 * Answers auth, table and procedure calls from memory and records them for the test to read. A
 * query is logged, waits out the latency, is offered to `intercept` and only then reaches the
 * tables; a procedure is logged, waits and is looked up by name. Sign-up and sign-in both set the
 * one session that the `current` getters read and sign-out clears.
 */
#include "FakeBackend.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace velto::test {

QCoro::Task<Result<AuthUser>> FakeAuth::signUp(const QString& email, const QString& password)
{
    if (accounts.contains(email))
        co_return Error{QStringLiteral("422"), QStringLiteral("User already registered"), {}};
    // Ids follow the number of accounts: the first is `uid-1`, the second `uid-2`.
    const QString id = QStringLiteral("uid-%1").arg(accounts.size() + 1);
    accounts.insert(email, {id, password});
    session = AuthSession{QStringLiteral("a"), QStringLiteral("r"), 0, {id, email, {}}};
    co_return AuthUser{id, email, {}};
}

QCoro::Task<Result<AuthSession>> FakeAuth::signInWithPassword(const QString& email, const QString& password)
{
    // Recorded before the check, so refused attempts are listed too.
    signInEmails.append(email);
    signInPasswords.append(password);
    const auto it = accounts.constFind(email);
    if (it == accounts.constEnd() || it->password != password)
        co_return Error{QStringLiteral("400"), QStringLiteral("Invalid login credentials"), {}};
    session = AuthSession{QStringLiteral("a"), QStringLiteral("r"), 0, {it->id, email, {}}};
    co_return *session;
}

QCoro::Task<Status> FakeAuth::signOut()
{
    ++signOutCount;
    session.reset();
    co_return Status{};
}

QCoro::Task<Result<AuthUser>> FakeAuth::updatePassword(const QString&)
{
    co_return Error{QStringLiteral("unsupported"), QStringLiteral("not in this fake"), {}};
}

std::optional<AuthUser> FakeAuth::currentUser() const
{
    return session ? std::optional<AuthUser>(session->user) : std::nullopt;
}

std::optional<AuthSession> FakeAuth::currentSession() const
{
    return session;
}

QCoro::Task<Result<FunctionResponse>> NoFunctions::invoke(const QString&, const QJsonObject&, const QString&)
{
    co_return Error{QStringLiteral("network"), QStringLiteral("no functions in this fake"), {}};
}

namespace {

bool matches(const RowMap& row, const QList<Filter>& filters)
{
    for (const Filter& f : filters) {
        // Filters other than `Eq` are passed over and narrow nothing.
        if (f.op != FilterOp::Eq)
            continue;
        // Values are compared as text, so 5 equals "5", and a missing column equals an empty
        // string.
        if (row.value(f.column).toString() != f.value.toString())
            return false;
    }
    return true;
}

RowMap project(const RowMap& row, const QString& columns)
{
    if (columns.trimmed() == QLatin1String("*"))
        return row;
    RowMap out;
    for (const QString& c : columns.split(QLatin1Char(','))) {
        const QString name = c.trimmed();
        // `"id, name"` gives the keys `id` and `name`; a column the row lacks is present with an
        // invalid value.
        out.insert(name, row.value(name));
    }
    return out;
}

} // namespace

QCoro::Task<void> FakeBackend::wait() const
{
    // With no latency the answer comes without a turn of the event loop.
    if (latencyMs <= 0)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(latencyMs);
    co_await timer;
}

QCoro::Task<Result<RowList>> FakeBackend::executeQuery(Query query)
{
    queries.append(query);
    co_await wait();
    if (intercept) {
        // An empty optional lets the query go on to the tables.
        if (auto answer = intercept(query))
            co_return *answer;
    }
    // Taken after the wait, as another query could add a table meanwhile and move this one. An
    // unknown table is created empty.
    RowList& table = tables[query.table];
    switch (query.kind) {
    case QueryKind::Select: {
        RowList out;
        for (const RowMap& row : table)
            if (matches(row, query.filters))
                out.append(project(row, query.columns));
        co_return out;
    }
    case QueryKind::Insert:
    case QueryKind::Upsert:
        // An upsert appends like an insert and does not look for an existing row.
        table.append(query.rows);
        co_return query.returning ? query.rows : RowList{};
    case QueryKind::Update:
    case QueryKind::Delete:
        // Updates and deletes leave the rows alone and answer with an empty list; tests see them
        // in `queries`.
        break;
    }
    co_return RowList{};
}

QCoro::Task<Result<QVariant>> FakeBackend::rpc(const QString& name, const QVariantMap& params)
{
    rpcCalls.append({name, params});
    co_await wait();
    const auto it = procedures.constFind(name);
    if (it == procedures.constEnd())
        co_return Error{QStringLiteral("42883"), QStringLiteral("no procedure ") + name, {}};
    co_return (*it)(params);
}

QList<Query> FakeBackend::queriesOn(const QString& table, std::optional<QueryKind> kind) const
{
    QList<Query> out;
    for (const Query& q : queries)
        if (q.table == table && (!kind || q.kind == *kind))
            out.append(q);
    return out;
}

} // namespace velto::test
