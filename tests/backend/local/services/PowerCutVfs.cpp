/*
 * Wraps SQLite's default VFS so that a test can rebuild what a disk might hold after losing power
 * at any recorded point. File calls go to the real layer, and successful writes, truncations and
 * deletes of databases and their logs are also appended, with syncs, to one ordered event list in
 * PowerCutVfs. writeCutImage replays a prefix of that list into fresh files, keeping what a later
 * sync covered and leaving the rest to chance. The layer must be registered before a connection
 * opens files through it, and outlive those files.
 */
#include "PowerCutVfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstring>
#include <sqlite3.h>

namespace velto::test {

namespace {

// The system's layer, under ours; one power-cut layer exists at a time.
sqlite3_vfs* g_real = nullptr;

// SQLite allocates this block as raw memory of szOsFile bytes and sees only its start, so base
// must stay the first member for the casts between sqlite3_file and CutFile to hold.
struct CutFile
{
    sqlite3_file base;
    PowerCutVfs* owner;
    int index; // the recorded file, or -1 (temporary files, the shared-memory index)
    sqlite3_file* real;
};

// The system's file lives right after ours, aligned as it expects.
constexpr std::size_t RealOffset =
    (sizeof(CutFile) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<CutFile*>(f)->real;
}

void recordEvent(sqlite3_file* f, PowerCutVfs::Event::Kind kind, qint64 offset, QByteArray bytes = {})
{
    auto* file = reinterpret_cast<CutFile*>(f);
    // Files with index -1 still work through the real layer but leave no trace in the record.
    if (file->index < 0)
        return;
    PowerCutVfs::Event e{kind, file->index, offset, std::move(bytes), {}};
    file->owner->record(std::move(e));
}

int cutClose(sqlite3_file* f)
{
    sqlite3_file* real = realOf(f);
    // A null pMethods means the real layer has nothing open to close.
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int cutRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    // Reads come from the real file, which holds every successful write, so the running database
    // notices no loss; losses appear only in the cut images.
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int cutWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    const int rc = realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset);
    // Only a write that succeeded is recorded, and its bytes are copied because SQLite may reuse
    // the buffer once this returns.
    if (rc == SQLITE_OK)
        recordEvent(f, PowerCutVfs::Event::Write, offset,
                    QByteArray(static_cast<const char*>(buffer), amount));
    return rc;
}
int cutTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    const int rc = realOf(f)->pMethods->xTruncate(realOf(f), size);
    if (rc == SQLITE_OK)
        recordEvent(f, PowerCutVfs::Event::Truncate, size);
    return rc;
}
int cutSync(sqlite3_file* f, int)
{
    // The record is the disk: nothing to flush.
    recordEvent(f, PowerCutVfs::Event::Sync, 0);
    // The real file is not synced; the event alone decides which earlier changes count as durable.
    return SQLITE_OK;
}
int cutFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int cutLock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int cutUnlock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int cutCheckReservedLock(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int cutFileControl(sqlite3_file* f, int op, void* arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int cutSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int cutDeviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int cutShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    // The shared-memory index passes through unrecorded, since SQLite rebuilds it from the
    // write-ahead log during recovery.
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int cutShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void cutShmBarrier(sqlite3_file* f)
{
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int cutShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int cutFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int cutUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p)
{
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, p);
}

// Version 3 tells SQLite that the table reaches as far as xFetch and xUnfetch; the entries must
// keep the order of the struct's fields.
const sqlite3_io_methods CutMethods = {
    3,
    cutClose,
    cutRead,
    cutWrite,
    cutTruncate,
    cutSync,
    cutFileSize,
    cutLock,
    cutUnlock,
    cutCheckReservedLock,
    cutFileControl,
    cutSectorSize,
    cutDeviceCharacteristics,
    cutShmMap,
    cutShmLock,
    cutShmBarrier,
    cutShmUnmap,
    cutFetch,
    cutUnfetch,
};

int cutOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<CutFile*>(f);
    // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the real
    // open has succeeded.
    file->base.pMethods = nullptr;
    file->owner = static_cast<PowerCutVfs*>(vfs->pAppData);
    // RealOffset rounds our size up to the strictest alignment: with 40 bytes and an alignment of
    // 16, (40 + 15) & ~15 gives 48.
    file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + RealOffset);
    file->index = -1;
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK)
        return rc;
    // Temporary files may arrive with a null name, so the name is tested before it is converted.
    if (name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)))
        file->index = file->owner->fileIndex(QString::fromUtf8(name));
    file->base.pMethods = &CutMethods;
    return SQLITE_OK;
}

int cutDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    const int rc = g_real->xDelete(g_real, name, syncDir);
    auto* owner = static_cast<PowerCutVfs*>(vfs->pAppData);
    const int index = owner->files().indexOf(QString::fromUtf8(name));
    // A recorded file's deletion becomes a truncation to zero followed by a sync, so it is durable
    // at once for cuts after both events. The image then has an empty file in place of a missing
    // one, and SQLite treats an empty journal or log as having nothing to replay.
    if (rc == SQLITE_OK && index >= 0) {
        owner->record({PowerCutVfs::Event::Truncate, index, 0, {}, {}});
        owner->record({PowerCutVfs::Event::Sync, index, 0, {}, {}});
    }
    return rc;
}

int cutAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    // This and the calls below pass g_real, not our own VFS, because the real functions expect
    // their own structure.
    return g_real->xAccess(g_real, name, flags, out);
}
int cutFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}
void* cutDlOpen(sqlite3_vfs*, const char* name)
{
    return g_real->xDlOpen(g_real, name);
}
void cutDlError(sqlite3_vfs*, int size, char* out)
{
    g_real->xDlError(g_real, size, out);
}
void (*cutDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_real->xDlSym(g_real, handle, symbol);
}
void cutDlClose(sqlite3_vfs*, void* handle)
{
    g_real->xDlClose(g_real, handle);
}
int cutRandomness(sqlite3_vfs*, int size, char* out)
{
    return g_real->xRandomness(g_real, size, out);
}
int cutSleep(sqlite3_vfs*, int micro)
{
    return g_real->xSleep(g_real, micro);
}
int cutCurrentTime(sqlite3_vfs*, double* out)
{
    return g_real->xCurrentTime(g_real, out);
}
int cutGetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_real->xGetLastError(g_real, size, out);
}
int cutCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_real->xCurrentTimeInt64(g_real, out);
}

// Writes `bytes` at `offset`, growing the image with zeros where the write starts past its end.
void applyWrite(QByteArray& image, qint64 offset, const char* bytes, qint64 size)
{
    // With an image of 100 bytes and a write of 50 at 200, 150 zeros are appended first, so the
    // copy stays in bounds.
    if (image.size() < offset + size)
        image.append(QByteArray(offset + size - image.size(), '\0'));
    std::memcpy(image.data() + offset, bytes, std::size_t(size));
}

void applyTruncate(QByteArray& image, qint64 size)
{
    if (image.size() > size)
        image.truncate(size);
    else
        image.append(QByteArray(size - image.size(), '\0'));
}

} // namespace

