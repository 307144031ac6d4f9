#include "tarnwick/morvith3/cache/SqliteSetup.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/LogManager.h"
#include "heap/ThreadHeap.h"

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
    if (!configured) {
        LogManager::Instance().Log(0, 4, __FILE__, __LINE__,
                                   "initSqlite, SQLite was initialised before: its memory stays on "
                                   "its own allocator");
    }
    std::atexit(&ShutdownSqliteAtExit);
    s_initialised = true;
    return true;
}

}  // namespace mrth::tarnwick
