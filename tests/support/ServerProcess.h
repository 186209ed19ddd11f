#pragma once

// A velto-server of the test's own over a database of the private cluster: started as a process
// on a free port of the loopback, stopped (or killed, as a crash) and started again on the same
// port, so that clients find it where they left it.

#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace velto::test {

class ServerProcess
{
public:
    // `settings`: lines of the server's settings file by section ("limits" → "signInBurst=1000").
    explicit ServerProcess(QString conninfo, QList<QPair<QString, QString>> settings = {});
    ~ServerProcess();

    // The limits the shared tests run under: far above what one test does, so that only the
    // tests of the limits meet them.
    static QList<QPair<QString, QString>> roomySettings();

    // Starts it and waits until it listens; false with `why` when it does not.
    bool start(QString* why);
    // Asks it to stop and waits; `kill` ends it at once, as a crash would.
    void stop();
    void kill();
    bool running() const;

    quint16 port() const { return m_port; }
    QString url() const;
    // What it wrote to its standard error so far (for a failing test's message).
    QString log() const;

private:
    QString m_conninfo;
    QList<QPair<QString, QString>> m_settings;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

} // namespace velto::test
