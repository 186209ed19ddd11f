/*
 * Builds a complete CUPS setup in a temporary folder, starts cupsd on it and talks to it over a
 * socket in that folder. The constructor does this in a fixed order: remember CUPS_SERVER, write
 * folders and configuration, start the process, point CUPS_SERVER at the socket, then poll until a
 * request is answered. Queue changes all pass through one administrative request. Printed bytes
 * come back through the file system: the capture backend writes a job to the file named in the
 * queue's device address, and waitForJob reads and deletes that file. Failing calls leave their
 * reason in m_error, except jobCount, which answers -1.
 */
#include "support/CupsSandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace velto::test {

namespace {

// The PATH of an ordinary user often leaves out the sbin folders, where cupsd is usually
// installed.
const QStringList toolFolders = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                 QStringLiteral("/usr/local/sbin")};

QString findTool(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, toolFolders);
    return found;
}

// The folder of the system's CUPS programs (backends, filters, the scheduler's helpers).
QString systemServerBin()
{
    // The backend folder is what is tested, since the sandbox needs its programs and the parent
    // may exist without it. The first match wins, and an empty answer makes installed() false.
    for (const char* candidate : {"/usr/lib/cups", "/usr/libexec/cups", "/usr/local/lib/cups"})
        if (QFileInfo(QString::fromLatin1(candidate) + QStringLiteral("/backend")).isDir())
            return QString::fromLatin1(candidate);
    return {};
}

// Copies the job (the file cupsd hands over, or its standard input) next to the capture file and
// renames it into place, so a waiting test never reads half a job. With no arguments a backend
// describes itself.
const char* const captureBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'file capture "Unknown" "Test capture"'
  exit 0
fi
out="${DEVICE_URI#capture:}"
if [ -n "$6" ]; then
  cat "$6" > "$out.part" || exit 1
else
  cat > "$out.part" || exit 1
fi
mv "$out.part" "$out"
)";

// A short write counts as a failure. The file is closed before its permissions change, so the text
// is handed over by then.
bool writeFile(const QString& path, const QByteArray& text, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    return file.setPermissions(permissions);
}

// In octal these three are 0644 for files, 0755 for folders and programs, and 0777 for folders
// where another user must create files.
const QFile::Permissions readable =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions openFolder = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
const QFile::Permissions everyone = openFolder | QFile::WriteGroup | QFile::WriteOther;

// Whether the scheduler on `socket` answers a request.
bool answers(const QByteArray& socket)
{
    // A host that starts with a slash is taken as a socket path, so the port of 0 is not used. The
    // 200 ms limit keeps one attempt short, as start() repeats it.
    http_t* http =
        httpConnect2(socket.constData(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 200, nullptr);
    if (!http)
        return false;
    // Any reply counts, even an error status: a new scheduler has no default printer to name, yet
    // it is up. cupsDoRequest frees the request, so only the response is deleted here.
    ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    const bool answered = response != nullptr;
    ippDelete(response);
    httpClose(http);
    return answered;
}

} // namespace

CupsSandbox::CupsSandbox()
{
    // qgetenv gives the same empty bytes for an unset variable and an empty one, so the flag
    // records which it was. Both are read before start() overwrites the variable.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_previousServer = qgetenv("CUPS_SERVER");
    m_running = start();
    // start() can fail with the process already running, for example when it never answers. It is
    // stopped here, so a failed sandbox leaves no scheduler behind.
    if (!m_running && m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
}

CupsSandbox::~CupsSandbox()
{
    // cupsd gets five seconds to end by itself before it is killed. The wait also matters for the
    // folder: m_dir is removed after this body, when nothing should still be writing there.
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_previousServer);
    else
        qunsetenv("CUPS_SERVER");
    // libcups keeps the server it read for this thread; make it read the variable again.
    cupsSetServer(nullptr);
}

bool CupsSandbox::installed()
{
    return !findTool(QStringLiteral("cupsd")).isEmpty() && !systemServerBin().isEmpty();
}

