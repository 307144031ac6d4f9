#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "core/Event.h"
#include "core/Thread.h"
#include "heap/AllocatorStack.h"
#include "heap/BlockPool.h"
#include "heap/NewCustom.h"
#include "heap/PoolRegistry.h"
#include "heap/SmallBlockAllocator.h"
#include "heap/ThreadHeap.h"
#include "testsupport/CountingAllocator.h"

namespace mrth {
namespace {

// Thread heaps belong to a thread: each case gets a fresh one.
void RunOnFreshThread(std::function<void()> body) {
    Thread thread;
    ASSERT_TRUE(thread.Start("heap test", std::move(body)));
    ASSERT_TRUE(thread.Join());
}

const BlockPool* PoolHolding(const void* block) {
    for (std::uint32_t i = 0; i < ThreadPoolCount(); ++i) {
        const BlockPool* pool = ThreadPool(i);
        if (pool->InStorage(block) || pool->HoldsOverflow(block)) return pool;
    }
    return nullptr;
}

std::uint64_t BlockSizeOfPoolHolding(const void* block) {
    const BlockPool* pool = PoolHolding(block);
    return pool == nullptr ? 0 : pool->BlockSize();
}

TEST(ThreadHeap, SizeTableSendsRequestsToTheBestPool) {
    RunOnFreshThread([] {
        InitThreadHeap(8);
        EXPECT_EQ(AddThreadPool(48, 4, 16), 1u);
        EXPECT_EQ(AddThreadPool(64, 4, 64), 2u);
        struct Case {
            std::uint64_t size;
            std::uint64_t poolBlock;  // 0: the heap
        };
        const Case cases[] = {{40, 48},   {48, 48},   {50, 64}, {64, 64},
                              {200, 256}, {256, 256}, {300, 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "size " << c.size);
            void* block = SmallAlloc(c.size);
            EXPECT_EQ(BlockSizeOfPoolHolding(block), c.poolBlock);
            if (c.poolBlock != 0) {
                EXPECT_EQ(GetAllocationSize(block), c.poolBlock);
            } else {
                EXPECT_GE(GetAllocationSize(block), c.size);
            }
            std::memset(block, 0x11, c.size);
            PoolFree(block);
        }
        // A larger pool is found by FindBestPool, not through the table.
        EXPECT_EQ(AddThreadPool(512, 2, 64), 3u);
        EXPECT_EQ(FindBestPool(300, 16, false), 4u);
        EXPECT_EQ(FindBestPool(300, 128, false), 0u);
        EXPECT_EQ(FindBestPool(300, 16, true), 0u);
        void* large = SmallAlloc(300);
        EXPECT_EQ(GetAllocationSize(large), 512u);
        PoolFree(large);
    });
}

TEST(ThreadHeap, WorkerProfileTable) {
    RunOnFreshThread([] {
        SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
        EXPECT_EQ(ThreadPoolCount(), 9u);
        struct Case {
            std::uint64_t first, last, block;
        };
        const Case cases[] = {{1, 4, 4},    {5, 8, 8},      {9, 16, 16},
                              {17, 32, 32}, {33, 48, 48},   {49, 64, 64},
                              {65, 96, 96}, {97, 128, 128}, {129, 256, 256}};
        for (const Case& c : cases) {
            for (std::uint64_t size = c.first; size <= c.last; ++size) {
                SCOPED_TRACE(testing::Message() << "size " << size);
                EXPECT_EQ(ThreadPool(ThreadSizeTableEntry(size))->BlockSize(), c.block);
            }
        }
        EXPECT_EQ(ThreadSizeTableEntry(0), 0u);
        // The table ignores alignment: 4 bytes at alignment 16 get the 4-byte pool.
        void* tiny = PoolAllocate(4, 0, 16);
        EXPECT_EQ(BlockSizeOfPoolHolding(tiny), 4u);
        EXPECT_EQ(GetAllocationSize(tiny), 4u);
        PoolFree(tiny);
        // An alignment the table cannot promise goes to FindBestPool or the heap.
        void* aligned = PoolAllocate(20, 0, 32);
        EXPECT_EQ(GetAllocationSize(aligned), 32u);
        PoolFree(aligned);
        void* shared = PoolAllocate(20, PoolAllocateShared, 0);
        EXPECT_EQ(BlockSizeOfPoolHolding(shared), 0u);
        PoolFree(shared);
    });
}

TEST(ThreadHeap, ThreadWithoutHeapUsesTheHeap) {
    test::CountingAllocator counting;
    RunOnFreshThread([&counting] {
        ScopedAllocator scope(counting);
        void* block = SmallAlloc(24);
        void* aligned = PoolAllocate(24, 0, 64);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
        EXPECT_EQ(counting.Allocations(), 2u);
        EXPECT_EQ(ThreadPoolCount(), 0u);
        PoolFree(block);
        PoolFree(aligned);
        PoolFree(nullptr);
        EXPECT_EQ(counting.Frees(), 2u);
        EXPECT_EQ(GetAllocationSize(nullptr), 0u);
    });
}

TEST(ThreadHeap, HeapBlockFreedOnPooledThreadGoesToTheHeap) {
    test::CountingAllocator counting;
    RunOnFreshThread([&counting] {
        SetUpThreadHeap(ThreadHeapProfile::WorkerTask);
        ScopedAllocator scope(counting);
        void* block = AllocateAligned(40, 16);
        PoolFree(block);
        EXPECT_EQ(counting.Frees(), 1u);
    });
}

// Blocks made on the owner (storage of the 64-byte pool and overflow blocks
// of the full 4-byte pool) are freed on another thread.
TEST(ThreadHeap, BlocksFreedOnAnotherThreadGoBackToTheirOwner) {
    struct Report {
        std::uint64_t storageUsedBefore = 0, storageUsedAfter = 0;
        std::uint64_t overflowBefore = 0, overflowAfter = 0;
        void* reused = nullptr;
    } report;
    std::vector<void*> storage;
    std::vector<void*> overflow;
    Event allocated, freed;
    test::CountingAllocator counting;
    ScopedAllocator scope(counting);

    Thread owner;
    ASSERT_TRUE(owner.Start("pool owner", [&] {
        InitThreadHeap(4);
        AddThreadPool(4, 2, 4);
        AddThreadPool(64, 8, 64);
        for (int i = 0; i < 3; ++i) storage.push_back(SmallAlloc(60));
        for (int i = 0; i < 4; ++i) overflow.push_back(SmallAlloc(3));  // 2 of them overflow
        allocated.Set();
        freed.Wait();
        report.storageUsedBefore = ThreadPool(2)->UsedCount();
        report.overflowBefore = ThreadPool(1)->OverflowHeld();
        ShutdownThreadHeap();  // takes the returned blocks back
        report.storageUsedAfter = ThreadPool(2)->UsedCount();
        report.overflowAfter = ThreadPool(1)->OverflowHeld();
        report.reused = SmallAlloc(60);
        PoolFree(report.reused);
    }));
    allocated.Wait();
    const std::uint64_t freesBefore = counting.Frees();
    for (void* block : storage) {
        EXPECT_EQ(GetAllocationSize(block), 64u);
        PoolFree(block);
    }
    for (void* block : overflow) {
        EXPECT_EQ(GetAllocationSize(block), 4u);
        PoolFree(block);
    }
    // Nothing went to the heap release on this thread.
    EXPECT_EQ(counting.Frees(), freesBefore);
    freed.Set();
    ASSERT_TRUE(owner.Join());

    EXPECT_EQ(report.storageUsedBefore, 3u);
    EXPECT_EQ(report.overflowBefore, 2u);
    EXPECT_EQ(report.storageUsedAfter, 0u);
    EXPECT_EQ(report.overflowAfter, 0u);
    EXPECT_NE(std::find(storage.begin(), storage.end(), report.reused), storage.end());
}

// Pooled containers cross threads (a packet built on a worker, read on the
// logic thread): many blocks freed concurrently from several threads.
TEST(ThreadHeap, ConcurrentForeignFreesAllComeBack) {
    constexpr int Freers = 4;
    constexpr int BlocksPerFreer = 2000;
    std::vector<std::vector<void*>> handed(Freers);
    Event allocated, freed;
    std::uint64_t usedAfter = 1;
    std::uint64_t overflowAfter = 1;

    Thread owner;
    ASSERT_TRUE(owner.Start("pool owner", [&] {
        SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
        for (int f = 0; f < Freers; ++f) {
            for (int i = 0; i < BlocksPerFreer; ++i) {
                auto* block = static_cast<unsigned char*>(SmallAlloc(1 + (i * 7) % 128));
                block[0] = static_cast<unsigned char>(i);
                handed[f].push_back(block);
            }
        }
        allocated.Set();
        // Keep allocating and freeing while the others return blocks.
        for (int i = 0; i < 20000 && !freed.IsSet(); ++i) PoolFree(SmallAlloc(16));
        freed.Wait();
        ShutdownThreadHeap();
        usedAfter = 0;
        overflowAfter = 0;
        for (std::uint32_t i = 0; i < ThreadPoolCount(); ++i) {
            usedAfter += ThreadPool(i)->UsedCount();
            overflowAfter += ThreadPool(i)->OverflowHeld();
        }
    }));
    allocated.Wait();
    std::vector<Thread> freers(Freers);
    for (int f = 0; f < Freers; ++f) {
        ASSERT_TRUE(freers[f].Start("freer", [&handed, f] {
            for (void* block : handed[f]) PoolFree(block);
        }));
    }
    for (Thread& thread : freers) ASSERT_TRUE(thread.Join());
    freed.Set();
    ASSERT_TRUE(owner.Join());
    EXPECT_EQ(usedAfter, 0u);
    EXPECT_EQ(overflowAfter, 0u);
}

// Blocks of a thread that has ended (storage blocks of two pools and
// overflow blocks of the full 4-byte pool), freed later by other threads at
// once: each returns to the ended thread's orphan pools, which go (storage
// and all) with their last block.
TEST(ThreadHeap, BlocksOutliveTheirThread) {
    constexpr int Freers = 4;
    std::vector<std::vector<void*>> held(Freers);
    PoolRegistry& registry = PoolRegistry::Instance();
    const std::size_t orphansBefore = registry.OrphanCount();
    RunOnFreshThread([&held] {
        InitThreadHeap(4);
        AddThreadPool(4, 2, 4);
        AddThreadPool(64, 8, 64);
        for (int i = 0; i < 40; ++i) {
            const std::uint64_t size = i % 3 == 0 ? 3 : i % 3 == 1 ? 60 : 200;
            auto* block = static_cast<unsigned char*>(SmallAlloc(size));
            std::memset(block, i, size);
            held[static_cast<std::size_t>(i % Freers)].push_back(block);
        }
        PoolFree(SmallAlloc(60));  // a block that came back before the end
    });
    EXPECT_EQ(registry.OrphanCount(), orphansBefore + 3);
    EXPECT_EQ(GetAllocationSize(held[0][0]), 4u);
    EXPECT_EQ(GetAllocationSize(held[1][0]), 64u);
    EXPECT_EQ(GetAllocationSize(held[2][0]), 256u);
    EXPECT_EQ(static_cast<unsigned char*>(held[3][0])[0], 3);  // still usable

    test::CountingAllocator counting;
    ScopedAllocator scope(counting);
    std::vector<Thread> freers(Freers);
    for (int f = 0; f < Freers; ++f) {
        ASSERT_TRUE(freers[f].Start("freer", [&held, f] {
            for (void* block : held[static_cast<std::size_t>(f)]) PoolFree(block);
        }));
    }
    for (Thread& thread : freers) ASSERT_TRUE(thread.Join());
    EXPECT_EQ(registry.OrphanCount(), orphansBefore);
    // Three storage areas and the overflow blocks went back to the heap.
    EXPECT_GE(counting.Frees(), 3u);
}

TEST(ThreadHeap, SmallBlockAllocatorServesContainers) {
    RunOnFreshThread([] {
        SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
        std::vector<std::uint64_t, SmallBlockAllocator<std::uint64_t>> values;
        for (std::uint64_t i = 0; i < 20; ++i) values.push_back(i);
        EXPECT_EQ(values[19], 19u);
        EXPECT_NE(PoolHolding(values.data()), nullptr);
    });
}

}  // namespace
}  // namespace mrth
