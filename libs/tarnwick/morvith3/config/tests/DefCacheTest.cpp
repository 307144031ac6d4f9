/*
 * Exercises DefCache, a keyed cache of shared objects that evicts the least recently used entry
 * once its capacity is spent. The tests fill a cache with ids that hold their own value, then
 * check which keys survive, what budget remains and who still owns an object. Where allocation
 * matters, the objects are made beforehand and only the inserts run under a counting allocator.
 * Most caches here have 64 entries over 61 buckets, so a full one must have keys sharing a bucket.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "heap/AllocatorStack.h"
#include "tarnwick/morvith3/config/DefCache.h"
#include "testsupport/CountingAllocator.h"

namespace mrth::tarnwick {
namespace {

// The value lets a test tell which object a key returned, not merely that one was found.
struct Definition {
    explicit Definition(std::int32_t v) : value(v) {}
    std::int32_t value;
};

using Cache = DefCache<const Definition>;

std::shared_ptr<const Definition> Make(std::int32_t value) {
    return std::make_shared<const Definition>(value);
}

// Ids 0 .. count - 1, each holding its own id.
void Fill(Cache& cache, std::int32_t count) {
    for (std::int32_t id = 0; id < count; ++id) cache.insert(Make(id), definitionKey(id));
}

// A find counts as a use. After keys 0 to 63 fill the cache and key 0 is found, inserting 64
// evicts 1 and inserting 65 evicts 2.
TEST(DefCache, TheLeastRecentGoesFirstUnlessAFindSavesIt) {
    Cache cache(64, 61);
    Fill(cache, 64);
    EXPECT_EQ(cache.remaining(), 0);
    // Key 0 was the least recent; finding it leaves key 1 to go.
    ASSERT_NE(cache.find(definitionKey(0)), nullptr);
    cache.insert(Make(64), definitionKey(64));
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_EQ(cache.remaining(), 0);
    EXPECT_NE(cache.find(definitionKey(0)), nullptr);
    EXPECT_EQ(cache.find(definitionKey(1)), nullptr);
    EXPECT_EQ(cache.find(definitionKey(64))->value, 64);
    // Without the find, the oldest (now 2) goes.
    cache.insert(Make(65), definitionKey(65));
    EXPECT_EQ(cache.find(definitionKey(2)), nullptr);
}

// Ten keys leave a budget of 54. Replacing the object under key 5 must neither charge a second
// entry, which would leave 53, nor keep a reference to the old object.
TEST(DefCache, ReinsertingAKeyReplacesItsObjectAndKeepsTheBudget) {
    Cache cache(64, 61);
    Fill(cache, 10);
    const std::int32_t remaining = cache.remaining();
    // A copy of the pointer, so the old object survives its replacement and its use count can be
    // read.
    const auto old = cache.find(definitionKey(5));
    const auto& stored = cache.insert(Make(500), definitionKey(5));
    EXPECT_EQ(stored->value, 500);
    EXPECT_EQ(cache.remaining(), remaining);
    EXPECT_EQ(cache.size(), 10u);
    EXPECT_EQ(cache.find(definitionKey(5))->value, 500);
    EXPECT_EQ(old.use_count(), 1);  // the cache let go of it
}

TEST(DefCache, ClearEmptiesEveryKeyAndTheNextInsertsReuseThePool) {
    Cache cache(64, 61);
    Fill(cache, 64);
    cache.clear();
    EXPECT_EQ(cache.remaining(), 64);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bucketCount(), 61u);
    for (std::int32_t id = 0; id < 64; ++id) EXPECT_EQ(cache.find(definitionKey(id)), nullptr);

    // Made before counting starts, because each Make allocates and would hide whether the cache
    // itself did.
    std::vector<std::shared_ptr<const Definition>> objects;
    for (std::int32_t id = 0; id < 64; ++id) objects.push_back(Make(id));
    test::CountingAllocator counting;
    {
        ScopedAllocator scope(counting);
        for (std::int32_t id = 0; id < 64; ++id) cache.insert(objects[id], definitionKey(id));
    }
    EXPECT_EQ(counting.Allocations(), 0u);
    EXPECT_EQ(cache.find(definitionKey(63))->value, 63);
}

TEST(DefCache, NegativeIdsAreKeysOfTheirOwn) {
    Cache cache(64, 61);
    // The id is sign-extended to 64 bits, so -1 becomes all ones, while 0xFFFFFFFF has its upper
    // half clear and stays a different key.
    EXPECT_EQ(definitionKey(-1), ~std::uint64_t{0});
    const std::int32_t ids[] = {-1, -2, 1, 2, INT32_MIN, INT32_MAX, 0};
    for (const std::int32_t id : ids) cache.insert(Make(id), definitionKey(id));
    for (const std::int32_t id : ids) {
        SCOPED_TRACE(id);
        const auto found = cache.find(definitionKey(id));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->value, id);
    }
    // The id read as an unsigned 32-bit number is another key.
    EXPECT_EQ(cache.find(0xFFFFFFFFu), nullptr);
}

// Capacity 0 means no limit. A thousand keys over 7 buckets also make lookups walk long chains.
TEST(DefCache, CapacityZeroNeverEvicts) {
    Cache cache(0, 7);
    Fill(cache, 1000);
    EXPECT_EQ(cache.size(), 1000u);
    EXPECT_EQ(cache.find(definitionKey(0))->value, 0);
    EXPECT_EQ(cache.find(definitionKey(999))->value, 999);
}

TEST(DefCache, AtCapacityAnInsertAllocatesNothingAndAnEvictedObjectStaysValid) {
    Cache cache(64, 61);
    Fill(cache, 64);
    // This find makes key 0 the most recent, but the 200 inserts that follow are more than the 64
    // entries and still push it out. The held pointer then is the sole owner.
    const std::shared_ptr<const Definition> held = cache.find(definitionKey(0));
    std::vector<std::shared_ptr<const Definition>> objects;
    for (std::int32_t id = 64; id < 264; ++id) objects.push_back(Make(id));

    test::CountingAllocator counting;
    {
        ScopedAllocator scope(counting);
        // Keys 64 to 263 each evict one entry, so an insert has to reuse the evicted entry's
        // memory to allocate nothing.
        for (std::int32_t i = 0; i < 200; ++i) cache.insert(objects[i], definitionKey(64 + i));
    }
    EXPECT_EQ(counting.Allocations(), 0u);
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_EQ(cache.find(definitionKey(0)), nullptr);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(held->value, 0);
}

}  // namespace
}  // namespace mrth::tarnwick
