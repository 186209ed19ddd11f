#include "server/pg/PgConnection.h"

#include "backend/ErrorCodes.h"
#include "core/RowMap.h"
#include "core/SignalWait.h"
#include "server/pg/PgLibrary.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimeZone>

#include <chrono>
#include <vector>

namespace velto::pg {

using namespace std::chrono_literals;

namespace {

// The library once it is loaded: a connection loads it before anything here calls it.
const PgLibrary& pq()
{
    static const PgLibrary* api = [] {
        auto loaded = PgLibrary::load();
        return loaded ? *loaded : nullptr;
    }();
    return *api;
}

// A server that sends nothing for this long while a statement or a connection waits on it is
// taken as gone (a dropped network sends no end); a busy server streams its rows well within it.
constexpr auto SilenceLimit = 60s;

} // namespace

// --- results

PgResult::PgResult(pg_result* result) : m_result(result, pq().PQclear) {}

int PgResult::rows() const
{
    return m_result ? pq().PQntuples(m_result.get()) : 0;
}

int PgResult::columns() const
{
    return m_result ? pq().PQnfields(m_result.get()) : 0;
}

bool PgResult::isNull(int row, int column) const
{
    return pq().PQgetisnull(m_result.get(), row, column) != 0;
}

const char* PgResult::raw(int row, int column) const
{
    return pq().PQgetvalue(m_result.get(), row, column);
}

int PgResult::length(int row, int column) const
{
    return pq().PQgetlength(m_result.get(), row, column);
}

QString PgResult::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QString::fromUtf8(raw(row, column), length(row, column));
}

unsigned int PgResult::typeOf(int column) const
{
    return pq().PQftype(m_result.get(), column);
}

std::optional<QByteArray> parameterText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArray("true") : QByteArray("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonValue: {
        const QJsonValue json = variantToJson(value);
        if (json.isObject())
            return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
        if (json.isArray())
            return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
        return json.toVariant().toString().toUtf8();
    }
    default:
        if (value.metaType() == QMetaType::fromType<RowMap>()) {
            const QJsonValue json = variantToJson(value);
            return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
        }
        return value.toString().toUtf8();
    }
}

Error lostConnection(const QString& details)
{
    return Error::of(errc::Network, QStringLiteral("the connection to the database server failed"), details);
}

// --- the connection

PgConnection::PgConnection(QString conninfo, QObject* parent)
    : QObject(parent), m_conninfo(std::move(conninfo))
{}

PgConnection::~PgConnection()
{
    drop(false);
}

bool PgConnection::isOpen() const
{
    return m_conn && !m_connecting && pq().PQstatus(m_conn) == CONNECTION_OK;
}

void PgConnection::close()
{
    drop(false);
    Q_EMIT progressed();
}

