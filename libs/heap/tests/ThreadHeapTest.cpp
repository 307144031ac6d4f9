#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Event.h"
#include "core/Thread.h"
#include "heap/AllocatorStack.h"
#include "heap/BlockPool.h"
#include "heap/NewCustom.h"
#include "heap/SlabMap.h"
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
        if (pool->Owns(block)) return pool;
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

// Blocks made on the owner (of the 64-byte pool, and of the 4-byte pool
// past its first count) are freed on another thread.
TEST(ThreadHeap, BlocksFreedOnAnotherThreadGoBackToTheirOwner) {
    struct Report {
        std::uint64_t usedBefore64 = 0, usedAfter64 = 0;
        std::uint64_t usedBefore4 = 0, usedAfter4 = 0;
        void* reused = nullptr;
    } report;
    std::vector<void*> blocks64;
    std::vector<void*> blocks4;
    Event allocated, freed;
    test::CountingAllocator counting;
    ScopedAllocator scope(counting);

    Thread owner;
    ASSERT_TRUE(owner.Start("pool owner", [&] {
        InitThreadHeap(4);
        AddThreadPool(4, 2, 4);
        AddThreadPool(64, 8, 64);
        for (int i = 0; i < 3; ++i) blocks64.push_back(SmallAlloc(60));
        for (int i = 0; i < 4; ++i) blocks4.push_back(SmallAlloc(3));
        allocated.Set();
        freed.Wait();
        report.usedBefore64 = ThreadPool(2)->UsedCount();
        report.usedBefore4 = ThreadPool(1)->UsedCount();
        ShutdownThreadHeap();  // takes the returned blocks back
        report.usedAfter64 = ThreadPool(2)->UsedCount();
        report.usedAfter4 = ThreadPool(1)->UsedCount();
        report.reused = SmallAlloc(60);
        PoolFree(report.reused);
    }));
    allocated.Wait();
    const std::uint64_t freesBefore = counting.Frees();
    for (void* block : blocks64) {
        EXPECT_EQ(GetAllocationSize(block), 64u);
        PoolFree(block);
    }
    for (void* block : blocks4) {
        EXPECT_EQ(GetAllocationSize(block), 4u);
        PoolFree(block);
    }
    // Nothing went to the heap release on this thread.
    EXPECT_EQ(counting.Frees(), freesBefore);
    freed.Set();
    ASSERT_TRUE(owner.Join());

    EXPECT_EQ(report.usedBefore64, 3u);
    EXPECT_EQ(report.usedBefore4, 4u);
    EXPECT_EQ(report.usedAfter64, 0u);
    EXPECT_EQ(report.usedAfter4, 0u);
    EXPECT_NE(std::find(blocks64.begin(), blocks64.end(), report.reused), blocks64.end());
}

// A pool takes its first slab at its first request and, when it runs dry,
// another slab, not a heap block per request; freed blocks are handed out
// again before any fresh one.
TEST(ThreadHeap, DryPoolGrowsBySlabsAndReusesFreedBlocks) {
    test::CountingAllocator counting;
    RunOnFreshThread([&counting] {
        InitThreadHeap(4);
        const BlockPool* pool = ThreadPool(0);
        EXPECT_EQ(pool->SlabCount(), 0u);
        std::vector<unsigned char*> blocks;
        blocks.reserve(2000);
        ScopedAllocator scope(counting);
        for (int i = 0; i < 2000; ++i) {
            auto* block = static_cast<unsigned char*>(SmallAlloc(200));
            std::memset(block, i & 0xFF, 200);
            blocks.push_back(block);
        }
        const std::uint64_t slabs = pool->SlabCount();
        EXPECT_GT(slabs, 1u);
        // One heap block per slab and its record (and the slab map's table
        // where a slab lies in a new range), nothing per request.
        EXPECT_LE(counting.Allocations(), 3 * slabs);
        EXPECT_EQ(pool->UsedCount(), 2000u);
        EXPECT_EQ(pool->HighWaterMark(), 2000u);
        std::vector<unsigned char*> sorted = blocks;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(blocks[i][199], i & 0xFF) << "block " << i;
            EXPECT_EQ(GetAllocationSize(blocks[i]), 256u);
        }
        PoolFree(blocks[7]);
        EXPECT_EQ(SmallAlloc(100), blocks[7]);
        for (unsigned char* block : blocks) PoolFree(block);
        EXPECT_EQ(pool->UsedCount(), 0u);
        EXPECT_EQ(pool->SlabCount(), slabs);
    });
}

