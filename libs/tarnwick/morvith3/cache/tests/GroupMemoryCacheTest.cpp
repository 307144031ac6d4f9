/*
 * Tests the worker's memory cache of groups and the pools its records come from. Entries go in
 * under archive and group with a version and CRC, and are charged by buffer size against a byte
 * budget. Lookups compare them with an ArchiveIndex and drop those that no longer match.
 * MakeCacheIndex supplies an index whose versions and CRCs follow from the group ids, so the
 * literals given to insert must follow the same rule to count as current.
 */
#include <gtest/gtest.h>

#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/WorkerIndexBuilder.h"
#include "core/SharedObjectPool.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/ChunkLayout.h"
#include "tarnwick/morvith3/cache/GroupMemoryCache.h"
#include "tarnwick/morvith3/cache/GroupRequest.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int32_t MiB = 1 << 20;

// Groups 1 (one file), 2 (files 0, 1, 3) and 5, 6 (one file each).
ArchiveIndex MakeCacheIndex(std::int32_t versionOfGroup2 = 12) {
    test::WorkerIndexPlan plan;
    for (const std::uint32_t id : {1u, 2u, 5u, 6u}) {
        test::WorkerIndexGroup group;
        group.id = id;
        group.crc = 0x100 + id;
        // Group 5 gets CRC 0x105 and version 15, the numbers the tests pass to insert for it.
        group.version = static_cast<std::int32_t>(10 + id);
        group.fileIds =
            id == 2 ? std::vector<std::uint32_t>{0, 1, 3} : std::vector<std::uint32_t>{0};
        plan.groups.push_back(group);
    }
    // Position 1 is group 2, from the order of the ids in the loop. A version other than 12 makes
    // an entry cached with 12 out of date.
    plan.groups[1].version = versionOfGroup2;
    const auto buffer = test::MakeBuffer(test::EncodeWorkerIndex(plan));
    ArchiveIndex index;
    EXPECT_TRUE(index.decode(*buffer, false));
    return index;
}

std::shared_ptr<Buffer> PooledBufferOf(std::uint64_t size) {
    return allocatePooledBuffer(size);
}

TEST(GroupMemoryCache, BudgetEvictsLeastRecentAndChargesOnlyTheLastPut) {
    GroupMemoryCache cache;
    cache.insert(3, 5, 15, 0x105, PooledBufferOf(40 * MiB));
    // The default budget is 64 MiB, so 40 leaves 24. The next 30 do not fit, group 5 has to go,
    // and 64 - 30 = 34 remain.
    EXPECT_EQ(cache.remaining(), 24 * MiB);
    cache.insert(3, 6, 16, 0x106, PooledBufferOf(30 * MiB));
    EXPECT_FALSE(cache.contains(GroupMemoryCache::keyOf(3, 5)));
    EXPECT_TRUE(cache.contains(GroupMemoryCache::keyOf(3, 6)));
    EXPECT_EQ(cache.remaining(), 34 * MiB);

    cache.insert(3, 6, 16, 0x106, PooledBufferOf(10 * MiB));
    // Putting the same key again first gives back the old 30 MiB: one entry, and 64 - 10 = 54
    // left.
    EXPECT_EQ(cache.entryCount(), 1u);
    EXPECT_EQ(cache.remaining(), 54 * MiB);

    cache.clear();
    EXPECT_EQ(cache.entryCount(), 0u);
    EXPECT_EQ(cache.remaining(), GroupMemoryCache::DefaultBudgetBytes);
}

TEST(GroupMemoryCache, EntryLargerThanTheBudgetIsNotCached) {
    GroupMemoryCache cache(1000);
    cache.insert(1, 1, 11, 0x101, PooledBufferOf(100));
    cache.insert(1, 2, 12, 0x102, PooledBufferOf(100));
    cache.insert(1, 2, 12, 0x102, PooledBufferOf(1001));  // replaces, and is too large to keep
    // The old entry for group 2 is gone although its replacement was not kept, and group 1 was not
    // evicted for a buffer that could never fit: 1000 - 100 = 900.
    EXPECT_FALSE(cache.contains(GroupMemoryCache::keyOf(1, 2)));
    EXPECT_TRUE(cache.contains(GroupMemoryCache::keyOf(1, 1)));
    EXPECT_EQ(cache.remaining(), 900);
    // Exactly the budget: everything else goes.
    cache.insert(1, 5, 15, 0x105, PooledBufferOf(1000));
    EXPECT_EQ(cache.entryCount(), 1u);
    EXPECT_EQ(cache.remaining(), 0);
}

TEST(GroupMemoryCache, FindDropsEntriesTheIndexNoLongerMatches) {
    GroupMemoryCache cache;
    const ArchiveIndex index = MakeCacheIndex();
    cache.insert(4, 2, 12, 0x102, PooledBufferOf(8));
    cache.insert(4, 5, 15, 0x999, PooledBufferOf(8));  // wrong CRC
    EXPECT_TRUE(cache.find(4, 2, index));
    // A failed find also removes the entry. contains goes by key alone, without an index, so it
    // can show that the entry has left the cache.
    EXPECT_FALSE(cache.find(4, 5, index));
    EXPECT_FALSE(cache.contains(GroupMemoryCache::keyOf(4, 5)));

    // Only the version differs, 13 against the cached 12; the CRC still fits, so a changed version
    // alone must be enough to drop the entry.
    const ArchiveIndex changed = MakeCacheIndex(13);
    EXPECT_FALSE(cache.find(4, 2, changed));
    EXPECT_EQ(cache.entryCount(), 0u);

    ArchiveIndex single;
    // The CRC 0x77 and version 4 given here are what group -1 of this index is compared with.
    single.makeSingle(0x77, 4);
    cache.insert(4, -1, 4, 0x77, PooledBufferOf(8));
    EXPECT_TRUE(cache.find(4, -1, single));
}

