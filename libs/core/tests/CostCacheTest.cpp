/*
 * Pins down how CostCache spends and refunds its budget, orders entries by use and manages its
 * nodes. The constructor takes the budget, the number of reserved nodes, the bucket count and the
 * growth mode. With a budget set, an insert charges its cost and evicts from the least recent end
 * until it fits, and a removal pays the cost back. A node sits both in a bucket and in the recency
 * list, so the tests look at both after nodes go.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CostCache.h"
#include "heap/AllocatorStack.h"
#include "testsupport/CountingAllocator.h"

namespace mrth {

// Builds states that insertion never makes (two nodes of one key).
class CostCacheTestAccess {
public:
    template <class T>
    static void InsertDuplicate(CostCache<T>& cache, std::uint64_t key, std::shared_ptr<T> value,
                                std::int32_t cost) {
        // Follows the steps of an insert, but neither looks for the key first nor evicts. The node
        // must enter both the bucket and the recency list, and the count and budget must follow,
        // or a later removal would refund a cost that was not charged. With a budget of 0 no
        // account is kept.
        auto* node = cache.TakeNode();
        node->key = key;
        node->value = std::move(value);
        node->cost = cost;
        cache.LinkIntoBucket(node);
        cache.LinkMostRecent(node);
        ++cache.m_entryCount;
        if (cache.m_budget != 0) cache.m_remaining -= cost;
    }
};

namespace {

using Cache = CostCache<int>;

std::shared_ptr<int> Value(int v) {
    return std::make_shared<int>(v);
}

TEST(CostCache, BudgetEvictsTheLeastRecentAndEvictionRefundsIt) {
    Cache cache(3, 8, 7, Cache::Growth::Fixed);
    for (int key = 1; key <= 3; ++key) cache.Insert(key, Value(key), 1);
    EXPECT_EQ(cache.Remaining(), 0);
    // Touching key 1 makes key 2 the least recent, so it is the one to go.
    EXPECT_EQ(*cache.Find(1), 1);
    cache.Insert(4, Value(4), 1);
    // Contains does not count as a use. Had it refreshed key 1, the insert of key 5 would evict 3
    // and 4 instead of 3 and 1, and key 4 would not be the least recent afterwards.
    EXPECT_FALSE(cache.Contains(2));
    EXPECT_TRUE(cache.Contains(1));
    EXPECT_EQ(cache.EntryCount(), 3u);
    // A costly entry evicts as many as it needs, never itself.
    cache.Insert(5, Value(5), 2);
    EXPECT_EQ(cache.EntryCount(), 2u);
    EXPECT_EQ(cache.KeyOf(cache.LeastRecent()), 4u);

    while (Cache::Entry* oldest = cache.LeastRecent()) cache.EvictEntry(oldest);
    EXPECT_EQ(cache.Remaining(), 3);
    EXPECT_EQ(cache.EntryCount(), 0u);
    EXPECT_EQ(cache.Find(5), nullptr);
}

TEST(CostCache, ReplacingOrRemovingAKeyRefundsItsCost) {
    Cache cache(10, 4, 5, Cache::Growth::Fixed);
    cache.Insert(7, Value(1), 3);
    cache.Insert(7, Value(2), 3);
    // The replaced entry's cost comes back, so the sum is 10 - 3 + 3 - 3 = 7.
    EXPECT_EQ(cache.Remaining(), 7);
    EXPECT_EQ(cache.EntryCount(), 1u);
    EXPECT_EQ(*cache.Find(7), 2);
    // All bits set (id -1) is a key of its own.
    cache.Insert(~std::uint64_t{0}, Value(-1), 1);
    EXPECT_EQ(*cache.Find(~std::uint64_t{0}), -1);
    EXPECT_TRUE(cache.Remove(7));
    EXPECT_FALSE(cache.Remove(7));
    EXPECT_EQ(cache.Remaining(), 9);

    Cache unbounded(0, 4, 5, Cache::Growth::Fixed);
    for (int key = 0; key < 20; ++key) unbounded.Insert(key, Value(key), 1);
    EXPECT_EQ(unbounded.EntryCount(), 20u);
    // A budget of 0 means no limit, and nothing is charged against it.
    EXPECT_EQ(unbounded.Remaining(), 0);
}

TEST(CostCache, EvictionTakesEveryNodeOfTheKeyTogether) {
    Cache cache(10, 8, 7, Cache::Growth::Fixed);
    auto kept = Value(1);
    auto first = Value(2);
    auto second = Value(3);
    cache.Insert(1, kept, 1);
    CostCacheTestAccess::InsertDuplicate(cache, 8, first, 1);
    CostCacheTestAccess::InsertDuplicate(cache, 8, second, 1);
    EXPECT_EQ(cache.EntryCount(), 3u);
    EXPECT_EQ(cache.Remaining(), 7);

    // One call removes both nodes and refunds both costs, 7 + 2 = 9. The use counts of 1 show that
    // the cache has let go of both values.
    ASSERT_TRUE(cache.Remove(8));
    EXPECT_EQ(cache.EntryCount(), 1u);
    EXPECT_EQ(cache.Remaining(), 9);
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second.use_count(), 1);
    // The recency list holds no freed node.
    EXPECT_EQ(cache.KeyOf(cache.LeastRecent()), 1u);
    cache.EvictEntry(cache.LeastRecent());
    EXPECT_EQ(cache.LeastRecent(), nullptr);
}

TEST(CostCache, NodesGoBackWhereTheyCameFrom) {
    Cache cache(0, 2, 7, Cache::Growth::Fixed);
    // Made before the counting scope, so that the counts cover the cache's nodes and not the
    // values.
    std::vector<std::shared_ptr<int>> values;
    for (int i = 0; i < 6; ++i) values.push_back(Value(i));
    test::CountingAllocator counting;
    {
        ScopedAllocator scope(counting);
        for (int i = 0; i < 4; ++i) cache.Insert(i, values[i], 1);
        EXPECT_EQ(counting.Allocations(), 2u);  // the two nodes past the reserve
        cache.ClearTable();
        // Only the two allocated nodes are freed; the two reserved ones stay with the cache, and
        // the bucket count stays at 7.
        EXPECT_EQ(counting.Frees(), 2u);
        EXPECT_EQ(values[0].use_count(), 1);
        EXPECT_EQ(cache.BucketCount(), 7u);
        // The reserve's nodes are reused first.
        cache.Insert(4, values[4], 1);
        cache.Insert(5, values[5], 1);
        EXPECT_EQ(counting.Allocations(), 2u);
    }
    EXPECT_EQ(*cache.Find(5), 5);
}

TEST(CostCache, InsertAfterClearAndReleaseWorks) {
    Cache growing(0, 4, 1, Cache::Growth::Rehash);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int key = 0; key < 100; ++key) growing.Insert(key, Value(key), 1);
        EXPECT_GE(growing.BucketCount(), 100u);
        for (int key = 0; key < 100; ++key) ASSERT_EQ(*growing.Find(key), key);
        // Releasing takes the grown table back to its single bucket, so the next round checks that
        // an insert can build it up again.
        growing.ClearAndRelease();
        EXPECT_EQ(growing.BucketCount(), 1u);
        EXPECT_EQ(growing.EntryCount(), 0u);
    }

    Cache fixed(64, 64, 61, Cache::Growth::Fixed);
    fixed.Insert(1, Value(1), 1);
    fixed.Clear();
    EXPECT_EQ(fixed.Remaining(), 64);
    EXPECT_EQ(fixed.Find(1), nullptr);
    fixed.Insert(2, Value(2), 1);
    EXPECT_EQ(fixed.BucketCount(), 61u);  // the configured table comes back
    EXPECT_EQ(*fixed.Find(2), 2);
}

// A composite key with a text, as the item-icon cache keys its icons.
struct IconKey {
    std::int32_t id = 0;
    std::int32_t count = 0;
    std::string label;
    // Tells apart keys that fall into the same bucket, by id, count and label.
    friend bool operator==(const IconKey&, const IconKey&) = default;
};

// Gives an index below bucketCount, which must not be zero. Equal keys give equal indexes, and the
// unsigned casts make the multiplication wrap for a large or negative id instead of overflowing.
struct IconBucket {
    std::uint32_t operator()(const IconKey& key, std::uint32_t bucketCount) const {
        const std::size_t hash = std::hash<std::string>{}(key.label) ^
                                 static_cast<std::uint32_t>(key.id) * 31u ^
                                 static_cast<std::uint32_t>(key.count);
        return static_cast<std::uint32_t>(hash % bucketCount);
    }
};

TEST(CostCache, TakesAKeyTypeWithItsOwnBucketFunction) {
    using IconCache = CostCache<int, IconKey, IconBucket>;
    IconCache cache(3, 3, 211, IconCache::Growth::Fixed);
    cache.Insert({1, 1, "a long label that does not fit inline"}, Value(1), 1);
    cache.Insert({1, 1, "b"}, Value(2), 1);
    cache.Insert({1, 2, "b"}, Value(3), 1);
    // These finds also refresh their entries, in this order, which leaves {1, 2, "b"} as the least
    // recent although it was inserted last.
    EXPECT_EQ(*cache.Find({1, 1, "a long label that does not fit inline"}), 1);
    EXPECT_EQ(*cache.Find({1, 1, "b"}), 2);
    EXPECT_EQ(cache.Find({1, 1, "c"}), nullptr);
    // Full: the least recent ({1, 2, "b"}) goes, and its text with it.
    cache.Insert({2, 1, "d"}, Value(4), 1);
    EXPECT_FALSE(cache.Contains({1, 2, "b"}));
    EXPECT_EQ(cache.KeyOf(cache.LeastRecent()).label, "a long label that does not fit inline");
    cache.ClearTable();
    EXPECT_EQ(cache.EntryCount(), 0u);
    EXPECT_EQ(cache.Remaining(), 3);
}

}  // namespace
}  // namespace mrth
