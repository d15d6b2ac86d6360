#include "foundation/SqliteLogGathering.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The default layer writes at most 128 KiB less one byte per call (it masks larger sizes).
constexpr size_t gatherBatchLimit = 0x1ffff;
constexpr int gatherFrameHeaderSize = 24;

// A log's frames not yet written, in one run of the file from `offset` on.
struct GatherLog {
    std::mutex lock;
    std::string database;
    sqlite3_file* real = nullptr;
    std::vector<char> pending;
    sqlite3_int64 offset = 0;
    bool commitPageNext = false;
};

struct GatherFile {
    sqlite3_file base;  // what SQLite sees; the default layer's file follows this struct
    sqlite3_file* real;
    GatherLog* log;         // a write-ahead log
    std::string* database;  // a main database: its name, to find its logs
};

constexpr size_t gatherRealOffset =
    (sizeof(GatherFile) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

sqlite3_io_methods gatherLogMethods[4]{};
sqlite3_io_methods gatherFileMethods[4]{};
std::once_flag gatherMethodsFilled;

sqlite3_vfs* gatherBaseOf(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

std::mutex gatherRegistryLock;
std::vector<GatherLog*> gatherLogs;
std::atomic<int> gatherPendingLogs{0};

GatherFile* gatherFile(sqlite3_file* file)
{
    return reinterpret_cast<GatherFile*>(file);
}

sqlite3_file* gatherReal(sqlite3_file* file)
{
    return gatherFile(file)->real;
}

// With the log's lock held. A failed write drops the batch: SQLite then fails the commit, and
// frames it never published are not read.
int gatherFlushLocked(GatherLog& log)
{
    log.commitPageNext = false;
    if (log.pending.empty()) return SQLITE_OK;
    const int rc = log.real->pMethods->xWrite(log.real, log.pending.data(), int(log.pending.size()), log.offset);
    log.pending.clear();
    gatherPendingLogs.fetch_sub(1, std::memory_order_relaxed);
    return rc;
}

int gatherFlushLog(GatherLog& log)
{
    std::lock_guard guard(log.lock);
    return gatherFlushLocked(log);
}

// Before the database's shared index or locks change, other connections may look at the log.
int gatherFlushLogsOf(const std::string* database)
{
    if (!database || gatherPendingLogs.load(std::memory_order_relaxed) == 0) return SQLITE_OK;
    std::lock_guard registry(gatherRegistryLock);
    int result = SQLITE_OK;
    for (GatherLog* log : gatherLogs) {
        if (log->database != *database) continue;
        const int rc = gatherFlushLog(*log);
        if (result == SQLITE_OK) result = rc;
    }
    return result;
}

// MARK: - Log files

int gatherLogClose(sqlite3_file* file)
{
    GatherFile* f = gatherFile(file);
    GatherLog* log = f->log;
    int rc = gatherFlushLog(*log);
    {
        std::lock_guard registry(gatherRegistryLock);
        gatherLogs.erase(std::remove(gatherLogs.begin(), gatherLogs.end(), log), gatherLogs.end());
    }
    const int closed = f->real->pMethods->xClose(f->real);
    delete log;
    f->log = nullptr;
    return rc == SQLITE_OK ? closed : rc;
}

int gatherLogRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    if (const int rc = gatherFlushLog(*gatherFile(file)->log); rc != SQLITE_OK) return rc;
    return gatherReal(file)->pMethods->xRead(gatherReal(file), data, amount, offset);
}

int gatherLogWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    GatherLog& log = *gatherFile(file)->log;
    std::lock_guard guard(log.lock);
    const bool commitPage = log.commitPageNext;
    log.commitPageNext = false;
    if (!log.pending.empty() && (offset != log.offset + sqlite3_int64(log.pending.size()) ||
                                 log.pending.size() + size_t(amount) > gatherBatchLimit)) {
        if (const int rc = gatherFlushLocked(log); rc != SQLITE_OK) return rc;
    }
    if (size_t(amount) > gatherBatchLimit) return log.real->pMethods->xWrite(log.real, data, amount, offset);
    if (log.pending.empty()) {
        log.offset = offset;
        gatherPendingLogs.fetch_add(1, std::memory_order_relaxed);
    }
    const auto* bytes = static_cast<const char*>(data);
    log.pending.insert(log.pending.end(), bytes, bytes + amount);
    // A frame header holds the database's size after the commit in bytes 4 to 7 of a commit
    // frame, zero in the others: the commit frame's page ends the commit.
    if (amount == gatherFrameHeaderSize) log.commitPageNext = (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
    if (commitPage) return gatherFlushLocked(log);
    return SQLITE_OK;
}

int gatherLogTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (const int rc = gatherFlushLog(*gatherFile(file)->log); rc != SQLITE_OK) return rc;
    return gatherReal(file)->pMethods->xTruncate(gatherReal(file), size);
}

int gatherLogSync(sqlite3_file* file, int flags)
{
    if (const int rc = gatherFlushLog(*gatherFile(file)->log); rc != SQLITE_OK) return rc;
    return gatherReal(file)->pMethods->xSync(gatherReal(file), flags);
}

int gatherLogFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    if (const int rc = gatherFlushLog(*gatherFile(file)->log); rc != SQLITE_OK) return rc;
    return gatherReal(file)->pMethods->xFileSize(gatherReal(file), size);
}

int gatherLogFileControl(sqlite3_file* file, int op, void* argument)
{
    if (const int rc = gatherFlushLog(*gatherFile(file)->log); rc != SQLITE_OK) return rc;
    return gatherReal(file)->pMethods->xFileControl(gatherReal(file), op, argument);
}

// MARK: - Other files (the database's own locks and shared index settle its logs first)

int gatherFileClose(sqlite3_file* file)
{
    GatherFile* f = gatherFile(file);
    const int flushed = gatherFlushLogsOf(f->database);
    const int rc = f->real->pMethods->xClose(f->real);
    delete f->database;
    f->database = nullptr;
    return flushed == SQLITE_OK ? rc : flushed;
}

int gatherFileRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    return gatherReal(file)->pMethods->xRead(gatherReal(file), data, amount, offset);
}

int gatherFileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    return gatherReal(file)->pMethods->xWrite(gatherReal(file), data, amount, offset);
}

int gatherFileTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    return gatherReal(file)->pMethods->xTruncate(gatherReal(file), size);
}

int gatherFileSync(sqlite3_file* file, int flags)
{
    if (const int rc = gatherFlushLogsOf(gatherFile(file)->database); rc != SQLITE_OK) return rc;
    return gatherReal(file)->pMethods->xSync(gatherReal(file), flags);
}

int gatherFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return gatherReal(file)->pMethods->xFileSize(gatherReal(file), size);
}

int gatherFileControl(sqlite3_file* file, int op, void* argument)
{
    return gatherReal(file)->pMethods->xFileControl(gatherReal(file), op, argument);
}

// MARK: - Shared by both kinds

int gatherLock(sqlite3_file* file, int level)
{
    if (const int rc = gatherFlushLogsOf(gatherFile(file)->database); rc != SQLITE_OK) return rc;
    return gatherReal(file)->pMethods->xLock(gatherReal(file), level);
}

int gatherUnlock(sqlite3_file* file, int level)
{
    const int flushed = gatherFlushLogsOf(gatherFile(file)->database);
    const int rc = gatherReal(file)->pMethods->xUnlock(gatherReal(file), level);
    return flushed == SQLITE_OK ? rc : flushed;
}

int gatherCheckReservedLock(sqlite3_file* file, int* reserved)
{
    return gatherReal(file)->pMethods->xCheckReservedLock(gatherReal(file), reserved);
}

int gatherSectorSize(sqlite3_file* file)
{
    return gatherReal(file)->pMethods->xSectorSize(gatherReal(file));
}

int gatherDeviceCharacteristics(sqlite3_file* file)
{
    return gatherReal(file)->pMethods->xDeviceCharacteristics(gatherReal(file));
}

int gatherShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory)
{
    return gatherReal(file)->pMethods->xShmMap(gatherReal(file), region, size, extend, memory);
}

int gatherShmLock(sqlite3_file* file, int offset, int count, int flags)
{
    if (const int rc = gatherFlushLogsOf(gatherFile(file)->database); rc != SQLITE_OK) return rc;
    return gatherReal(file)->pMethods->xShmLock(gatherReal(file), offset, count, flags);
}

void gatherShmBarrier(sqlite3_file* file)
{
    // Publishing a commit's index header follows the commit frame's write, which already wrote
    // the batch; this covers frames rewritten in place.
    gatherFlushLogsOf(gatherFile(file)->database);
    gatherReal(file)->pMethods->xShmBarrier(gatherReal(file));
}

int gatherShmUnmap(sqlite3_file* file, int deleteFlag)
{
    gatherFlushLogsOf(gatherFile(file)->database);
    return gatherReal(file)->pMethods->xShmUnmap(gatherReal(file), deleteFlag);
}

int gatherFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page)
{
    return gatherReal(file)->pMethods->xFetch(gatherReal(file), offset, amount, page);
}

int gatherUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return gatherReal(file)->pMethods->xUnfetch(gatherReal(file), offset, page);
}

void gatherFillMethods(sqlite3_io_methods& methods, int version, bool log)
{
    methods.iVersion = version;
    methods.xClose = log ? gatherLogClose : gatherFileClose;
    methods.xRead = log ? gatherLogRead : gatherFileRead;
    methods.xWrite = log ? gatherLogWrite : gatherFileWrite;
    methods.xTruncate = log ? gatherLogTruncate : gatherFileTruncate;
    methods.xSync = log ? gatherLogSync : gatherFileSync;
    methods.xFileSize = log ? gatherLogFileSize : gatherFileSize;
    methods.xLock = gatherLock;
    methods.xUnlock = gatherUnlock;
    methods.xCheckReservedLock = gatherCheckReservedLock;
    methods.xFileControl = log ? gatherLogFileControl : gatherFileControl;
    methods.xSectorSize = gatherSectorSize;
    methods.xDeviceCharacteristics = gatherDeviceCharacteristics;
    if (version >= 2) {
        methods.xShmMap = gatherShmMap;
        methods.xShmLock = gatherShmLock;
        methods.xShmBarrier = gatherShmBarrier;
        methods.xShmUnmap = gatherShmUnmap;
    }
    if (version >= 3) {
        methods.xFetch = gatherFetch;
        methods.xUnfetch = gatherUnfetch;
    }
}

