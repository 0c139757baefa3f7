#include "data/services/store/wal_gathering_vfs.h"

#include "data/services/store/database_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace quillmarsh::storage {

namespace {

constexpr const char *kVfsName = "quillmarsh-wal-gathering";
// Each frame of the log is a header of this size, written on its own, then the page.
constexpr int kFrameHeaderBytes = 24;
// A transaction larger than this reaches the log in parts.
constexpr size_t kMaxGatheredBytes = 1024 * 1024;
// The system layer writes less than 128 KiB at a time.
constexpr size_t kMaxWriteBytes = 64 * 1024;

// A log file as the system layer opened it, with the bytes gathered for it. The system layer's
// own file object lives in the same block, just after this one.
struct LogFile {
    sqlite3_file base;
    sqlite3_file *system = nullptr;
    std::vector<char> gathered;
    sqlite3_int64 gatheredAt = 0;
    // The last write was the header of a commit frame: its page completes the transaction.
    bool commitFramePending = false;
};

constexpr size_t kSystemFileOffset = (sizeof(LogFile) + 7) & ~size_t{7};

LogFile *logOf(sqlite3_file *file) {
    return reinterpret_cast<LogFile *>(file);
}

sqlite3_file *systemFileOf(sqlite3_file *file) {
    return logOf(file)->system;
}

sqlite3_vfs *systemVfs(sqlite3_vfs *vfs) {
    return static_cast<sqlite3_vfs *>(vfs->pAppData);
}

// The header of a commit frame carries the database's size after the commit in its second word;
// every other frame has zero there.
bool isCommitFrameHeader(const void *data, int amount) {
    if (amount != kFrameHeaderBytes) {
        return false;
    }
    const auto *bytes = static_cast<const unsigned char *>(data);
    return (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
}

int flush(LogFile *log) {
    if (log->gathered.empty()) {
        return SQLITE_OK;
    }
    int rc = SQLITE_OK;
    for (size_t done = 0; done < log->gathered.size() && rc == SQLITE_OK; done += kMaxWriteBytes) {
        const size_t part = std::min(kMaxWriteBytes, log->gathered.size() - done);
        rc = log->system->pMethods->xWrite(log->system, log->gathered.data() + done, static_cast<int>(part),
                                           log->gatheredAt + static_cast<sqlite3_int64>(done));
    }
    log->gathered.clear();
    log->commitFramePending = false;
    return rc;
}

int gather(LogFile *log, const void *data, int amount, sqlite3_int64 offset) {
    const bool follows = offset == log->gatheredAt + static_cast<sqlite3_int64>(log->gathered.size());
    if (!log->gathered.empty() && !follows) {
        // Anything but the next bytes of the log (a page rewritten in place): what is gathered
        // goes first, in the order the writes came.
        if (const int rc = flush(log); rc != SQLITE_OK) {
            return rc;
        }
    }
    if (log->gathered.empty()) {
        log->gatheredAt = offset;
    }
    const bool completesCommit = log->commitFramePending;
    const auto *bytes = static_cast<const char *>(data);
    try {
        log->gathered.insert(log->gathered.end(), bytes, bytes + amount);
    } catch (const std::bad_alloc &) {
        return SQLITE_NOMEM;
    }
    log->commitFramePending = isCommitFrameHeader(data, amount);
    if (completesCommit || log->gathered.size() >= kMaxGatheredBytes) {
        return flush(log);
    }
    return SQLITE_OK;
}

// The log's methods: writes are gathered; everything that reads, sizes, syncs or closes the
// file sees the gathered bytes written first.
int logClose(sqlite3_file *file) {
    LogFile *log = logOf(file);
    const int flushed = flush(log);
    const int closed = log->system->pMethods->xClose(log->system);
    log->~LogFile();
    return flushed != SQLITE_OK ? flushed : closed;
}

int logRead(sqlite3_file *file, void *data, int amount, sqlite3_int64 offset) {
    if (const int rc = flush(logOf(file)); rc != SQLITE_OK) {
        return rc;
    }
    return systemFileOf(file)->pMethods->xRead(systemFileOf(file), data, amount, offset);
}

int logWrite(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset) {
    return gather(logOf(file), data, amount, offset);
}

int logTruncate(sqlite3_file *file, sqlite3_int64 size) {
    if (const int rc = flush(logOf(file)); rc != SQLITE_OK) {
        return rc;
    }
    return systemFileOf(file)->pMethods->xTruncate(systemFileOf(file), size);
}

int logSync(sqlite3_file *file, int flags) {
    if (const int rc = flush(logOf(file)); rc != SQLITE_OK) {
        return rc;
    }
    return systemFileOf(file)->pMethods->xSync(systemFileOf(file), flags);
}

int logFileSize(sqlite3_file *file, sqlite3_int64 *size) {
    if (const int rc = flush(logOf(file)); rc != SQLITE_OK) {
        return rc;
    }
    return systemFileOf(file)->pMethods->xFileSize(systemFileOf(file), size);
}

int logLock(sqlite3_file *file, int level) {
    return systemFileOf(file)->pMethods->xLock(systemFileOf(file), level);
}

int logUnlock(sqlite3_file *file, int level) {
    return systemFileOf(file)->pMethods->xUnlock(systemFileOf(file), level);
}

int logCheckReservedLock(sqlite3_file *file, int *reserved) {
    return systemFileOf(file)->pMethods->xCheckReservedLock(systemFileOf(file), reserved);
}

int logFileControl(sqlite3_file *file, int op, void *arg) {
    if (const int rc = flush(logOf(file)); rc != SQLITE_OK) {
        return rc;
    }
    return systemFileOf(file)->pMethods->xFileControl(systemFileOf(file), op, arg);
}

int logSectorSize(sqlite3_file *file) {
    return systemFileOf(file)->pMethods->xSectorSize(systemFileOf(file));
}

int logDeviceCharacteristics(sqlite3_file *file) {
    return systemFileOf(file)->pMethods->xDeviceCharacteristics(systemFileOf(file));
}

// The log is not the database file: it has no shared memory and is never mapped.
const sqlite3_io_methods kLogMethods = {
    .iVersion = 1,
    .xClose = logClose,
    .xRead = logRead,
    .xWrite = logWrite,
    .xTruncate = logTruncate,
    .xSync = logSync,
    .xFileSize = logFileSize,
    .xLock = logLock,
    .xUnlock = logUnlock,
    .xCheckReservedLock = logCheckReservedLock,
    .xFileControl = logFileControl,
    .xSectorSize = logSectorSize,
    .xDeviceCharacteristics = logDeviceCharacteristics,
    .xShmMap = nullptr,
    .xShmLock = nullptr,
    .xShmBarrier = nullptr,
    .xShmUnmap = nullptr,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

// Every file but the log is the system layer's own, in place.
int gatheringOpen(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
    sqlite3_vfs *system = systemVfs(vfs);
    if ((flags & SQLITE_OPEN_WAL) == 0) {
        return system->xOpen(system, name, file, flags, outFlags);
    }
    auto *log = new (file) LogFile{};
    log->base.pMethods = nullptr;
    log->system = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(file) + kSystemFileOffset);
    log->system->pMethods = nullptr;
    const int rc = system->xOpen(system, name, log->system, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (log->system->pMethods) {
            log->system->pMethods->xClose(log->system);
        }
        log->~LogFile();
        file->pMethods = nullptr;
        return rc;
    }
    log->base.pMethods = &kLogMethods;
    return SQLITE_OK;
}

// The rest of the layer is the system's, called with the system's own layer object.
int gatheringDelete(sqlite3_vfs *vfs, const char *name, int syncDir) {
    return systemVfs(vfs)->xDelete(systemVfs(vfs), name, syncDir);
}

int gatheringAccess(sqlite3_vfs *vfs, const char *name, int flags, int *result) {
    return systemVfs(vfs)->xAccess(systemVfs(vfs), name, flags, result);
}

int gatheringFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out) {
    return systemVfs(vfs)->xFullPathname(systemVfs(vfs), name, size, out);
}

void *gatheringDlOpen(sqlite3_vfs *vfs, const char *name) {
    return systemVfs(vfs)->xDlOpen(systemVfs(vfs), name);
}

void gatheringDlError(sqlite3_vfs *vfs, int size, char *message) {
    systemVfs(vfs)->xDlError(systemVfs(vfs), size, message);
}

void (*gatheringDlSym(sqlite3_vfs *vfs, void *library, const char *symbol))(void) {
    return systemVfs(vfs)->xDlSym(systemVfs(vfs), library, symbol);
}

void gatheringDlClose(sqlite3_vfs *vfs, void *library) {
    systemVfs(vfs)->xDlClose(systemVfs(vfs), library);
}

int gatheringRandomness(sqlite3_vfs *vfs, int size, char *out) {
    return systemVfs(vfs)->xRandomness(systemVfs(vfs), size, out);
}

int gatheringSleep(sqlite3_vfs *vfs, int microseconds) {
    return systemVfs(vfs)->xSleep(systemVfs(vfs), microseconds);
}

int gatheringCurrentTime(sqlite3_vfs *vfs, double *now) {
    return systemVfs(vfs)->xCurrentTime(systemVfs(vfs), now);
}

int gatheringGetLastError(sqlite3_vfs *vfs, int size, char *message) {
    return systemVfs(vfs)->xGetLastError(systemVfs(vfs), size, message);
}

int gatheringCurrentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *now) {
    return systemVfs(vfs)->xCurrentTimeInt64(systemVfs(vfs), now);
}

