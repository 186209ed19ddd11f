#include "platform/CupsReceiptPrinterConnector.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cups/cups.h>

namespace velto {

namespace {

const char* const jobTitle = "Velto receipt";

Error serviceDown(const QString& details = {})
{
    return Error::of(QLatin1String("print_service"), QStringLiteral("خدمة الطباعة لا تعمل"), details);
}

Error notFound()
{
    return Error::of(QLatin1String("printer_not_found"), QStringLiteral("الطابعة غير موجودة"));
}

Error jobFailure(const char* step)
{
    return Error::of(QLatin1String("print_job"), QStringLiteral("تعذر إرسال الإيصال إلى الطابعة"),
                     QString::fromLatin1(step) + QStringLiteral(": ") +
                         QString::fromUtf8(cupsLastErrorString()));
}

// A connection of this thread's own to the scheduler, closed when it goes.
class Scheduler
{
public:
    Scheduler()
    {
        // libcups keeps the server it found per thread; a pool thread may have asked long ago.
        cupsSetServer(nullptr);
        // Nobody could type a password on this thread: a scheduler asking for one is refused.
        cupsSetPasswordCB2(
            [](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
            nullptr);
        m_http =
            httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
        if (m_http)
            httpSetTimeout(m_http, 15.0, nullptr, nullptr);
    }
    ~Scheduler()
    {
        if (m_http)
            httpClose(m_http);
    }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    http_t* http() const { return m_http; }

private:
    http_t* m_http = nullptr;
};

bool succeeded(ipp_status_t status)
{
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// CUPS refuses these characters in a queue name; a name holding one names no queue, and must not
// reach the request's address.
bool validQueueName(const QByteArray& name)
{
    if (name.isEmpty() || name.size() > 127)
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 127 || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#')
            return false;
    }
    return true;
}

// Whether the queue exists and would print a job now.
Status checkQueue(http_t* http, const QByteArray& queue)
{
    if (!validQueueName(queue))
        return notFound();
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    const ipp_status_t status = cupsLastError();
    if (!response || !succeeded(status)) {
        ippDelete(response);
        if (status == IPP_STATUS_ERROR_NOT_FOUND)
            return notFound();
        return serviceDown(QString::fromUtf8(cupsLastErrorString()));
    }
    ipp_attribute_t* accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    const bool acceptsJobs = accepting && ippGetBoolean(accepting, 0);
    const bool stopped = state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    ippDelete(response);
    if (!acceptsJobs)
        return Error::of(QLatin1String("printer_rejecting"), QStringLiteral("الطابعة لا تقبل مهام الطباعة"));
    if (stopped)
        return Error::of(QLatin1String("printer_stopped"), QStringLiteral("الطابعة متوقفة"));
    return {};
}

Result<QStringList> listQueues()
{
    const Scheduler scheduler;
    if (!scheduler.http())
        return serviceDown();
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t* response = cupsDoRequest(scheduler.http(), request, "/");
    const ipp_status_t status = cupsLastError();
    QStringList names;
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        ippDelete(response);
        return names; // a scheduler without queues
    }
    if (!response || !succeeded(status)) {
        ippDelete(response);
        return serviceDown(QString::fromUtf8(cupsLastErrorString()));
    }
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* attributeName = ippGetName(a);
        if (attributeName && qstrcmp(attributeName, "printer-name") == 0)
            names.append(QString::fromUtf8(ippGetString(a, 0, nullptr)));
    }
    ippDelete(response);
    return names;
}

Status connectQueue(const QByteArray& queue)
{
    const Scheduler scheduler;
    if (!scheduler.http())
        return serviceDown();
    return checkQueue(scheduler.http(), queue);
}

Status printRaw(const QByteArray& queue, const QByteArray& bytes)
{
    const Scheduler scheduler;
    http_t* http = scheduler.http();
    if (!http)
        return serviceDown();
    // The queue may have gone, or stopped taking jobs, since it was chosen.
    if (Status ready = checkQueue(http, queue); !ready)
        return ready;

    const int job = cupsCreateJob(http, queue.constData(), jobTitle, 0, nullptr);
    if (job == 0) {
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
            return Error::of(QLatin1String("printer_rejecting"),
                             QStringLiteral("الطابعة لا تقبل مهام الطباعة"));
        return jobFailure("create job");
    }
    const auto abandon = [&](const char* step) {
        Error error = jobFailure(step);
        cupsCancelJob2(http, queue.constData(), job, 0);
        return error;
    };
    if (cupsStartDocument(http, queue.constData(), job, jobTitle, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
        return abandon("start document");
    if (!bytes.isEmpty() &&
        cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE)
        return abandon("write data");
    if (!succeeded(cupsFinishDocument(http, queue.constData())))
        return abandon("finish document");
    return {};
}

} // namespace

QCoro::Task<Result<QStringList>> CupsReceiptPrinterConnector::printerNames()
{
    QFuture<Result<QStringList>> listing = QtConcurrent::run(&listQueues);
    co_return co_await listing;
}

QCoro::Task<Status> CupsReceiptPrinterConnector::connectPrinter(const QString& name)
{
    const QByteArray queue = name.toUtf8();
    QFuture<Status> check = QtConcurrent::run(&connectQueue, queue);
    Status connected = co_await check;
    // The connector lives as long as the application.
    m_queue = connected ? name : QString();
    co_return connected;
}

QCoro::Task<Status> CupsReceiptPrinterConnector::send(const QByteArray& bytes)
{
    if (m_queue.isEmpty())
        co_return Error::of(QLatin1String("printer_not_connected"),
                            QStringLiteral("لم يتم الاتصال بالطابعة"));
    const QByteArray queue = m_queue.toUtf8();
    QFuture<Status> job = QtConcurrent::run(&printRaw, queue, bytes);
    co_return co_await job;
}

} // namespace velto
