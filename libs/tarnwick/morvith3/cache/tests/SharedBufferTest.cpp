// Shared cache buffers: the object and its counts share one cell of the
// cache buffer pool, and the bytes come from the block pools of the thread
// that makes the buffer, going back to them from whichever thread lets go.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/SharedObjectPool.h"
#include "core/Thread.h"
#include "heap/ThreadHeap.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

TEST(SharedBuffer, TakesACellOfTheCacheBufferPool) {
    auto& cells = SharedObjectPool<CacheBufferPool>::Instance();
    const std::uint32_t before = cells.Count();
    {
        std::shared_ptr<Buffer> buffer = SharedBuffer::create(300);
        EXPECT_EQ(cells.Count(), before + 1);
        EXPECT_EQ(buffer->capacity(), 300u);
        EXPECT_EQ(buffer->position(), 0u);
    }
    EXPECT_EQ(cells.Count(), before);
}

// Groups made on a worker (a thread with pools) are kept by the logic
// thread long after, and released there or on another worker.
TEST(SharedBuffer, StorageFromTheMakersPoolsOutlivesTheMaker) {
    const std::uint64_t orphansBefore = OrphanPoolCount();
    std::vector<std::shared_ptr<Buffer>> groups;
    Thread worker;
    ASSERT_TRUE(worker.Start("group maker", [&groups] {
        SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
        for (std::uint64_t size : {20u, 90u, 200u, 4000u}) {
            std::shared_ptr<Buffer> group = SharedBuffer::create(size);
            for (std::uint64_t i = 0; i < size; ++i) group->writeByte(static_cast<int>(i));
            groups.push_back(std::move(group));
        }
        // Small groups sit in the pools; one larger than every pool in the heap.
        EXPECT_EQ(GetAllocationSize(groups[0]->data()), 32u);
        EXPECT_EQ(GetAllocationSize(groups[2]->data()), 256u);
    }));
    ASSERT_TRUE(worker.Join());
    EXPECT_GT(OrphanPoolCount(), orphansBefore);

    Thread releaser;
    ASSERT_TRUE(releaser.Start("group releaser", [&groups] {
        SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
        groups[1].reset();
        groups[2]->resize(100, Buffer::NewBlock | Buffer::KeepContents);
    }));
    ASSERT_TRUE(releaser.Join());
    EXPECT_EQ(groups[2]->data()[99], 99);
    EXPECT_EQ(groups[3]->data()[3999], static_cast<std::uint8_t>(3999));
    groups.clear();
    EXPECT_EQ(OrphanPoolCount(), orphansBefore);
}

}  // namespace
}  // namespace mrth::tarnwick
