#pragma once

#include "backend/RealtimeChannel.h"

#include <QTimer>

#include <functional>

namespace velto::local {

class Database;

// Tails the store's change log and hands each committed change, decoded by column type, to
// `deliver` on the event loop. This connection's commits are picked up right after they commit
// (never inside the writer's call); other connections' and other processes' commits through a
// cheap poll of PRAGMA data_version.
class RealtimeFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int PollIntervalMs = 50;

    using Deliver = std::function<void(const ChangePayload&)>;

    RealtimeFeed(Database& db, Deliver deliver, QObject* parent = nullptr);

    // Starts delivering changes committed from now on; a running feed keeps its place.
    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // The commit hook of this connection.
    void onLocalCommit();

private:
    void poll();
    void tick();

    Database& m_db;
    Deliver m_deliver;
    QTimer m_timer;
    qint64 m_lastSeen = 0;
    qint64 m_dataVersion = -1;
    bool m_running = false;
    bool m_pollQueued = false;
};

// A change-log row's table, type, rows and time as the clients receive them.
std::optional<ChangePayload> decodeChange(const QString& table, const QString& op, const QString& newRow,
                                          const QString& oldRow, qint64 atMs);

} // namespace velto::local
