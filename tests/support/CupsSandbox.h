#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace velto::test {

// A private CUPS scheduler for one test process: its own configuration, spool and socket in a
// temporary folder, nothing of the machine's own printing touched. While it lives, CUPS_SERVER
// points at its socket, so libcups, the command-line tools and QPrinterInfo all talk to it.
//
// Its queues are raw: no filter runs, and a small capture backend writes each job's bytes to a
// file of the sandbox (the file appears only once the job is whole). A test that needs it starts
// with
//
//     CupsSandbox cups;
//     if (!cups.ok())
//         QSKIP(qPrintable(cups.error()));   // only where cupsd is not installed
//
// When cupsd is installed but fails to start, ok() is false with the reason, and the test should
// fail rather than skip: check `CupsSandbox::installed()`.
class CupsSandbox
{
public:
    // Starts cupsd and waits until it answers (a few hundred milliseconds).
    CupsSandbox();
    // Stops cupsd, waits for it to exit and puts CUPS_SERVER back as it was.
    ~CupsSandbox();
    CupsSandbox(const CupsSandbox&) = delete;
    CupsSandbox& operator=(const CupsSandbox&) = delete;

    // Whether the scheduler is on this machine.
    static bool installed();

    bool ok() const { return m_running; }
    // Why the sandbox is not running, or why the last call failed.
    QString error() const { return m_error; }
    // The scheduler's socket (the value of CUPS_SERVER).
    QString serverPath() const;

    // Adds an enabled raw queue accepting jobs; the answer is the file each of its jobs is written
    // to, or empty on failure (see error()).
    QString addRawQueue(const QString& name);
    bool removeQueue(const QString& name);
    // The queue stays but refuses new jobs (as cupsreject does).
    bool rejectJobs(const QString& name);
    // The queue accepts jobs but is stopped, so they wait (as cupsdisable does).
    bool stopQueue(const QString& name);
    bool setDefault(const QString& name);

    // The bytes of the queue's next finished job; none if none finished within the time-out. The
    // capture file is taken away, so the next call waits for the next job.
    std::optional<QByteArray> waitForJob(const QString& name, int timeoutMs = 5000);
    // Every job the scheduler holds for the queue, finished or not; -1 when it cannot be asked.
    int jobCount(const QString& name);

private:
    bool start();
    bool writeConfiguration();
    // One administrative request about a queue; a device address makes it an add.
    bool administer(int operation, const QString& name, const QString& deviceUri = {});

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QHash<QString, QString> m_captures;
    QByteArray m_previousServer;
    bool m_hadServer = false;
    bool m_running = false;
    QString m_error;
};

} // namespace velto::test
