#pragma once

// A simulated disk for the store under test: an SQLite file layer over the system's own that
// passes every call through (the store runs on real files) and records every write, truncation
// and sync of the main file and its write-ahead log, with marks the test adds between them.
// From the record it writes out the files as a power cut at a chosen sync would leave them on
// a disk: what a sync had made durable stays, later writes are each kept, lost or torn at the
// sector boundaries (a sector is written whole or not at all). The shared-memory index is not
// recorded: it is rebuilt from the log when the store opens after the cut.
//
// The layer does not flush to the real disk (the record is the disk), which keeps a loop of
// hundreds of durable commits fast.

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <optional>

struct sqlite3_vfs;

namespace velto::test {

class PowerCutVfs
{
public:
    static constexpr int SectorSize = 512;

    struct Event
    {
        enum Kind
        {
            Write,
            Truncate,
            Sync,
            Mark
        };
        Kind kind;
        int file = -1;     // index into files()
        qint64 offset = 0; // a write's offset; a truncation's new size
        QByteArray bytes;  // a write's bytes
        QString mark;
    };

    // Registers the layer under `name` (not as the default).
    explicit PowerCutVfs(const char* name);
    ~PowerCutVfs();
    PowerCutVfs(const PowerCutVfs&) = delete;
    PowerCutVfs& operator=(const PowerCutVfs&) = delete;

    QByteArray name() const { return m_name; }

    // Adds a note to the record at this point (a payment that was reported saved).
    void mark(const QString& text);
    const QList<Event>& events() const { return m_events; }
    // The path of each recorded file, by index.
    const QStringList& files() const { return m_files; }

    // Writes each recorded file, as the cut right before event `cut` (a sync, whose flush never
    // completed) leaves it, under `folder` with its own file name. Writes made durable by an
    // earlier sync of their file are kept; each later one is kept or lost sector by sector,
    // chosen by `random`.
    bool writeCutImage(int cut, const QString& folder, QRandomGenerator& random) const;

    // Internal: called by the layer's file methods.
    int fileIndex(const QString& path);
    void record(Event event) { m_events.append(std::move(event)); }

private:
    QByteArray m_name;
    sqlite3_vfs* m_vfs = nullptr;
    QList<Event> m_events;
    QStringList m_files;
};

} // namespace velto::test