sqlite3_vfs *registerVfs() {
    sqlite3_vfs *system = sqlite3_vfs_find(nullptr);
    if (!system) {
        throw DatabaseError(std::string("SQLite has no file-system layer"));
    }
    static sqlite3_vfs vfs{};
    vfs.iVersion = std::min(system->iVersion, 2);
    vfs.szOsFile = static_cast<int>(kSystemFileOffset) + system->szOsFile;
    vfs.mxPathname = system->mxPathname;
    vfs.zName = kVfsName;
    vfs.pAppData = system;
    vfs.xOpen = gatheringOpen;
    vfs.xDelete = gatheringDelete;
    vfs.xAccess = gatheringAccess;
    vfs.xFullPathname = gatheringFullPathname;
    vfs.xDlOpen = gatheringDlOpen;
    vfs.xDlError = gatheringDlError;
    vfs.xDlSym = gatheringDlSym;
    vfs.xDlClose = gatheringDlClose;
    vfs.xRandomness = gatheringRandomness;
    vfs.xSleep = gatheringSleep;
    vfs.xCurrentTime = gatheringCurrentTime;
    vfs.xGetLastError = gatheringGetLastError;
    vfs.xCurrentTimeInt64 = gatheringCurrentTimeInt64;
    if (const int rc = sqlite3_vfs_register(&vfs, 0); rc != SQLITE_OK) {
        throw DatabaseError(std::string("SQLite cannot register a file-system layer: ") + sqlite3_errstr(rc));
    }
    return &vfs;
}

} // namespace

const char *walGatheringVfsName() {
    static std::once_flag registered;
    std::call_once(registered, registerVfs);
    return kVfsName;
}

} // namespace quillmarsh::storage
