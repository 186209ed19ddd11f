#include "backend/local/store/LogWriteGathering.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <utility>
#include <vector>

// Why gathering the log's writes changes nothing SQLite promises:
// - Durability. A commit is durable once the log is synced; the layer writes out everything it
//   holds before it passes a sync on, so the sync covers every frame it did before. The system
//   does not promise the order of writes before a sync either: after a power cut any subset of
//   the unsynced frames may be on the disk, torn at any sector, and SQLite's recovery keeps only
//   the frames whose checksum chain and salt hold up to the last whole commit. Frames the layer
//   still held at a crash are frames the disk never got, one of those states.
// - Other connections. A reader (in this process or another) reads the log through a handle of
//   its own, and only the frames the shared index names as committed. The frame that ends a
//   transaction is written out, with all before it, as soon as its page has come, before SQLite
//   publishes it in the index (and whatever the sync setting: with synchronous=NORMAL no sync
//   follows a commit).
// - This connection. Its own reads of the log, its size, truncation, file controls and closing
//   write out the buffer first, so it always sees the file it wrote.
// - Rewrites. A transaction that spilled pages before its commit may write a page again over its
//   own frame and then rewrite the headers' checksums: a write below the furthest point this
//   handle wrote goes straight to the file, after what was held. A new generation of the log
//   starts with its header at offset 0.
// - Errors. A write held back and failing later fails the call that wrote it out (a sync, the
//   commit frame's write, a read), so the transaction fails as it would have at its write; the
//   held frames are dropped, as a failed write leaves them.

namespace velto::local {

namespace {

// The system's layer writes less than 128 KiB in one call (a larger write fails as a full disk);
// 30 frames of 4 KiB pages fit, twice a payment's.
constexpr int Capacity = 124 * 1024;
constexpr int FrameHeaderSize = 24;

struct Layer
{
    QByteArray under; // the name of the layer below
    QByteArray name;
    sqlite3_vfs vfs{};
};

// The layer below is looked up by name at each use: a test's layer may be registered again.
sqlite3_vfs* below(sqlite3_vfs* vfs)
{
    return sqlite3_vfs_find(static_cast<Layer*>(vfs->pAppData)->under.constData());
}

struct LogFile
{
    sqlite3_file base;
    sqlite3_file* real;  // the layer below's file, right after this one
    char* buffer;        // Capacity bytes, from the first write on
    sqlite3_int64 start; // the file offset of buffer[0]
    int used;
    // The end of the furthest write through this handle in the log's generation: a write before
    // it is a rewrite.
    sqlite3_int64 end;
    bool flushAfterNext; // the next write is the page of the frame that ends a transaction
};

// The layer below's file lives right after ours, aligned as it expects.
constexpr std::size_t RealOffset =
    (sizeof(LogFile) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

LogFile* logOf(sqlite3_file* f)
{
    return reinterpret_cast<LogFile*>(f);
}

sqlite3_file* realOf(sqlite3_file* f)
{
    return logOf(f)->real;
}

int flush(LogFile* log)
{
    log->flushAfterNext = false;
    if (log->used == 0)
        return SQLITE_OK;
    const int used = std::exchange(log->used, 0);
    return log->real->pMethods->xWrite(log->real, log->buffer, used, log->start);
}

int writeThrough(LogFile* log, const void* data, int amount, sqlite3_int64 offset)
{
    if (const int rc = flush(log); rc != SQLITE_OK)
        return rc;
    log->end = std::max(log->end, offset + amount);
    return log->real->pMethods->xWrite(log->real, data, amount, offset);
}

int logWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    LogFile* log = logOf(f);
    if (offset == 0)
        log->end = 0; // the log's header: a new generation starts
    if (offset < log->end || amount > Capacity)
        return writeThrough(log, data, amount, offset);
    if (log->used > 0 && (offset != log->start + log->used || log->used + amount > Capacity))
        if (const int rc = flush(log); rc != SQLITE_OK)
            return rc;
    if (!log->buffer) {
        log->buffer = static_cast<char*>(sqlite3_malloc(Capacity));
        if (!log->buffer)
            return writeThrough(log, data, amount, offset);
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A frame's header holds, after its page number, the size of the file after the commit it
    // ends, or zero.
    const bool endsTransaction =
        amount == FrameHeaderSize && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
    if (log->used == 0)
        log->start = offset;
    std::memcpy(log->buffer + log->used, data, std::size_t(amount));
    log->used += amount;
    log->end = std::max(log->end, offset + amount);
    if (log->flushAfterNext)
        return flush(log);
    log->flushAfterNext = endsTransaction;
    return SQLITE_OK;
}

int logClose(sqlite3_file* f)
{
    LogFile* log = logOf(f);
    const int flushed = flush(log);
    sqlite3_free(std::exchange(log->buffer, nullptr));
    const int rc = log->real->pMethods ? log->real->pMethods->xClose(log->real) : SQLITE_OK;
    return flushed != SQLITE_OK ? flushed : rc;
}

int logRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    if (const int rc = flush(logOf(f)); rc != SQLITE_OK)
        return rc;
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}

int logTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    LogFile* log = logOf(f);
    if (const int rc = flush(log); rc != SQLITE_OK)
        return rc;
    log->end = std::min(log->end, size);
    return log->real->pMethods->xTruncate(log->real, size);
}

int logSync(sqlite3_file* f, int flags)
{
    if (const int rc = flush(logOf(f)); rc != SQLITE_OK)
        return rc;
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}

int logFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    if (const int rc = flush(logOf(f)); rc != SQLITE_OK)
        return rc;
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}

