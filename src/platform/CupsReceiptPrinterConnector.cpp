/*
 * Each public coroutine hands listQueues, connectQueue or printRaw to a worker thread and awaits
 * its result. That function builds its own Scheduler, which opens libcups through cupsLibrary and
 * connects; without a connection it returns the error of down(). connectQueue and printRaw share
 * checkQueue as the test of a queue. Only m_queue lasts from one call to the next: connectPrinter
 * fills it after a successful check, and send refuses to work while it is empty.
 */
#include "platform/CupsReceiptPrinterConnector.h"

#include <QCoro/QCoroFuture>
#include <QLibrary>
#include <QtConcurrent/QtConcurrentRun>

#include <cups/cups.h>

namespace velto {

namespace {

const char* const jobTitle = "Velto receipt";

// The libcups calls of this connector. libcups is opened at the first print, not when the
// application starts: with Kerberos, GnuTLS and Avahi behind it, it is the start's largest load
// that the start does not use.
#define VELTO_CUPS_CALLS(X)                                                                                  \
    X(cupsSetServer)                                                                                         \
    X(cupsSetPasswordCB2)                                                                                    \
    X(cupsServer)                                                                                            \
    X(cupsEncryption)                                                                                        \
    X(cupsDoRequest)                                                                                         \
    X(cupsLastError)                                                                                         \
    X(cupsLastErrorString)                                                                                   \
    X(cupsCreateJob)                                                                                         \
    X(cupsCancelJob2)                                                                                        \
    X(cupsStartDocument)                                                                                     \
    X(cupsWriteRequestData)                                                                                  \
    X(cupsFinishDocument)                                                                                    \
    X(httpConnect2)                                                                                          \
    X(httpSetTimeout)                                                                                        \
    X(httpClose)                                                                                             \
    X(httpAssembleURI)                                                                                       \
    X(ippPort)                                                                                               \
    X(ippNewRequest)                                                                                         \
    X(ippAddString)                                                                                          \
    X(ippAddStrings)                                                                                         \
    X(ippDelete)                                                                                             \
    X(ippFindAttribute)                                                                                      \
    X(ippGetBoolean)                                                                                         \
    X(ippGetInteger)                                                                                         \
    X(ippFirstAttribute)                                                                                     \
    X(ippNextAttribute)                                                                                      \
    X(ippGetName)                                                                                            \
    X(ippGetString)

// One pointer per entry of the list above, so a new libcups call must be added there first.
// Pointers may be null while `missing` is set: test it before calling through them.
struct CupsLibrary
{
// The leading :: picks the function declared in cups.h, not the member of the same name, so the
// pointer gets the header's exact signature.
#define VELTO_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    VELTO_CUPS_CALLS(VELTO_CUPS_POINTER)
#undef VELTO_CUPS_POINTER
    // Empty once every call is found; else why the library cannot be used.
    QString missing;
};

CupsLibrary loadCups()
{
    CupsLibrary cups;
    // The version number makes this libcups.so.2 on Linux, so the unversioned name of a
    // development package is not needed.
    QLibrary library(QStringLiteral("cups"), 2);
    if (!library.load()) {
        cups.missing = library.errorString();
        return cups;
    }
// Looks an entry up by its own name, such as "ippPort". Only the first call not found is written
// to `missing`; later ones do not replace it.
#define VELTO_CUPS_RESOLVE(name)                                                                             \
    cups.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name));                                 \
    if (!cups.name && cups.missing.isEmpty())                                                                \
        cups.missing = QStringLiteral("libcups: no ") + QLatin1String(#name);
    VELTO_CUPS_CALLS(VELTO_CUPS_RESOLVE)
#undef VELTO_CUPS_RESOLVE
    // The library stays loaded for the life of the process (its calls are kept).
    return cups;
}

// Loaded once, by the first thread that prints; the others wait for it.
const CupsLibrary& cupsLibrary()
{
    // The outcome is kept for the life of the process, a failed load included: libcups is not
    // tried again before a restart.
    static const CupsLibrary cups = loadCups();
    return cups;
}

Error serviceDown(const QString& details = {})
{
    return Error::of(QLatin1String("print_service"), QStringLiteral("خدمة الطباعة لا تعمل"), details);
}

Error notFound()
{
    return Error::of(QLatin1String("printer_not_found"), QStringLiteral("الطابعة غير موجودة"));
}

// Call it before any further libcups call on this thread, because cupsLastErrorString tells only
// of the latest one.
Error jobFailure(const CupsLibrary& cups, const char* step)
{
    return Error::of(QLatin1String("print_job"), QStringLiteral("تعذر إرسال الإيصال إلى الطابعة"),
                     QString::fromLatin1(step) + QStringLiteral(": ") +
                         QString::fromUtf8(cups.cupsLastErrorString()));
}

// A connection of this thread's own to the scheduler, closed when it goes.
// No connection when libcups cannot be opened; `missing` then says why.
class Scheduler
{
public:
    // Ends without a connection when libcups is missing or the scheduler cannot be reached;
    // callers need only test http().
    Scheduler() : m_cups(cupsLibrary())
    {
        if (!m_cups.missing.isEmpty())
            return;
        // libcups keeps the server it found per thread; a pool thread may have asked long ago.
        m_cups.cupsSetServer(nullptr);
        // Nobody could type a password on this thread: a scheduler asking for one is refused.
        m_cups.cupsSetPasswordCB2(
            [](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
            nullptr);
        // A blocking connection over IPv4 or IPv6, given up after 5000 ms. The server is read
        // after the reset above, so it is not one left over on this thread.
        m_http = m_cups.httpConnect2(m_cups.cupsServer(), m_cups.ippPort(), nullptr, AF_UNSPEC,
                                     m_cups.cupsEncryption(), 1, 5000, nullptr);
        // With no callback to grant more time, an exchange stalled for 15 seconds fails instead of
        // holding the worker.
        if (m_http)
            m_cups.httpSetTimeout(m_http, 15.0, nullptr, nullptr);
    }
    ~Scheduler()
    {
        if (m_http)
            m_cups.httpClose(m_http);
    }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    const CupsLibrary& cups() const { return m_cups; }
    http_t* http() const { return m_http; }
    // For use while http() is null. When libcups loaded but the connection failed, `missing` is
    // empty and the error carries no details.
    Error down() const { return serviceDown(m_cups.missing); }

private:
    const CupsLibrary& m_cups;
    http_t* m_http = nullptr;
};

bool succeeded(ipp_status_t status)
{
    // IPP numbers its success codes from 0 up to this one; its error codes start higher, at
    // 0x0400.
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// CUPS refuses these characters in a queue name; a name holding one names no queue, and must not
// reach the request's address.
bool validQueueName(const QByteArray& name)
{
    // The limit counts UTF-8 bytes, not letters: 64 Arabic letters of two bytes each make 128 and
    // are refused.
    if (name.isEmpty() || name.size() > 127)
        return false;
    for (const char c : name) {
        // Where char is signed, bytes from 128 up are negative and would fall below the space. As
        // unsigned, 0xD8 is 216 rather than -40, and Arabic names pass.
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 127 || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#')
            return false;
    }
    return true;
}

// Whether the queue exists and would print a job now.
Status checkQueue(const Scheduler& scheduler, const QByteArray& queue)
{
    if (!validQueueName(queue))
        return notFound();
    const CupsLibrary& cups = scheduler.cups();
    char uri[HTTP_MAX_URI];
    // Queue "till" becomes /printers/till. The request travels over the scheduler's open
    // connection, so "localhost" below does not choose the machine.
    const QByteArray resource = QByteArrayLiteral("/printers/") + queue;
    cups.httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", cups.ippPort(),
                         resource.constData());
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                       wanted);
    // cupsDoRequest frees the request itself, so only the response is left to delete. The status
    // is read at once, before another libcups call can replace it.
    ipp_t* response = cups.cupsDoRequest(scheduler.http(), request, "/");
    const ipp_status_t status = cups.cupsLastError();
    if (!response || !succeeded(status)) {
        cups.ippDelete(response);
        if (status == IPP_STATUS_ERROR_NOT_FOUND)
            return notFound();
        return serviceDown(QString::fromUtf8(cups.cupsLastErrorString()));
    }
    ipp_attribute_t* accepting =
        cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    ipp_attribute_t* state = cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    // Without printer-is-accepting-jobs the queue counts as refusing; without printer-state it
    // counts as not stopped. Both values are taken out here because the attributes go with the
    // response.
    const bool acceptsJobs = accepting && cups.ippGetBoolean(accepting, 0);
    const bool stopped = state && cups.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    cups.ippDelete(response);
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
        return scheduler.down();
    const CupsLibrary& cups = scheduler.cups();
    ipp_t* request = cups.ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "printer-name");
    ipp_t* response = cups.cupsDoRequest(scheduler.http(), request, "/");
    const ipp_status_t status = cups.cupsLastError();
    QStringList names;
    // Tested before the general failure check, which would report this status as a print service
    // that is down.
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        cups.ippDelete(response);
        return names; // a scheduler without queues
    }
    if (!response || !succeeded(status)) {
        cups.ippDelete(response);
        return serviceDown(QString::fromUtf8(cups.cupsLastErrorString()));
    }
    for (ipp_attribute_t* a = cups.ippFirstAttribute(response); a; a = cups.ippNextAttribute(response)) {
        const char* attributeName = cups.ippGetName(a);
        // The answer is one flat list over the queues, with nameless separators between groups,
        // hence the null test before the comparison.
        if (attributeName && qstrcmp(attributeName, "printer-name") == 0)
            names.append(QString::fromUtf8(cups.ippGetString(a, 0, nullptr)));
    }
    cups.ippDelete(response);
    return names;
}