QString CupsSandbox::serverPath() const
{
    return m_dir.filePath(QStringLiteral("run/cups.sock"));
}

bool CupsSandbox::start()
{
    if (!installed()) {
        m_error = QStringLiteral("CUPS is not installed (no cupsd); install cups and cups-daemon to run this "
                                 "test");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the scheduler: ") + m_dir.errorString();
        return false;
    }
    if (!writeConfiguration())
        return false;

    // With -f cupsd stays in the foreground, so QProcess holds the scheduler itself and can watch
    // and stop it. Otherwise it would fork and the started process would exit.
    const QStringList arguments = {QStringLiteral("-f"), QStringLiteral("-c"),
                                   m_dir.filePath(QStringLiteral("etc/cupsd.conf")), QStringLiteral("-s"),
                                   m_dir.filePath(QStringLiteral("etc/cups-files.conf"))};
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // The log folder must exist by now; writeConfiguration has made it. With the channels merged,
    // error output lands in this file too.
    m_cupsd.setStandardOutputFile(m_dir.filePath(QStringLiteral("log/cupsd.out")));
    // A test that crashes or is killed takes its scheduler with it.
    m_cupsd.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_cupsd.start(findTool(QStringLiteral("cupsd")), arguments);
    if (!m_cupsd.waitForStarted(10000)) {
        m_error = QStringLiteral("cupsd does not start: ") + m_cupsd.errorString();
        return false;
    }

    const QByteArray socket = QFile::encodeName(serverPath());
    // Set before the first probe and left set if the probing fails, since the destructor restores
    // it in either case. The cupsSetServer call drops the server libcups may already have read on
    // this thread.
    qputenv("CUPS_SERVER", socket);
    cupsSetServer(nullptr);

    // Three things end the polling: an answer, a process that is no longer running, or ten seconds
    // gone by.
    const QDeadlineTimer deadline(10000);
    while (!answers(socket)) {
        if (m_cupsd.state() == QProcess::NotRunning || deadline.hasExpired()) {
            // A configuration cupsd refuses is said on its output, anything later in its log.
            QByteArray logText;
            for (const char* name : {"log/cupsd.out", "log/error_log"}) {
                QFile log(m_dir.filePath(QString::fromLatin1(name)));
                if (log.open(QIODevice::ReadOnly))
                    logText += log.readAll();
            }
            // Only the last 2000 bytes are kept. The error log is appended second, so its end is
            // what survives when both files are long.
            m_error = QStringLiteral("cupsd does not answer on ") + serverPath() + QStringLiteral(": ") +
                      QString::fromLocal8Bit(logText.right(2000));
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

bool CupsSandbox::writeConfiguration()
{
    QDir root(m_dir.path());
    // The scheduler runs backends as another user when started as root; they must reach their
    // folder and write the capture files.
    QFile::setPermissions(root.path(), openFolder);
    // mkpath also makes the parents, so "lib" and "spool" come from their subfolders. That is why
    // the permission list below names them separately.
    for (const char* folder : {"etc", "lib/backend", "run", "cache", "spool/tmp", "log", "out"}) {
        if (!root.mkpath(QString::fromLatin1(folder))) {
            m_error = QStringLiteral("cannot make the sandbox folder ") + QString::fromLatin1(folder);
            return false;
        }
    }
    // The permissions are set explicitly because the process's umask may have narrowed what mkpath
    // made.
    for (const char* folder : {"etc", "lib", "lib/backend", "run", "cache", "spool", "log"})
        QFile::setPermissions(root.filePath(QString::fromLatin1(folder)), openFolder);
    // Write permission on the folder itself is needed, as the backend creates a ".part" file there
    // and then renames it.
    QFile::setPermissions(root.filePath(QStringLiteral("out")), everyone);
    QFile::setPermissions(root.filePath(QStringLiteral("spool/tmp")), everyone);

    // The system's helpers, but a backend folder of our own with the capture backend beside the
    // system's backends.
    const QString serverBin = systemServerBin();
    // Linked one by one rather than as a whole tree, because lib/backend must be a real folder
    // that can take one more program. Folders this system does not have are skipped.
    for (const char* folder : {"cgi-bin", "daemon", "driver", "filter", "monitor", "notifier"}) {
        const QString target = serverBin + QLatin1Char('/') + QString::fromLatin1(folder);
        if (QFileInfo::exists(target))
            QFile::link(target, root.filePath(QStringLiteral("lib/")) + QString::fromLatin1(folder));
    }
    const QDir systemBackends(serverBin + QStringLiteral("/backend"));
    for (const QString& backend : systemBackends.entryList(QDir::Files | QDir::NoDotAndDotDot))
        QFile::link(systemBackends.filePath(backend),
                    root.filePath(QStringLiteral("lib/backend/")) + backend);
    // The mode comes to 0755. cupsd refuses a backend that group or others may write, and one that
    // others may execute is run as the configured user instead of root.
    if (!writeFile(root.filePath(QStringLiteral("lib/backend/capture")), captureBackend,
                   openFolder & ~(QFile::WriteGroup | QFile::WriteOther))) {
        m_error = QStringLiteral("cannot write the capture backend");
        return false;
    }

    // Started as root, cupsd runs its helpers as this unprivileged account. Any other user cannot
    // switch accounts, so the configuration then names the process's own user and group.
    QByteArray user = "lp";
    QByteArray groupName = "lp";
    QByteArray systemGroup = "root";
    if (geteuid() != 0) {
        const passwd* account = getpwuid(geteuid());
        const struct group* own = getgrgid(getegid());
        if (!account || !own) {
            m_error = QStringLiteral("cannot name this process's user and group");
            return false;
        }
        user = account->pw_name;
        groupName = own->gr_name;
        systemGroup = own->gr_name;
    }

    // Kept as encoded bytes so that the paths in the configuration match the names on disk. With a
    // base of /tmp/x, ServerBin becomes /tmp/x/lib, where the links were made.
    const QByteArray base = QFile::encodeName(root.path());
    const QByteArray files = "FileDevice Yes\n"
                             "User " +
                             user + "\nGroup " + groupName + "\nSystemGroup " + systemGroup +
                             "\n"
                             "ServerRoot " +
                             base + "/etc\nServerBin " + base + "/lib\nStateDir " + base + "/run\nCacheDir " +
                             base + "/cache\nRequestRoot " + base + "/spool\nTempDir " + base +
                             "/spool/tmp\nPrintcap " + base + "/run/printcap\nAccessLog " + base +
                             "/log/access_log\nErrorLog " + base + "/log/error_log\nPageLog " + base +
                             "/log/page_log\nSandboxing Relaxed\n";
    // The socket is the only thing listened on, so no network port is opened, and its path must
    // stay equal to serverPath(). With no authentication type and no Require line, administer()
    // needs no password. The abort-job policy drops a job whose backend fails instead of stopping
    // the queue.
    const QByteArray scheduler = "Listen " + base +
                                 "/run/cups.sock\n"
                                 "Browsing No\n"
                                 "WebInterface No\n"
                                 "DefaultAuthType None\n"
                                 "ErrorPolicy abort-job\n"
                                 "LogLevel warn\n"
                                 "<Policy default>\n"
                                 "  JobPrivateAccess default\n"
                                 "  JobPrivateValues default\n"
                                 "  SubscriptionPrivateAccess default\n"
                                 "  SubscriptionPrivateValues default\n"
                                 "  <Limit All>\n"
                                 "    Order deny,allow\n"
                                 "  </Limit>\n"
                                 "</Policy>\n";
    if (!writeFile(root.filePath(QStringLiteral("etc/cups-files.conf")), files, readable) ||
        !writeFile(root.filePath(QStringLiteral("etc/cupsd.conf")), scheduler, readable)) {
        m_error = QStringLiteral("cannot write the scheduler's configuration");
        return false;
    }
    return true;
}

// Opens a connection for each request and discards the response, since the outcome is read from
// cupsLastError. It refuses to run without the sandbox's own scheduler.
bool CupsSandbox::administer(int operation, const QString& name, const QString& deviceUri)
{
    if (!m_running) {
        m_error = QStringLiteral("the sandbox scheduler is not running");
        return false;
    }
    http_t* http = httpConnect2(QFile::encodeName(serverPath()).constData(), 0, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 2000, nullptr);
    if (!http) {
        m_error = QStringLiteral("cannot reach the sandbox scheduler");
        return false;
    }
    char uri[HTTP_MAX_URI];
    // The name is percent-encoded, so a queue called "a b" is addressed as /printers/a%20b. The
    // host is nominal, as the request travels over the socket.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.toUtf8().constData());
    ipp_t* request = ippNewRequest(ipp_op_t(operation));
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    if (!deviceUri.isEmpty()) {
        // A queue without a model is raw: no filter runs. It starts enabled and taking jobs.
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                     QFile::encodeName(deviceUri).constData());
        ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    }
    ippDelete(cupsDoRequest(http, request, "/admin/"));
    httpClose(http);
    // The successful IPP statuses come first in the numbering and end with this one, so anything
    // above it is an error.
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        m_error = QString::fromUtf8(ippOpString(ipp_op_t(operation))) + QLatin1Char(' ') + name +
                  QStringLiteral(": ") + QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    return true;
}

QString CupsSandbox::addRawQueue(const QString& name)
{
    // Files named by number: a queue name may be Arabic or hold characters a path should not.
    const QString capture =
        m_dir.filePath(QStringLiteral("out/queue%1.bin").arg(m_captures.size() + 1, 2, 10, QLatin1Char('0')));
    if (!administer(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name, QStringLiteral("capture:") + capture))
        return {};
    // Recorded only after the scheduler has accepted the queue, so waitForJob does not wait on one
    // that was refused.
    m_captures.insert(name, capture);
    return capture;
}

bool CupsSandbox::removeQueue(const QString& name)
{
    // The capture entry stays, so the bytes of a job that finished before the removal can still be
    // fetched by name.
    return administer(IPP_OP_CUPS_DELETE_PRINTER, name);
}

bool CupsSandbox::rejectJobs(const QString& name)
{
    return administer(IPP_OP_CUPS_REJECT_JOBS, name);
}

bool CupsSandbox::stopQueue(const QString& name)
{
    return administer(IPP_OP_PAUSE_PRINTER, name);
}

bool CupsSandbox::setDefault(const QString& name)
{
    return administer(IPP_OP_CUPS_SET_DEFAULT, name);
}

// A queue has a single capture file, so a test should read one job before it sends the next.
std::optional<QByteArray> CupsSandbox::waitForJob(const QString& name, int timeoutMs)
{
    const QString capture = m_captures.value(name);
    if (capture.isEmpty()) {
        m_error = QStringLiteral("no sandbox queue named ") + name;
        return std::nullopt;
    }
    const QDeadlineTimer deadline(timeoutMs);
    // The file is looked for before the deadline is checked, so a job that is already there is
    // returned even with a time-out of 0.
    while (!QFileInfo::exists(capture)) {
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("no job finished on ") + name;
            return std::nullopt;
        }
        // Keeps timers and signals of this thread going, so printing that depends on the event
        // loop can proceed during the wait.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    QFile file(capture);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    file.close();
    file.remove();
    return bytes;
}

int CupsSandbox::jobCount(const QString& name)
{
    http_t* http = httpConnect2(QFile::encodeName(serverPath()).constData(), 0, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 2000, nullptr);
    if (!http)
        return -1;
    cups_job_t* jobs = nullptr;
    // The 0 asks for the jobs of all users, not only this one's. A failed request gives -1 here as
    // well, and cupsFreeJobs ignores such a count.
    const int count = cupsGetJobs2(http, &jobs, name.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return count;
}

} // namespace velto::test