PowerCutVfs::PowerCutVfs(const char* name) : m_name(name)
{
    Q_ASSERT(!g_real);
    // Fetched before our layer is registered, so this is the system's default.
    g_real = sqlite3_vfs_find(nullptr);
    m_vfs = new sqlite3_vfs{};
    m_vfs->iVersion = 2;
    // Room for our part, its padding and the real layer's file, all in the one block SQLite
    // allocates.
    m_vfs->szOsFile = int(RealOffset) + g_real->szOsFile;
    m_vfs->mxPathname = g_real->mxPathname;
    // SQLite keeps this pointer, so m_name must not change while the VFS is registered.
    m_vfs->zName = m_name.constData();
    m_vfs->pAppData = this;
    m_vfs->xOpen = cutOpen;
    m_vfs->xDelete = cutDelete;
    m_vfs->xAccess = cutAccess;
    m_vfs->xFullPathname = cutFullPathname;
    m_vfs->xDlOpen = cutDlOpen;
    m_vfs->xDlError = cutDlError;
    m_vfs->xDlSym = cutDlSym;
    m_vfs->xDlClose = cutDlClose;
    m_vfs->xRandomness = cutRandomness;
    m_vfs->xSleep = cutSleep;
    m_vfs->xCurrentTime = cutCurrentTime;
    m_vfs->xGetLastError = cutGetLastError;
    m_vfs->xCurrentTimeInt64 = cutCurrentTimeInt64;
    // The 0 leaves the default VFS in place; a connection must ask for this one by name.
    sqlite3_vfs_register(m_vfs, 0);
}

PowerCutVfs::~PowerCutVfs()
{
    sqlite3_vfs_unregister(m_vfs);
    delete m_vfs;
    g_real = nullptr;
}

void PowerCutVfs::mark(const QString& text)
{
    // File -1 matches no recorded file, so replay skips a mark, though it still takes a position
    // in the event list that cuts count.
    m_events.append({Event::Mark, -1, 0, {}, text});
}

int PowerCutVfs::fileIndex(const QString& path)
{
    // A path opened again gets its old index, so its history continues across connections.
    qsizetype index = m_files.indexOf(path);
    if (index < 0) {
        m_files.append(path);
        index = m_files.size() - 1;
    }
    return int(index);
}

// Replays events 0 to cut - 1, so cut must not exceed the number of events. Random draws follow
// file and event order, so the same events, cut and generator state give the same images.
bool PowerCutVfs::writeCutImage(int cut, const QString& folder, QRandomGenerator& random) const
{
    for (int f = 0; f < m_files.size(); ++f) {
        // Stays -1 when the file had no sync before the cut, which leaves none of its events
        // durable.
        int lastSync = -1;
        for (int i = 0; i < cut; ++i)
            if (m_events.at(i).kind == Event::Sync && m_events.at(i).file == f)
                lastSync = i;
        // Starts empty, so the image contains only what was written through this layer.
        QByteArray image;
        for (int i = 0; i < cut; ++i) {
            const Event& e = m_events.at(i);
            if (e.file != f)
                continue;
            // With syncs at events 3 and 7 and a cut at 10, events before 7 are certain while 8
            // and 9 are left to chance. Each is drawn separately, so a later write can survive an
            // earlier lost one.
            const bool durable = i < lastSync;
            if (e.kind == Event::Truncate) {
                if (durable || random.bounded(2) == 0)
                    applyTruncate(image, e.offset);
            } else if (e.kind == Event::Write) {
                // A write the disk may not have reached: all of it, none of it, or some of its
                // sectors (a torn write).
                const int fate = durable ? 0 : int(random.bounded(3));
                if (fate == 0) {
                    applyWrite(image, e.offset, e.bytes.constData(), e.bytes.size());
                } else if (fate == 2) {
                    qint64 at = e.offset;
                    const qint64 end = e.offset + e.bytes.size();
                    while (at < end) {
                        // Pieces end on sector boundaries of the file, not of the write. If
                        // SectorSize were 512, 1000 bytes at offset 300 would split at 512 and
                        // 1024 and end at 1300, each piece kept or lost by itself.
                        const qint64 sectorEnd = qMin(end, (at / SectorSize + 1) * SectorSize);
                        if (random.bounded(2) == 0)
                            applyWrite(image, at, e.bytes.constData() + (at - e.offset), sectorEnd - at);
                        at = sectorEnd;
                    }
                }
            }
        }
        // The file name is kept so that a log still sits beside its database under the name SQLite
        // looks for.
        QFile out(QDir(folder).filePath(QFileInfo(m_files.at(f)).fileName()));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(image) != image.size())
            return false;
    }
    return true;
}

} // namespace velto::test