Status connectQueue(const QByteArray& queue)
{
    const Scheduler scheduler;
    if (!scheduler.http())
        return scheduler.down();
    return checkQueue(scheduler, queue);
}

// Creates a job, opens its document, writes the bytes and finishes, in that order on one
// connection. Success means that the scheduler took the job, not that paper came out.
Status printRaw(const QByteArray& queue, const QByteArray& bytes)
{
    const Scheduler scheduler;
    http_t* http = scheduler.http();
    if (!http)
        return scheduler.down();
    const CupsLibrary& cups = scheduler.cups();
    // The queue may have gone, or stopped taking jobs, since it was chosen.
    if (Status ready = checkQueue(scheduler, queue); !ready)
        return ready;

    const int job = cups.cupsCreateJob(http, queue.constData(), jobTitle, 0, nullptr);
    // 0 means that no job was made, so there is nothing to cancel. The queue may have begun to
    // refuse jobs just after checkQueue; that gets the same error code as there.
    if (job == 0) {
        if (cups.cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
            return Error::of(QLatin1String("printer_rejecting"),
                             QStringLiteral("الطابعة لا تقبل مهام الطباعة"));
        return jobFailure(cups, "create job");
    }
    // From here on a job exists, and a failed step must not leave it in the queue. The error is
    // built before the cancel, which would replace the text of cupsLastErrorString.
    const auto abandon = [&](const char* step) {
        Error error = jobFailure(cups, step);
        cups.cupsCancelJob2(http, queue.constData(), job, 0);
        return error;
    };
    // The final 1 marks the job's last document. For this call and the write, HTTP_STATUS_CONTINUE
    // is the success answer: the connection is ready for more data.
    if (cups.cupsStartDocument(http, queue.constData(), job, jobTitle, CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE)
        return abandon("start document");
    if (!bytes.isEmpty() &&
        cups.cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE)
        return abandon("write data");
    if (!succeeded(cups.cupsFinishDocument(http, queue.constData())))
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
    // Until the answer is in, send keeps using the earlier queue. A failed check clears m_queue,
    // so send is then refused even if an earlier printer had been connected.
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
    // The worker gets copies of the name and the bytes, so a connectPrinter that runs meanwhile
    // does not redirect this job.
    QFuture<Status> job = QtConcurrent::run(&printRaw, queue, bytes);
    co_return co_await job;
}

} // namespace velto