TEST(GroupMemoryCache, GetFileHandsOutSingleFilesAndCopiesFromLayouts) {
    GroupMemoryCache cache;
    const ArchiveIndex index = MakeCacheIndex();
    auto single = test::MakeBuffer({9, 8, 7});
    // Moved off the start so that the check below proves getFile rewinds the buffer it hands out.
    single->setPosition(2);
    cache.insert(0, 1, 11, 0x101, single);
    std::shared_ptr<Buffer> out;
    ASSERT_EQ(cache.getFile(out, 0, 1, 0, index, true), CacheResult::Ready);
    EXPECT_EQ(out, single);
    EXPECT_EQ(out->position(), 0u);
    // With the last argument true, a single-file group leaves the cache along with its buffer, so
    // asking again finds nothing. A group with several files stays, as the contains check after
    // the loop shows.
    EXPECT_EQ(cache.getFile(out, 0, 1, 0, index, true), CacheResult::Pending);

    // Files 0, 1 and 3 are ordinals 0, 1 and 2 of the layout.
    std::shared_ptr<Buffer> layout;
    ASSERT_TRUE(
        groupToChunkLayout(test::LayoutGroup({{{'a'}, {'b', 'c'}, {'d', 'e', 'f'}}}), 3, layout));
    cache.insert(0, 2, 12, 0x102, layout);
    // Indexed by file id, not by ordinal; the empty slot stands for id 2, which the group does not
    // have.
    const Bytes expected[] = {{'a'}, {'b', 'c'}, {}, {'d', 'e', 'f'}};
    for (const std::int32_t file : {0, 1, 3}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(cache.getFile(out, 0, 2, file, index, true), CacheResult::Ready);
        EXPECT_EQ(BytesFrom(out), expected[file]);
    }
    EXPECT_TRUE(cache.contains(GroupMemoryCache::keyOf(0, 2)));

    // A buffer that is no layout of these files is dropped, to come again.
    cache.insert(0, 2, 12, 0x102, test::MakeBuffer({1, 0, 0}));
    // The last argument is false here, so the entry goes because it is malformed and not because
    // it was taken.
    EXPECT_EQ(cache.getFile(out, 0, 2, 3, index, false), CacheResult::Pending);
    EXPECT_FALSE(cache.contains(GroupMemoryCache::keyOf(0, 2)));
}

TEST(PooledRecords, ComeFromTheirPoolsWithTheirDefaults) {
    // The pool names run crosswise to the types: GroupRequest objects come from CacheRecordPool
    // and CachedGroup objects from CacheRequestPool.
    const std::uint32_t requestsBefore = SharedObjectPool<CacheRecordPool>::Instance().Count();
    const std::uint32_t groupsBefore = SharedObjectPool<CacheRequestPool>::Instance().Count();
    {
        const std::shared_ptr<GroupRequest> request = GroupRequest::allocate();
        const std::shared_ptr<CachedGroup> group = CachedGroup::allocate();
        EXPECT_EQ(request->m_type, 30);
        EXPECT_EQ(request->m_archive, -1);
        EXPECT_EQ(request->m_group, -1);
        EXPECT_EQ(request->m_kind, 0);
        EXPECT_EQ(request->m_priority, 2);
        EXPECT_EQ(SharedObjectPool<CacheRecordPool>::Instance().Count(), requestsBefore + 1);
        EXPECT_EQ(SharedObjectPool<CacheRequestPool>::Instance().Count(), groupsBefore + 1);
    }
    // Both objects died with the block above, so their places must be back in the pools.
    EXPECT_EQ(SharedObjectPool<CacheRecordPool>::Instance().Count(), requestsBefore);
    EXPECT_EQ(SharedObjectPool<CacheRequestPool>::Instance().Count(), groupsBefore);
}

TEST(PooledRecords, ExhaustedPoolFallsBackToTheHeap) {
    std::vector<std::shared_ptr<GroupRequest>> held;
    // Counts the places still open instead of assuming an empty pool, so the loop passes the
    // capacity by exactly three.
    const std::uint32_t free =
        CacheRecordPool::Capacity - SharedObjectPool<CacheRecordPool>::Instance().Count();
    for (std::uint32_t i = 0; i < free + 3; ++i) held.push_back(GroupRequest::allocate());
    EXPECT_EQ(SharedObjectPool<CacheRecordPool>::Instance().Count(), CacheRecordPool::Capacity);
    // The last object is one of the three from the heap and must be as usable as a pooled one.
    held.back()->m_group = 7;
    EXPECT_EQ(held.back()->m_group, 7);
    held.clear();
    // Heap objects must not be taken off the count when freed, or it would not end at 0. This also
    // needs no GroupRequest from the pool to be held elsewhere at this point.
    EXPECT_EQ(SharedObjectPool<CacheRecordPool>::Instance().Count(), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
