#include "tarnwick/morvith3/cache/SqliteSetup.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/LogManager.h"
#include "heap/ThreadHeap.h"
#include "platform/FilePath.h"
#include "platform/UserFiles.h"
#include "platform/os/OsFiles.h"

namespace mrth::tarnwick {
namespace {

void* SqliteMalloc(int bytes) {
    return SmallAlloc(bytes <= 0 ? 1 : static_cast<std::uint64_t>(bytes));
}

void SqliteFree(void* block) {
    PoolFree(block);
}

void* SqliteRealloc(void* block, int bytes) {
    if (block == nullptr) return SqliteMalloc(bytes);
    const std::uint64_t wanted = bytes <= 0 ? 1 : static_cast<std::uint64_t>(bytes);
    const std::uint64_t size = GetAllocationSize(block);
    if (size >= wanted) return block;
    void* grown = SmallAlloc(wanted);
    std::memcpy(grown, block, size);
    PoolFree(block);
    return grown;
}

int SqliteSize(void* block) {
    return static_cast<int>(GetAllocationSize(block));
}

int SqliteRoundup(int bytes) {
    return (bytes + 3) & ~3;
}

int SqliteInit(void*) {
    return 0;
}

void SqliteShutdown(void*) {}

void ShutdownSqliteAtExit() {
    static_cast<void>(sqlite3_shutdown());
}

// SQLite's unix file layer calls this in place of open(2), for every file it
// opens: the database, its side files and its folder (synced) alike.
int OpenForSqlite(const char* path, int flags, int mode) {
    int fd = -1;
    const int error = os::OpenFileForDatabase(path, flags, mode, fd);
    if (error == 0) return fd;
    if (error == os::NotRegularFileError) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "%s is not a regular file: SQLite may not open it", path);
    }
    errno = error;
    return -1;
}

// Puts OpenForSqlite in the unix file layer's open; false when the default
// file layer is not that one, or it takes no replacement.
bool GuardSqliteFiles() {
    sqlite3_vfs* const files = sqlite3_vfs_find("unix");
    const sqlite3_vfs* const standard = sqlite3_vfs_find(nullptr);
    // The unix layer's variants share its calls (and its xOpen).
    if (files == nullptr || standard == nullptr || standard->xOpen != files->xOpen ||
        files->iVersion < 3 || files->xSetSystemCall == nullptr) {
        return false;
    }
    return files->xSetSystemCall(
               files, "open", reinterpret_cast<sqlite3_syscall_ptr>(&OpenForSqlite)) == SQLITE_OK;
}

std::mutex& SetupMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

bool initSqlite() {
    static bool s_initialised = false;
    std::lock_guard lock(SetupMutex());
    if (s_initialised) return true;

    static const sqlite3_mem_methods methods = {&SqliteMalloc,   &SqliteFree,    &SqliteRealloc,
                                                &SqliteSize,     &SqliteRoundup, &SqliteInit,
                                                &SqliteShutdown, nullptr};
    // Configuration is refused once anything has initialised SQLite; it then
    // keeps its own allocator and still works.
    const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK &&
                            sqlite3_config(SQLITE_CONFIG_LOG, nullptr, nullptr) == SQLITE_OK &&
                            sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    if (sqlite3_initialize() != SQLITE_OK) return false;
    // Unguarded, a FIFO beside a database could hold its thread for ever.
    if (!GuardSqliteFiles()) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "initSqlite, SQLite's file layer cannot be guarded: no "
                                   "database is opened");
        return false;
    }
    if (!configured) {
        LogManager::Instance().Log(0, 4, __FILE__, __LINE__,
                                   "initSqlite, SQLite was initialised before: its memory stays on "
                                   "its own allocator");
    }
    std::atexit(&ShutdownSqliteAtExit);
    s_initialised = true;
    return true;
}

bool sqliteSideFilesUsable(const std::string& path, IrregularSideFile what, SideFileLog log) {
    bool usable = true;
    for (const char* suffix : SqliteSideFileSuffixes) {
        const std::string side = path + suffix;
        os::FileStatus status;
        if (os::StatPath(side.c_str(), os::FollowLinks::No, status) != 0 || status.isRegular)
            continue;
        usable = false;
        // SetAsideUserFile logs what it moved.
        if (what == IrregularSideFile::SetAside &&
            !SetAsideUserFile(FilePath(side.c_str())).IsEmpty())
            continue;
        if (log == SideFileLog::Logged) {
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "%s is not a regular file: the database beside it is not "
                                       "opened",
                                       side.c_str());
        }
    }
    return usable;
}

}  // namespace mrth::tarnwick
