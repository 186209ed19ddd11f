/*
 * Runs the velto-server binary as a child process that a test can start, stop, kill and start
 * again. start() writes the settings file, launches the program and reads its output until it
 * announces its port. That port is kept and written into the settings of the next start, so url()
 * stays the same across a restart. Settings and log share one folder, and the log is appended to,
 * so it spans the restarts.
 */
#include "support/ServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTextStream>

namespace velto::test {

ServerProcess::ServerProcess(QString conninfo, QList<QPair<QString, QString>> settings)
    : m_conninfo(std::move(conninfo)), m_settings(std::move(settings))
{}

ServerProcess::~ServerProcess()
{
    stop();
}

// Each pair is a section and a finished "key=value" line, the form that start() writes out.
QList<QPair<QString, QString>> ServerProcess::roomySettings()
{
    QList<QPair<QString, QString>> lines;
    const QString limits = QStringLiteral("limits");
    for (const char* rule : {"requestsPerAddress", "writesPerAccount", "signInsPerAddress", "signInsPerEmail",
                             "failedSignInsPerAddress", "otpPerAddress"}) {
        // For the first rule this gives "requestsPerAddressBurst=1000000".
        lines.append({limits, QStringLiteral("%1Burst=1000000").arg(QLatin1String(rule))});
        lines.append({limits, QStringLiteral("%1PerMinute=1000000").arg(QLatin1String(rule))});
    }
    // Every test of a run shares the machine: a statement may wait for the processor.
    lines.append({limits, QStringLiteral("statementTimeoutMs=60000")});
    lines.append({limits, QStringLiteral("connectionsPerAddress=100000")});
    lines.append({limits, QStringLiteral("maxConnections=100000")});
    lines.append({limits, QStringLiteral("socketsPerAccount=1000")});
    return lines;
}

bool ServerProcess::start(QString* why)
{
    // A running server is left alone, so its settings are not rewritten. On failure `why` is
    // written without a check and must not be null.
    if (running())
        return true;
    const QString settingsPath = m_dir.filePath(QStringLiteral("velto-server.ini"));
    {
        // The inner block ends before the launch: the stream is flushed and the file closed by
        // then, so the server reads complete settings.
        QFile file(settingsPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *why = QStringLiteral("cannot write the server's settings");
            return false;
        }
        QTextStream out(&file);
        out << "[server]\nlisten=127.0.0.1\nport=" << m_port << "\n";
        // A header is written only when the section changes. Pairs for "server" at the front
        // continue the block above, and a run of "limits" pairs shares one [limits] header, so
        // pairs of one section belong together.
        QString section = QStringLiteral("server");
        for (const auto& [where, line] : m_settings) {
            if (where != section) {
                out << "[" << where << "]\n";
                section = where;
            }
            out << line << "\n";
        }
    }
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTO_SERVER_CONNINFO"), m_conninfo);
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Its log goes to a file: a pipe nobody reads would stop the server once it filled.
    m_process->setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    m_process->start(QStringLiteral(VELTO_SERVER_BINARY), {QStringLiteral("--settings"), settingsPath});
    if (!m_process->waitForStarted(10000)) {
        *why = QStringLiteral("velto-server did not start: ") + m_process->errorString();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("velto-server listening on [^:]+:(\\d+)"));
    // Output may arrive in pieces, so it is gathered and the whole is searched after each read.
    QByteArray seen;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // A server that exits early ends the wait at once instead of using up the 20 seconds.
        if (m_process->state() != QProcess::Running)
            break;
        // Waits in short slices so that the state and the deadline are looked at again even when
        // nothing is printed.
        m_process->waitForReadyRead(200);
        seen += m_process->readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(seen));
        if (match.hasMatch()) {
            // The announced port replaces the requested one, and url() uses it from here on.
            m_port = quint16(match.captured(1).toUInt());
            return true;
        }
    }
    *why = QStringLiteral("velto-server did not listen: ") + QString::fromUtf8(seen) + log();
    // The server may be running without having announced itself; it must not outlive the failed
    // start.
    kill();
    return false;
}

// Asks the server to end and gives it 10 seconds, then kills it. Does nothing if it was not
// started or has already ended, so the destructor can call it after either way of stopping.
void ServerProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

// Ends the server without a chance to finish its work, unlike stop(). The wait makes running()
// false on return once the process has ended.
void ServerProcess::kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool ServerProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString ServerProcess::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString ServerProcess::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("server.log")));
    // Only the last 20000 bytes, which can include lines from before a restart; empty when the
    // file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(20000)) : QString();
}

} // namespace velto::test