// MARK: - The layer

int gatherOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* gatherBase = gatherBaseOf(vfs);
    GatherFile* f = gatherFile(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + gatherRealOffset);
    f->log = nullptr;
    f->database = nullptr;
    const int rc = gatherBase->xOpen(gatherBase, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods) return rc;
    const int version = std::clamp(f->real->pMethods->iVersion, 1, 3);
    if ((flags & SQLITE_OPEN_WAL) && name) {
        auto* log = new GatherLog;
        log->database = sqlite3_filename_database(name);
        log->real = f->real;
        f->log = log;
        std::lock_guard registry(gatherRegistryLock);
        gatherLogs.push_back(log);
        f->base.pMethods = &gatherLogMethods[version];
    } else {
        if ((flags & SQLITE_OPEN_MAIN_DB) && name) f->database = new std::string(name);
        f->base.pMethods = &gatherFileMethods[version];
    }
    return SQLITE_OK;
}

int gatherDelete(sqlite3_vfs* vfs, const char* name, int syncDirectory)
{
    return gatherBaseOf(vfs)->xDelete(gatherBaseOf(vfs), name, syncDirectory);
}

int gatherAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result)
{
    return gatherBaseOf(vfs)->xAccess(gatherBaseOf(vfs), name, flags, result);
}

int gatherFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return gatherBaseOf(vfs)->xFullPathname(gatherBaseOf(vfs), name, size, out);
}

void* gatherDlOpen(sqlite3_vfs* vfs, const char* name)
{
    return gatherBaseOf(vfs)->xDlOpen(gatherBaseOf(vfs), name);
}

void gatherDlError(sqlite3_vfs* vfs, int size, char* message)
{
    gatherBaseOf(vfs)->xDlError(gatherBaseOf(vfs), size, message);
}

void (*gatherDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return gatherBaseOf(vfs)->xDlSym(gatherBaseOf(vfs), handle, symbol);
}

void gatherDlClose(sqlite3_vfs* vfs, void* handle)
{
    gatherBaseOf(vfs)->xDlClose(gatherBaseOf(vfs), handle);
}

int gatherRandomness(sqlite3_vfs* vfs, int size, char* out)
{
    return gatherBaseOf(vfs)->xRandomness(gatherBaseOf(vfs), size, out);
}

int gatherSleep(sqlite3_vfs* vfs, int microseconds)
{
    return gatherBaseOf(vfs)->xSleep(gatherBaseOf(vfs), microseconds);
}

int gatherCurrentTime(sqlite3_vfs* vfs, double* now)
{
    return gatherBaseOf(vfs)->xCurrentTime(gatherBaseOf(vfs), now);
}

int gatherGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return gatherBaseOf(vfs)->xGetLastError ? gatherBaseOf(vfs)->xGetLastError(gatherBaseOf(vfs), size, out) : 0;
}

int gatherCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now)
{
    return gatherBaseOf(vfs)->xCurrentTimeInt64(gatherBaseOf(vfs), now);
}

}  // namespace

const char* SqliteLogGathering::registerOver(sqlite3_vfs* base, const char* name)
{
    if (!base || !name) return nullptr;
    std::call_once(gatherMethodsFilled, [] {
        for (int version = 1; version <= 3; ++version) {
            gatherFillMethods(gatherLogMethods[version], version, true);
            gatherFillMethods(gatherFileMethods[version], version, false);
        }
    });
    auto* vfs = new sqlite3_vfs{};  // registered for the rest of the process
    vfs->iVersion = base->iVersion >= 2 ? 2 : 1;
    vfs->szOsFile = int(gatherRealOffset) + base->szOsFile;
    vfs->mxPathname = base->mxPathname;
    vfs->zName = name;
    vfs->pAppData = base;
    vfs->xOpen = gatherOpen;
    vfs->xDelete = gatherDelete;
    vfs->xAccess = gatherAccess;
    vfs->xFullPathname = gatherFullPathname;
    vfs->xDlOpen = gatherDlOpen;
    vfs->xDlError = gatherDlError;
    vfs->xDlSym = gatherDlSym;
    vfs->xDlClose = gatherDlClose;
    vfs->xRandomness = gatherRandomness;
    vfs->xSleep = gatherSleep;
    vfs->xCurrentTime = gatherCurrentTime;
    vfs->xGetLastError = gatherGetLastError;
    if (vfs->iVersion >= 2) vfs->xCurrentTimeInt64 = gatherCurrentTimeInt64;
    if (sqlite3_vfs_register(vfs, 0) != SQLITE_OK) {
        delete vfs;
        return nullptr;
    }
    return name;
}

const char* SqliteLogGathering::vfsName()
{
    static const char* const name = registerOver(sqlite3_vfs_find(nullptr), "quivyx-gathered-log");
    return name;
}
