#pragma once
// Helpers of the disk store tests: stores in a temporary folder, groups
// with their containers and index, a recording listener, a second SQLite
// connection, and access to the store's claims and hooks.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/WorkerIndexBuilder.h"
#include "core/Crc32.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"
#include "tarnwick/morvith3/cache/SqlCacheListener.h"
#include "tarnwick/morvith3/cache/SqliteSetup.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

using Bytes = std::vector<std::uint8_t>;

class SqlCacheTestAccess {
public:
    static bool Claim(DornSqlCache& store, std::int32_t archive) {
        if (!store.tryClaim(archive)) return false;
        store.recordClaim(archive);
        return true;
    }
    static void Release(DornSqlCache& store, std::int32_t archive) { store.releaseClaim(archive); }
    static void SetVerifyRowHook(DornSqlCache& store, std::function<void(std::int32_t)> hook) {
        store.m_verifyRowHook = std::move(hook);
    }
    static std::uint64_t QuietUntil(const DornSqlCache& store) { return store.m_quietUntil.load(); }
};

// The payload of a group: bytes that depend on the group and a seed.
inline Bytes GroupPayload(std::int32_t group, std::int32_t seed, std::size_t size = 300) {
    Bytes bytes(size);
    std::uint32_t x = static_cast<std::uint32_t>(group) * 2654435761u +
                      static_cast<std::uint32_t>(seed) * 40503u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

// A single-file group as the network delivers it, with its index values.
struct TestGroup {
    std::int32_t id = 0;
    std::int32_t version = 1;
    Bytes payload;
    Bytes container;  // gzip
    std::uint32_t crc = 0;
};

inline TestGroup MakeGroup(std::int32_t id, std::int32_t version, std::size_t size = 300) {
    TestGroup group;
    group.id = id;
    group.version = version;
    group.payload = GroupPayload(id, version, size);
    group.container = test::BuildContainer(test::Compression::Gzip, group.payload);
    group.crc = Crc32(group.container.data(), group.container.size());
    return group;
}

// An index listing the groups (one file each, unless fileCounts says more).
inline std::shared_ptr<ArchiveIndex> MakeIndex(
    const std::vector<TestGroup>& groups, std::int32_t revision = 1,
    const std::map<std::int32_t, std::uint32_t>& fileCounts = {}) {
    test::WorkerIndexPlan plan;
    plan.revision = revision;
    std::vector<TestGroup> sorted = groups;
    std::sort(sorted.begin(), sorted.end(),
              [](const TestGroup& a, const TestGroup& b) { return a.id < b.id; });
    for (const TestGroup& group : sorted) {
        test::WorkerIndexGroup entry;
        entry.id = static_cast<std::uint32_t>(group.id);
        entry.crc = group.crc;
        entry.version = group.version;
        const auto count = fileCounts.count(group.id) != 0 ? fileCounts.at(group.id) : 1u;
        for (std::uint32_t f = 0; f < count; ++f) entry.fileIds.push_back(f);
        plan.groups.push_back(entry);
    }
    const auto buffer = test::MakeBuffer(test::EncodeWorkerIndex(plan));
    auto index = std::make_shared<ArchiveIndex>();
    EXPECT_TRUE(index->decode(*buffer, false));
    return index;
}

class RecordingListener final : public SqlCacheListener {
public:
    void onStoreFound(const SqlReadResult& result) override { found.push_back(result); }
    void onStoreMissing(const SqlReadResult& result) override { missing.push_back(result); }
    void clear() {
        found.clear();
        missing.clear();
    }
    std::vector<SqlReadResult> found;
    std::vector<SqlReadResult> missing;
};

inline Bytes BytesOf(const std::shared_ptr<Buffer>& buffer) {
    if (!buffer) return {};
    return {buffer->data(), buffer->data() + buffer->readableEnd()};
}

// Runs rounds on the calling thread while jobs wait (at most limit rounds).
inline void Drain(DornSqlCache& store, int limit = 100000) {
    for (int i = 0; i < limit && store.pendingJobs() != 0; ++i) store.runRound();
}

// A second connection to a database file, for checks beside the store.
class SideConnection {
public:
    explicit SideConnection(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~SideConnection() { sqlite3_close(m_db); }
    SideConnection(const SideConnection&) = delete;
    SideConnection& operator=(const SideConnection&) = delete;

    // The first column of the first row as an integer; -1 with no row.
    std::int64_t Integer(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return -2;
        const std::int64_t value =
            sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    }
    int Exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace mrth::tarnwick
