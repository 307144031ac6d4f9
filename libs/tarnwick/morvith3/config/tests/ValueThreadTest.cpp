// Its own binary: the first payload type asked for in the process gets the
// counter's first id, and the threaded checks run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/SharedObjectPool.h"
#include "tarnwick/morvith3/config/AnyValue.h"
#include "tarnwick/morvith3/config/DbTableIndexCache.h"
#include "tarnwick/morvith3/config/TypedValue.h"

namespace mrth::tarnwick {
namespace {

struct NewPayload {};

// Must stay the first test of this binary.
TEST(ValueTypeIds, TheFirstIdHandedOutIs1002) {
    EXPECT_EQ(TypedValue(1).value().typeId(), 1002);
    EXPECT_EQ(TypedValue(std::string_view("a")).value().typeId(), 1003);
    EXPECT_EQ(TypedValue(1).value().typeId(), 1002);
}

TEST(ValueTypeIds, ThreadsMeetingANewPayloadTypeShareOneId) {
    constexpr int Threads = 8;
    std::atomic<int> waiting{Threads};
    std::vector<std::int32_t> ids(Threads);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i) {
        threads.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() != 0) std::this_thread::yield();
            ids[static_cast<std::size_t>(i)] = AnyValue::typeIdOf<NewPayload>();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::int32_t id : ids) EXPECT_EQ(id, ids[0]);
    EXPECT_GT(ids[0], 1001);
    EXPECT_NE(AnyValue::NextTypeId(), ids[0]);
}

TEST(DbIndexPool, AnIndexReleasedOnAnotherThreadReturnsItsCell) {
    auto& pool = SharedObjectPool<TableIndexPool>::Instance();
    const std::uint32_t before = pool.Count();
    std::shared_ptr<DbIndex> index = makePooledDbIndex();
    ASSERT_TRUE(pool.Owns(index.get()));
    EXPECT_EQ(pool.Count(), before + 1);
    std::thread releaser([held = std::move(index)]() mutable { held.reset(); });
    // Meanwhile this thread takes and returns cells of the same pool.
    for (int i = 0; i < 100; ++i) (void)makePooledDbIndex();
    releaser.join();
    EXPECT_EQ(pool.Count(), before);
}

}  // namespace
}  // namespace mrth::tarnwick
