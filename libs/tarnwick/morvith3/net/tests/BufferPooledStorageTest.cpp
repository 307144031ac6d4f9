// Pooled storage: a buffer's blocks come from the block pools of the thread
// that takes them and go back to their owner from any thread, also after
// the owner has ended; heap storage crosses threads the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/Thread.h"
#include "heap/BlockPool.h"
#include "heap/ThreadHeap.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

void RunOnPooledThread(const std::string& name, std::function<void()> body) {
    Thread thread;
    ASSERT_TRUE(thread.Start(name, [&body] {
        SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
        body();
    }));
    ASSERT_TRUE(thread.Join());
}

std::uint64_t PooledBlocksInUse() {
    std::uint64_t used = 0;
    for (std::uint32_t i = 0; i < ThreadPoolCount(); ++i) used += ThreadPool(i)->UsedCount();
    return used;
}

bool HoldsCounting(const Buffer& buffer, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
        if (buffer.data()[i] != static_cast<std::uint8_t>(i)) return false;
    }
    return true;
}

TEST(BufferPooledStorage, ResizedAndReleasedAcrossThreads) {
    const BufferAllocator* allocators[] = {&PooledBufferAllocator(), &HeapBufferAllocator()};
    for (const BufferAllocator* allocator : allocators) {
        const bool pooled = allocator == &PooledBufferAllocator();
        SCOPED_TRACE(pooled ? "pooled" : "heap");
        const std::uint64_t orphansBefore = OrphanPoolCount();
        Buffer made;
        RunOnPooledThread("maker", [&] {
            Buffer buffer(200, *allocator);
            for (int i = 0; i < 200; ++i) buffer.writeByte(i);
            EXPECT_EQ(PooledBlocksInUse(), pooled ? 1u : 0u);
            if (pooled) {
                EXPECT_EQ(GetAllocationSize(buffer.data()), 256u);
            }
            buffer.resize(100, Buffer::NewBlock | Buffer::KeepContents);
            EXPECT_EQ(PooledBlocksInUse(), pooled ? 1u : 0u);  // the old block went back
            if (pooled) {
                EXPECT_EQ(GetAllocationSize(buffer.data()), 128u);
            }
            made = std::move(buffer);
        });
        // The maker has ended; its pools live on while its block is out.
        EXPECT_EQ(OrphanPoolCount(), orphansBefore + (pooled ? 1 : 0));
        EXPECT_TRUE(HoldsCounting(made, 100));

        Buffer kept;
        RunOnPooledThread("resizer", [&] {
            made.resize(40, Buffer::NewBlock | Buffer::KeepContents);
            EXPECT_EQ(PooledBlocksInUse(), pooled ? 1u : 0u);
            if (pooled) {
                EXPECT_EQ(GetAllocationSize(made.data()), 48u);
            }
            kept = std::move(made);
        });
        // The maker's pools went with their last block; the resizer's wait.
        EXPECT_EQ(OrphanPoolCount(), orphansBefore + (pooled ? 1 : 0));
        EXPECT_EQ(kept.capacity(), 40u);
        EXPECT_TRUE(HoldsCounting(kept, 40));
        kept.clear();
        EXPECT_EQ(OrphanPoolCount(), orphansBefore);
    }
}

// A thread without pools takes pooled storage from the heap.
TEST(BufferPooledStorage, WithoutPoolsTheHeapServes) {
    Thread thread;
    ASSERT_TRUE(thread.Start("plain", [] {
        Buffer buffer(100, PooledBufferAllocator());
        EXPECT_EQ(ThreadPoolCount(), 0u);
        buffer.resize(300, Buffer::NewBlock | Buffer::KeepContents);
        EXPECT_EQ(buffer.capacity(), 300u);
    }));
    ASSERT_TRUE(thread.Join());
}

}  // namespace
}  // namespace mrth::tarnwick