int logFileControl(sqlite3_file* f, int op, void* arg)
{
    if (const int rc = flush(logOf(f)); rc != SQLITE_OK)
        return rc;
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}

int logLock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xLock(realOf(f), level);
}

int logUnlock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}

int logCheckReservedLock(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}

int logSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}

int logDeviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

// The log has no shared memory or mapping of its own (the store's file has them); these pass on
// whatever the layer below answers.
int logShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    return m->iVersion >= 2 ? m->xShmMap(realOf(f), region, size, extend, out) : SQLITE_IOERR_SHMMAP;
}

int logShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    return m->iVersion >= 2 ? m->xShmLock(realOf(f), offset, n, flags) : SQLITE_IOERR_SHMLOCK;
}

void logShmBarrier(sqlite3_file* f)
{
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    if (m->iVersion >= 2)
        m->xShmBarrier(realOf(f));
}

int logShmUnmap(sqlite3_file* f, int deleteFlag)
{
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    return m->iVersion >= 2 ? m->xShmUnmap(realOf(f), deleteFlag) : SQLITE_OK;
}

int logFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    *out = nullptr;
    if (const int rc = flush(logOf(f)); rc != SQLITE_OK)
        return rc;
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    return m->iVersion >= 3 ? m->xFetch(realOf(f), offset, amount, out) : SQLITE_OK;
}

int logUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p)
{
    const sqlite3_io_methods* m = realOf(f)->pMethods;
    return m->iVersion >= 3 ? m->xUnfetch(realOf(f), offset, p) : SQLITE_OK;
}

const sqlite3_io_methods LogMethods = {
    3,
    logClose,
    logRead,
    logWrite,
    logTruncate,
    logSync,
    logFileSize,
    logLock,
    logUnlock,
    logCheckReservedLock,
    logFileControl,
    logSectorSize,
    logDeviceCharacteristics,
    logShmMap,
    logShmLock,
    logShmBarrier,
    logShmUnmap,
    logFetch,
    logUnfetch,
};

int layerOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    sqlite3_vfs* real = below(vfs);
    if (!real || int(RealOffset) + real->szOsFile > vfs->szOsFile)
        return SQLITE_CANTOPEN;
    // Any other file is the layer below's, in place.
    if (!(flags & SQLITE_OPEN_WAL))
        return real->xOpen(real, name, f, flags, outFlags);
    auto* log = logOf(f);
    *log = LogFile{};
    log->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + RealOffset);
    log->real->pMethods = nullptr;
    const int rc = real->xOpen(real, name, log->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // SQLite closes a file that failed to open only if it has methods: the layer below's,
        // reached through ours.
        if (log->real->pMethods)
            log->base.pMethods = &LogMethods;
        return rc;
    }
    log->base.pMethods = &LogMethods;
    return SQLITE_OK;
}

int layerDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    sqlite3_vfs* real = below(vfs);
    return real ? real->xDelete(real, name, syncDir) : SQLITE_IOERR_DELETE;
}

int layerAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    sqlite3_vfs* real = below(vfs);
    return real ? real->xAccess(real, name, flags, out) : SQLITE_IOERR_ACCESS;
}

int layerFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    sqlite3_vfs* real = below(vfs);
    return real ? real->xFullPathname(real, name, size, out) : SQLITE_CANTOPEN;
}

void* layerDlOpen(sqlite3_vfs* vfs, const char* name)
{
    sqlite3_vfs* real = below(vfs);
    return real ? real->xDlOpen(real, name) : nullptr;
}

void layerDlError(sqlite3_vfs* vfs, int size, char* out)
{
    if (sqlite3_vfs* real = below(vfs))
        real->xDlError(real, size, out);
}

void (*layerDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    sqlite3_vfs* real = below(vfs);
    return real ? real->xDlSym(real, handle, symbol) : nullptr;
}

void layerDlClose(sqlite3_vfs* vfs, void* handle)
{
    if (sqlite3_vfs* real = below(vfs))
        real->xDlClose(real, handle);
}

int layerRandomness(sqlite3_vfs* vfs, int size, char* out)
{
    sqlite3_vfs* real = below(vfs);
    return real ? real->xRandomness(real, size, out) : 0;
}

int layerSleep(sqlite3_vfs* vfs, int micro)
{
    sqlite3_vfs* real = below(vfs);
    return real ? real->xSleep(real, micro) : 0;
}

int layerCurrentTime(sqlite3_vfs* vfs, double* out)
{
    sqlite3_vfs* real = below(vfs);
    return real ? real->xCurrentTime(real, out) : SQLITE_ERROR;
}

int layerGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    sqlite3_vfs* real = below(vfs);
    return real && real->xGetLastError ? real->xGetLastError(real, size, out) : 0;
}

int layerCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
{
    sqlite3_vfs* real = below(vfs);
    if (!real)
        return SQLITE_ERROR;
    if (real->iVersion >= 2 && real->xCurrentTimeInt64)
        return real->xCurrentTimeInt64(real, out);
    double days = 0;
    const int rc = real->xCurrentTime(real, &days);
    *out = sqlite3_int64(days * 86400000.0);
    return rc;
}

} // namespace

QByteArray logWriteGatheringVfs(const QByteArray& under)
{
    // Layers stay registered for the process's life, past the end of static objects: a connection
    // closed as the process ends still goes through its layer.
    static std::mutex mutex;
    static std::vector<Layer*>& layers = *new std::vector<Layer*>();

    sqlite3_vfs* base = sqlite3_vfs_find(under.isEmpty() ? nullptr : under.constData());
    if (!base)
        return {};
    if (base->xOpen == layerOpen)
        return QByteArray(base->zName);
    const QByteArray baseName(base->zName);
    const int size = int(RealOffset) + base->szOsFile;
    const std::lock_guard lock(mutex);
    for (const Layer* layer : layers)
        if (layer->under == baseName && layer->vfs.szOsFile >= size)
            return layer->name;
    auto layer = std::make_unique<Layer>();
    layer->under = baseName;
    layer->name = "velto-log-gathering-" + QByteArray::number(qsizetype(layers.size())) + '-' + baseName;
    sqlite3_vfs& v = layer->vfs;
    v.iVersion = 2;
    v.szOsFile = size;
    v.mxPathname = base->mxPathname;
    v.zName = layer->name.constData();
    v.pAppData = layer.get();
    v.xOpen = layerOpen;
    v.xDelete = layerDelete;
    v.xAccess = layerAccess;
    v.xFullPathname = layerFullPathname;
    v.xDlOpen = layerDlOpen;
    v.xDlError = layerDlError;
    v.xDlSym = layerDlSym;
    v.xDlClose = layerDlClose;
    v.xRandomness = layerRandomness;
    v.xSleep = layerSleep;
    v.xCurrentTime = layerCurrentTime;
    v.xGetLastError = layerGetLastError;
    v.xCurrentTimeInt64 = layerCurrentTimeInt64;
    if (sqlite3_vfs_register(&v, 0) != SQLITE_OK)
        return {};
    layers.push_back(layer.release());
    return layers.back()->name;
}

} // namespace velto::local