// Pooled containers cross threads (a packet built on a worker, read on the
// logic thread): many blocks freed concurrently from several threads.
TEST(ThreadHeap, ConcurrentForeignFreesAllComeBack) {
    constexpr int Freers = 4;
    constexpr int BlocksPerFreer = 2000;
    std::vector<std::vector<void*>> handed(Freers);
    Event allocated, freed;
    std::uint64_t usedAfter = 1;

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
        for (std::uint32_t i = 0; i < ThreadPoolCount(); ++i) {
            usedAfter += ThreadPool(i)->UsedCount();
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
}

// Several pooled threads hand blocks to each other while they keep
// allocating: every block arrives with its contents intact and every pool
// ends with all its blocks home.
TEST(ThreadHeap, StressBlocksCrossBetweenPooledThreads) {
    constexpr int Threads = 4;
    constexpr int Rounds = 200;
    constexpr int BlocksPerRound = 64;
    struct Mailbox {
        std::mutex lock;
        std::vector<std::pair<unsigned char*, std::uint64_t>> blocks;
    };
    std::vector<Mailbox> mailboxes(Threads);
    std::atomic<int> finished{0};
    std::atomic<int> drained{0};
    std::atomic<int> badBlocks{0};
    std::vector<std::uint64_t> usedAtEnd(Threads, 1);
    auto fill = [](unsigned char* block, std::uint64_t size) {
        for (std::uint64_t i = 0; i < size; ++i) {
            block[i] = static_cast<unsigned char>(size * 31 + i);
        }
    };
    auto intact = [](const unsigned char* block, std::uint64_t size) {
        for (std::uint64_t i = 0; i < size; ++i) {
            if (block[i] != static_cast<unsigned char>(size * 31 + i)) return false;
        }
        return true;
    };
    auto drain = [&](int self) {
        std::vector<std::pair<unsigned char*, std::uint64_t>> arrived;
        {
            const std::lock_guard lock(mailboxes[self].lock);
            arrived.swap(mailboxes[self].blocks);
        }
        for (const auto& [block, size] : arrived) {
            if (!intact(block, size)) ++badBlocks;
            PoolFree(block);
        }
    };
    std::vector<Thread> threads(Threads);
    for (int t = 0; t < Threads; ++t) {
        ASSERT_TRUE(threads[t].Start("pool stress", [&, t] {
            SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
            for (int round = 0; round < Rounds; ++round) {
                std::vector<std::pair<unsigned char*, std::uint64_t>> outgoing;
                for (int i = 0; i < BlocksPerRound; ++i) {
                    const std::uint64_t size = 1 + (round * 13 + i * 29) % 300;
                    auto* block = static_cast<unsigned char*>(SmallAlloc(size));
                    fill(block, size);
                    if (i % 3 == 0) {
                        if (!intact(block, size)) ++badBlocks;
                        PoolFree(block);  // stays home
                    } else {
                        outgoing.emplace_back(block, size);
                    }
                }
                Mailbox& target = mailboxes[(t + 1 + round % (Threads - 1)) % Threads];
                {
                    const std::lock_guard lock(target.lock);
                    target.blocks.insert(target.blocks.end(), outgoing.begin(), outgoing.end());
                }
                drain(t);
            }
            ++finished;
            // Others may still send: keep taking until all are done.
            while (finished.load() < Threads) drain(t);
            drain(t);
            // A block may be freed only while its thread lives.
            ++drained;
            while (drained.load() < Threads) std::this_thread::yield();
            ShutdownThreadHeap();
            usedAtEnd[t] = 0;
            for (std::uint32_t i = 0; i < ThreadPoolCount(); ++i) {
                usedAtEnd[t] += ThreadPool(i)->UsedCount();
            }
        }));
    }
    for (Thread& thread : threads) ASSERT_TRUE(thread.Join());
    EXPECT_EQ(badBlocks.load(), 0);
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(usedAtEnd[t], 0u) << "thread " << t;
}

// Addresses of the blocks that still lie in a thread pool's slab.
std::size_t StillMapped(const std::vector<std::vector<void*>>& blocks) {
    std::size_t mapped = 0;
    for (const std::vector<void*>& list : blocks) {
        for (void* block : list) mapped += SlabMap::Find(block) != nullptr ? 1 : 0;
    }
    return mapped;
}

// Blocks of a thread that has ended (of three pools, the 256-byte pool's
// over two slabs), freed later by other threads at once: each returns to
// the ended thread's orphan pools, which go (slabs and all) with their last
// block.
TEST(ThreadHeap, BlocksOutliveTheirThread) {
    constexpr int Freers = 4;
    std::vector<std::vector<void*>> held(Freers);
    std::uint64_t slabs = 0;
    const std::uint64_t orphansBefore = OrphanPoolCount();
    RunOnFreshThread([&held, &slabs] {
        InitThreadHeap(4);
        AddThreadPool(4, 2, 4);
        AddThreadPool(64, 8, 64);
        for (int i = 0; i < 900; ++i) {
            const std::uint64_t size = i % 3 == 0 ? 3 : i % 3 == 1 ? 60 : 200;
            auto* block = static_cast<unsigned char*>(SmallAlloc(size));
            std::memset(block, i & 0xFF, size);
            held[static_cast<std::size_t>(i % Freers)].push_back(block);
        }
        PoolFree(SmallAlloc(60));  // a block that came back before the end
        EXPECT_GE(ThreadPool(0)->SlabCount(), 2u);
        for (std::uint32_t i = 0; i < ThreadPoolCount(); ++i) slabs += ThreadPool(i)->SlabCount();
    });
    EXPECT_EQ(OrphanPoolCount(), orphansBefore + 3);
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
    EXPECT_EQ(OrphanPoolCount(), orphansBefore);
    // Every slab went back to the heap and left the address map.
    EXPECT_GE(counting.Frees(), slabs);
    EXPECT_EQ(StillMapped(held), 0u);
}

// Blocks freed by other threads while their owner ends: whether a free
// lands on the return list before the owner closes it or in the orphan
// after, every block comes back and every pool goes.
TEST(ThreadHeap, BlocksFreedWhileTheirThreadEndsAllComeBack) {
    constexpr int Rounds = 100;
    constexpr int Freers = 2;
    constexpr int BlocksPerFreer = 512;
    const std::uint64_t orphansBefore = OrphanPoolCount();
    std::size_t mapped = 0;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<std::vector<void*>> handed(Freers);
        Event allocated;
        std::vector<Thread> freers(Freers);
        for (int f = 0; f < Freers; ++f) {
            ASSERT_TRUE(freers[f].Start("freer", [&handed, &allocated, f] {
                allocated.Wait();
                for (void* block : handed[static_cast<std::size_t>(f)]) PoolFree(block);
            }));
        }
        Thread owner;
        ASSERT_TRUE(owner.Start("ending owner", [&handed, &allocated, round] {
            SetUpThreadHeap(ThreadHeapProfile::WorkerPool);
            for (int f = 0; f < Freers; ++f) {
                for (int i = 0; i < BlocksPerFreer; ++i) {
                    handed[static_cast<std::size_t>(f)].push_back(
                        SmallAlloc(1 + (round * 17 + i * 37) % 256));
                }
            }
            allocated.Set();  // and the thread ends at once
        }));
        ASSERT_TRUE(owner.Join());
        for (Thread& thread : freers) ASSERT_TRUE(thread.Join());
        mapped += StillMapped(handed);
    }
    EXPECT_EQ(OrphanPoolCount(), orphansBefore);
    EXPECT_EQ(mapped, 0u);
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
