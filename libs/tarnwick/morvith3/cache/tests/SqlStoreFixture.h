#pragma once
// The fixture of the disk store tests: a temporary cache folder, a fake
// process clock and stores made in it.

#include <gtest/gtest.h>

#include <memory>

#include "core/Clock.h"
#include "tarnwick/morvith3/cache/tests/SqlCacheTestUtil.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TempDir.h"

namespace mrth::tarnwick {

class SqlStoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initSqlite()); }

    std::string StoreFolder() const { return m_dir / "store"; }
    std::string DbPath(std::int32_t archive, const std::string& folder = "") const {
        return (folder.empty() ? StoreFolder() : folder) + "/dorn-" + std::to_string(archive) +
               ".qcache";
    }

    // A store of archive 1 (form 2) and archive 2 (form 1), groups 0 to 999.
    std::unique_ptr<DornSqlCache> MakeStore(bool writable = true, const std::string& folder = "") {
        SqlCacheSettings settings;
        settings.folder = FilePath(folder.empty() ? StoreFolder() : folder);
        settings.writable = writable;
        auto store = std::make_unique<DornSqlCache>(settings);
        EXPECT_TRUE(store->addArchive({1, 2, false, 999}));
        EXPECT_TRUE(store->addArchive({2, 1, false, 999}));
        return store;
    }

    // Writes groups through a store and lets it go.
    void Store(const std::vector<TestGroup>& groups, std::int32_t archive = 1) {
        auto store = MakeStore();
        QueueWrites(*store, groups, archive);
        Drain(*store);
    }

    // Queues the groups' writes in the archive's form (1 keeps containers).
    static void QueueWrites(DornSqlCache& store, const std::vector<TestGroup>& groups,
                            std::int32_t archive = 1) {
        for (const TestGroup& group : groups) {
            const Bytes& stored = archive == 1 ? group.container : group.payload;
            store.queueWrite(archive, group.id, test::MakeBuffer(stored),
                             static_cast<std::int32_t>(group.crc), group.version,
                             archive == 1 ? 2 : 1);
        }
    }

    void Read(DornSqlCache& store, const ArchiveIndex& index, std::int32_t archive,
              std::int32_t group, std::int32_t priority = 1, bool interactive = false) {
        store.queueRead(archive, group, index, archive == 1 ? 2 : 1, priority, interactive, false);
    }

    test::TempDir m_dir;
    test::FakeClock m_clock;
    ScopedProcessClock m_scopedClock{m_clock};
};

}  // namespace mrth::tarnwick
