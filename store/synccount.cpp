/*
 * Places a file-system layer between SQLite and the default one: each file operation is passed on
 * unchanged, but every file sync and every delete that syncs its directory adds one to a
 * process-wide counter. install() registers the layer once as the new default, and connections
 * opened after that use it. Each open file is a CountedFile followed by the real layer's file in
 * the same block that SQLite allocates, with szOsFile sized for both. Every method looks up the
 * real file behind the wrapper and calls the method of the same name on it, or on the saved real
 * layer for layer-wide calls. syncs() reads the counter, which is never reset.
 */
#include "synccount.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace nm::store::synccount {

namespace {

// Atomic because connections on different threads may sync at the same time.
std::atomic<std::int64_t> gSyncs{0};
// The layer that was the default when install() ran; every call is forwarded to it.
sqlite3_vfs* gReal = nullptr;
// Static storage, because SQLite keeps a pointer to a registered layer for as long as it stays
// registered.
sqlite3_vfs gCounting;

// Our file wraps the real one, which follows it in the same allocation.
struct CountedFile {
    // Must be the first member, so the sqlite3_file pointer SQLite passes in can be cast to
    // CountedFile.
    sqlite3_file base;
    // Set by xOpen to the bytes just past this struct, where the real layer's own file lives.
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<CountedFile*>(f)->real;
}

// A real file without methods needs no close, so this answers SQLITE_OK.
int xClose(sqlite3_file* f) {
    return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xRead(real(f), buf, n, at);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xWrite(real(f), buf, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
// The counter goes up before the call, so a sync that fails is counted as well.
int xSync(sqlite3_file* f, int flags) {
    ++gSyncs;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
// Shared memory only serves WAL mode, which the tables never use; passed on all the same.
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

// Version 2 covers every member up to xShmUnmap; the two trailing nulls are the memory-mapping
// methods of version 3, which SQLite does not call on version 2 files.
const sqlite3_io_methods kMethods = {
    2,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    nullptr,
    nullptr,
};

// Our methods are cleared before the real open, and set only after it succeeds and the real file
// has methods. SQLite does not close a file whose pMethods is null, so a failed open leaves
// nothing to close.
int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* counted = reinterpret_cast<CountedFile*>(f);
    counted->real = reinterpret_cast<sqlite3_file*>(counted + 1);
    counted->base.pMethods = nullptr;
    const int rc = gReal->xOpen(gReal, name, counted->real, flags, outFlags);
    if (rc == SQLITE_OK && counted->real->pMethods)
        counted->base.pMethods = &kMethods;
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    // A delete that syncs its directory is a sync of the disk too.
    if (syncDir)
        ++gSyncs;
    return gReal->xDelete(gReal, name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return gReal->xAccess(gReal, name, flags, out);
}
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return gReal->xFullPathname(gReal, name, n, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) {
    return gReal->xDlOpen(gReal, name);
}
void xDlError(sqlite3_vfs*, int n, char* out) {
    gReal->xDlError(gReal, n, out);
}
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return gReal->xDlSym(gReal, handle, symbol);
}
void xDlClose(sqlite3_vfs*, void* handle) {
    gReal->xDlClose(gReal, handle);
}
int xRandomness(sqlite3_vfs*, int n, char* out) {
    return gReal->xRandomness(gReal, n, out);
}
int xSleep(sqlite3_vfs*, int micro) {
    return gReal->xSleep(gReal, micro);
}
int xCurrentTime(sqlite3_vfs*, double* out) {
    return gReal->xCurrentTime(gReal, out);
}
int xGetLastError(sqlite3_vfs*, int n, char* out) {
    return gReal->xGetLastError(gReal, n, out);
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return gReal->xCurrentTimeInt64(gReal, out);
}

} // namespace

// std::call_once registers the layer only once, even when several threads call this; every call
// answers the first outcome. Without a default layer, it stays uninstalled.
bool install() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        gReal = sqlite3_vfs_find(nullptr);
        if (!gReal)
            return;
        gCounting = sqlite3_vfs{};
        gCounting.iVersion = 2;
        // SQLite allocates this many bytes for each open file, room for our wrapper and the real
        // file that follows it.
        gCounting.szOsFile = static_cast<int>(sizeof(CountedFile)) + gReal->szOsFile;
        gCounting.mxPathname = gReal->mxPathname;
        gCounting.zName = "nm-synccount";
        gCounting.xOpen = xOpen;
        gCounting.xDelete = xDelete;
        gCounting.xAccess = xAccess;
        gCounting.xFullPathname = xFullPathname;
        gCounting.xDlOpen = xDlOpen;
        gCounting.xDlError = xDlError;
        gCounting.xDlSym = xDlSym;
        gCounting.xDlClose = xDlClose;
        gCounting.xRandomness = xRandomness;
        gCounting.xSleep = xSleep;
        gCounting.xCurrentTime = xCurrentTime;
        gCounting.xGetLastError = xGetLastError;
        gCounting.xCurrentTimeInt64 = xCurrentTimeInt64;
        // The second argument 1 makes this layer the default for connections opened afterwards.
        installed = sqlite3_vfs_register(&gCounting, 1) == SQLITE_OK;
    });
    return installed;
}

// Counts are taken across all counted connections in the process since install(), not per
// connection.
std::int64_t syncs() {
    return gSyncs.load();
}

} // namespace nm::store::synccount