Error PgConnection::connectionError(const QString& what) const
{
    // libpq's message names the host and the reason; it never holds the password.
    const QString why = m_conn ? QString::fromUtf8(pq().PQerrorMessage(m_conn)).trimmed() : QString();
    return lostConnection(what + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
}

void PgConnection::drop(bool report)
{
    if (m_reader) {
        m_reader->setEnabled(false);
        m_reader->deleteLater();
        m_reader = nullptr;
    }
    const bool wasOpen = m_conn != nullptr;
    if (m_conn) {
        pq().PQfinish(m_conn);
        m_conn = nullptr;
    }
    if (report && wasOpen)
        Q_EMIT lost();
}

QCoro::Task<bool> PgConnection::waitSocket(bool forWrite)
{
    const int socket = m_conn ? pq().PQsocket(m_conn) : -1;
    if (socket < 0)
        co_return false;
    QSocketNotifier notifier(socket, forWrite ? QSocketNotifier::Write : QSocketNotifier::Read);
    co_return co_await signalWithin(&notifier, &QSocketNotifier::activated, SilenceLimit);
}

QCoro::Task<Status> PgConnection::connectNow()
{
    drop(false);
    if (auto loaded = PgLibrary::load(); !loaded)
        co_return loaded.error();
    m_connecting = true;
    QPointer<PgConnection> self(this);
    const QByteArray conninfo = m_conninfo.toUtf8();
    // Dates come back in one form whatever the server's defaults; "today" and the local moments
    // the server fills in are the device's, as the embedded store's are. Options the connection
    // string names itself are kept.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    QByteArray options = "-c DateStyle=ISO,YMD" + (zone.isEmpty() ? QByteArray() : " -c TimeZone=" + zone);
    if (PQconninfoOption* parsed = pq().PQconninfoParse(conninfo.constData(), nullptr)) {
        for (PQconninfoOption* o = parsed; o->keyword; ++o)
            if (qstrcmp(o->keyword, "options") == 0 && o->val && *o->val)
                options = QByteArray(o->val) + ' ' + options;
        pq().PQconninfoFree(parsed);
    }
    const char* keywords[] = {"dbname", "application_name", "options", nullptr};
    const char* values[] = {conninfo.constData(), "velto", options.constData(), nullptr};
    m_conn = pq().PQconnectStartParams(keywords, values, 1);
    Status outcome;
    if (!m_conn || pq().PQstatus(m_conn) == CONNECTION_BAD) {
        outcome = connectionError(QStringLiteral("connect"));
    } else {
        // The server's notices (and the reason it ends a connection) belong in the debug log,
        // not on the terminal.
        pq().PQsetNoticeProcessor(
            m_conn, [](void*, const char* message) { qDebug("postgres: %s", message); }, nullptr);
        pq().PQsetnonblocking(m_conn, 1);
        for (;;) {
            const PostgresPollingStatusType st = pq().PQconnectPoll(m_conn);
            if (st == PGRES_POLLING_OK)
                break;
            if (st == PGRES_POLLING_FAILED) {
                outcome = connectionError(QStringLiteral("connect"));
                break;
            }
            const bool ready = co_await waitSocket(st == PGRES_POLLING_WRITING);
            if (!self)
                co_return lostConnection();
            if (!ready || !m_conn) {
                outcome = connectionError(QStringLiteral("connect timed out"));
                break;
            }
        }
    }
    if (outcome) {
        m_reader = new QSocketNotifier(pq().PQsocket(m_conn), QSocketNotifier::Read, this);
        connect(m_reader, &QSocketNotifier::activated, this, &PgConnection::onReadable);
        m_appliedToken.reset();
    } else {
        drop(false);
    }
    m_connecting = false;
    Q_EMIT released();
    co_return outcome;
}

void PgConnection::onReadable()
{
    if (!m_conn)
        return;
    if (!pq().PQconsumeInput(m_conn)) {
        drop(true);
        Q_EMIT progressed();
        return;
    }
    while (PGnotify* n = pq().PQnotifies(m_conn)) {
        const QString channel = QString::fromUtf8(n->relname);
        const QString payload = QString::fromUtf8(n->extra);
        pq().PQfreemem(n);
        Q_EMIT notified(channel, payload);
        if (!m_conn) {
            Q_EMIT progressed();
            return;
        }
    }
    // A statement waits for its whole answer: it wakes once that is read, not per chunk of a
    // long result.
    if (!pq().PQisBusy(m_conn) || pq().PQstatus(m_conn) == CONNECTION_BAD)
        Q_EMIT progressed();
}

namespace {

Error serverError(const PGresult* result)
{
    const char* state = pq().PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char* message = pq().PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const char* detail = pq().PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
    const char* hint = pq().PQresultErrorField(result, PG_DIAG_MESSAGE_HINT);
    QString details = QString::fromUtf8(detail ? detail : "");
    if (hint)
        details += (details.isEmpty() ? QString() : QStringLiteral(" ")) + QString::fromUtf8(hint);
    return Error{state ? QString::fromLatin1(state) : QString(errc::Internal),
                 QString::fromUtf8(message ? message : pq().PQresultErrorMessage(result)).trimmed(), details};
}

} // namespace

namespace {

using ParamTexts = std::vector<std::optional<QByteArray>>;

// A statement's parameters in the text form libpq sends.
Result<ParamTexts> paramTexts(const QVariantList& params)
{
    ParamTexts texts;
    texts.reserve(size_t(params.size()));
    for (const QVariant& p : params) {
        texts.push_back(parameterText(p));
        // libpq takes each value up to its first zero byte: a text with a NUL character in it
        // would be stored cut short. The server's text holds no such character, so it is refused
        // as the server refuses it.
        if (texts.back() && texts.back()->contains('\0'))
            return Error::of(QLatin1StringView("22021"),
                             QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00"));
    }
    return texts;
}

// The values as libpq takes them, valid as long as `texts` is.
std::vector<const char*> paramValues(const ParamTexts& texts)
{
    std::vector<const char*> values;
    values.reserve(texts.size());
    for (const auto& t : texts)
        values.push_back(t ? t->constData() : nullptr);
    return values;
}

bool failed(ExecStatusType status)
{
    return status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR;
}

} // namespace

bool PgConnection::inTransaction() const
{
    return isOpen() && pq().PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

// Waits until no other statement runs here, then takes the connection; false when the connection
// was deleted meanwhile.
QCoro::Task<bool> PgConnection::takeTurn()
{
    QPointer<PgConnection> self(this);
    while (m_busy || m_connecting) {
        (void)co_await signalWithin(this, &PgConnection::released, SilenceLimit);
        if (!self)
            co_return false;
    }
    m_busy = true;
    co_return true;
}

void PgConnection::giveTurn()
{
    m_busy = false;
    Q_EMIT released();
}

QCoro::Task<Result<PgResult>> PgConnection::exec(QString sql, QVariantList params)
{
    QPointer<PgConnection> self(this);
    if (!co_await takeTurn())
        co_return lostConnection();
    Result<PgResult> out = co_await runStatement(std::move(sql), std::move(params));
    if (self)
        giveTurn();
    co_return out;
}

QCoro::Task<Result<PgReplies>> PgConnection::pipeline(std::vector<PgCommand> statements)
{
    QPointer<PgConnection> self(this);
    if (!co_await takeTurn())
        co_return lostConnection();
    Result<PgReplies> out = co_await runPipeline(std::move(statements));
    if (self)
        giveTurn();
    co_return out;
}

// Opens the connection if it is not, and sets the caller's token on it if it is not set yet.
QCoro::Task<Status> PgConnection::prepare()
{
    QPointer<PgConnection> self(this);
    if (!isOpen()) {
        m_busy = false; // connecting waits for none of the statements
        Status opened = co_await connectNow();
        m_busy = true;
        if (!self)
            co_return lostConnection();
        if (!opened)
            co_return opened.error();
    }
    if (m_appliedToken != m_token) {
        const QString token = m_token;
        const QString setting = QStringLiteral("SELECT set_config('velto.token', $1, false)");
        const QVariantList value{token};
        const Result<PgResult> applied = co_await roundTrip(setting, value);
        if (!self)
            co_return lostConnection();
        if (!applied)
            co_return applied.error();
        m_appliedToken = token;
    }
    co_return Status{};
}

QCoro::Task<Result<PgResult>> PgConnection::runStatement(QString sql, QVariantList params)
{
    QPointer<PgConnection> self(this);
    const Status ready = co_await prepare();
    if (!self)
        co_return lostConnection();
    if (!ready)
        co_return ready.error();
    co_return co_await roundTrip(sql, params);
}

// Sends what libpq holds in its buffer; a connection that cannot take it is dropped.
QCoro::Task<Status> PgConnection::flushAll()
{
    QPointer<PgConnection> self(this);
    for (;;) {
        const int flushed = m_conn ? pq().PQflush(m_conn) : -1;
        if (flushed == 0)
            co_return Status{};
        const bool ready = flushed == 1 && co_await waitSocket(true);
        if (!self)
            co_return lostConnection();
        if (!ready || !m_conn) {
            drop(true);
            co_return lostConnection(QStringLiteral("send"));
        }
    }
}

// Waits while libpq has no whole answer to hand out: "" once it has one, else why none will come
// (the connection ended, or the server stayed silent too long and the connection was dropped).
// The caller checks that the connection is still there first.
QCoro::Task<QString> PgConnection::waitAnswer()
{
    QPointer<PgConnection> self(this);
    while (m_conn && pq().PQisBusy(m_conn)) {
        const bool moved = co_await signalWithin(this, &PgConnection::progressed, SilenceLimit);
        if (!self)
            co_return QStringLiteral("gone");
        if (!moved) {
            drop(true);
            co_return QStringLiteral("no answer");
        }
    }
    if (!m_conn)
        co_return QStringLiteral("the connection ended during the statement");
    co_return QString();
}

QCoro::Task<Result<PgResult>> PgConnection::roundTrip(const QString& sql, const QVariantList& params)
{
    QPointer<PgConnection> self(this);
    if (!m_conn)
        co_return lostConnection();
    const Result<ParamTexts> texts = paramTexts(params);
    if (!texts)
        co_return texts.error();
    const std::vector<const char*> values = paramValues(*texts);
    const QByteArray text = sql.toUtf8();
    if (!pq().PQsendQueryParams(m_conn, text.constData(), int(values.size()), nullptr, values.data(), nullptr,
                                nullptr, 0)) {
        const Error e = connectionError(QStringLiteral("send"));
        drop(true);
        co_return e;
    }
    const Status sent = co_await flushAll();
    if (!self)
        co_return lostConnection();
    if (!sent)
        co_return sent.error();
    std::optional<Error> failure;
    PgResult last;
    for (;;) {
        const QString unanswered = co_await waitAnswer();
        if (!self)
            co_return lostConnection();
        if (!unanswered.isEmpty())
            co_return lostConnection(unanswered);
        PGresult* r = pq().PQgetResult(m_conn);
        if (!r)
            break;
        const ExecStatusType st = pq().PQresultStatus(r);
        if (failed(st)) {
            if (!failure)
                failure = serverError(r);
            pq().PQclear(r);
        } else {
            last = PgResult(r);
        }
    }
    if (pq().PQstatus(m_conn) == CONNECTION_BAD) {
        drop(true);
        co_return lostConnection(failure ? failure->message : QString());
    }
    if (failure)
        co_return *failure;
    co_return last;
}

QCoro::Task<Result<PgReplies>> PgConnection::runPipeline(std::vector<PgCommand> statements)
{
    QPointer<PgConnection> self(this);
    // Every parameter is checked before anything is sent: a refused one sends none.
    std::vector<ParamTexts> texts;
    texts.reserve(statements.size());
    for (const PgCommand& s : statements) {
        Result<ParamTexts> t = paramTexts(s.params);
        if (!t)
            co_return t.error();
        texts.push_back(std::move(t).value());
    }
    const Status ready = co_await prepare();
    if (!self)
        co_return lostConnection();
    if (!ready)
        co_return ready.error();

    // From here a failure leaves libpq inside the pipeline, so it closes the connection.
    const auto broken = [this](const QString& what) {
        const Error e = connectionError(what);
        drop(true);
        return e;
    };
    if (!m_conn || !pq().PQenterPipelineMode(m_conn))
        co_return broken(QStringLiteral("pipeline"));
    for (size_t i = 0; i < statements.size(); ++i) {
        const std::vector<const char*> values = paramValues(texts[i]);
        const QByteArray text = statements[i].sql.toUtf8();
        if (!pq().PQsendQueryParams(m_conn, text.constData(), int(values.size()), nullptr, values.data(),
                                    nullptr, nullptr, 0))
            co_return broken(QStringLiteral("send"));
    }
    if (!pq().PQpipelineSync(m_conn))
        co_return broken(QStringLiteral("send"));
    const Status sent = co_await flushAll();
    if (!self)
        co_return lostConnection();
    if (!sent)
        co_return sent.error();

    // Each statement's results end in a null; the sync's own result (no null after it) ends the
    // pipeline. A statement after a failed one answers PGRES_PIPELINE_ABORTED. An error between
    // the last statement and the sync is the implicit transaction's commit failing.
    PgReplies replies;
    replies.reserve(statements.size());
    std::optional<Error> failure, aborting, commitFailure;
    PgResult last;
    bool synced = false, atEnd = false;
    while (!synced) {
        const QString unanswered = co_await waitAnswer();
        if (!self)
            co_return lostConnection();
        if (!unanswered.isEmpty())
            co_return lostConnection(unanswered);
        PGresult* r = pq().PQgetResult(m_conn);
        if (!r) {
            // Two nulls in a row: libpq holds nothing more, the sync will not come.
            if (atEnd)
                break;
            atEnd = true;
            if (replies.size() < statements.size()) {
                if (failure)
                    replies.push_back(*failure);
                else
                    replies.push_back(last);
            }
            failure.reset();
            last = PgResult();
            continue;
        }
        atEnd = false;
        const ExecStatusType st = pq().PQresultStatus(r);
        if (st == PGRES_PIPELINE_SYNC) {
            synced = true;
            pq().PQclear(r);
        } else if (st == PGRES_PIPELINE_ABORTED) {
            pq().PQclear(r);
            failure =
                aborting ? *aborting : Error::of(errc::Internal, QStringLiteral("the statement did not run"));
        } else if (failed(st)) {
            const Error e = serverError(r);
            pq().PQclear(r);
            if (replies.size() >= statements.size()) {
                commitFailure = e;
            } else if (!failure) {
                failure = e;
                if (!aborting)
                    aborting = e;
            }
        } else {
            last = PgResult(r);
        }
    }
    if (pq().PQstatus(m_conn) == CONNECTION_BAD) {
        drop(true);
        co_return lostConnection(aborting ? aborting->message : QString());
    }
    if (replies.size() < statements.size() || (!synced && !commitFailure) || !pq().PQexitPipelineMode(m_conn))
        co_return broken(QStringLiteral("the pipeline ended out of step"));
    if (commitFailure)
        for (Result<PgResult>& reply : replies)
            if (reply)
                reply = *commitFailure;
    co_return replies;
}

} // namespace velto::pg
