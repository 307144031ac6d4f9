/*
 * Gives a thread its own set of block pools behind a thread-local pointer and routes allocations
 * and frees between pools and heap. A request of up to 256 bytes indexes sizePools by its size; a
 * null entry or a larger request goes to a best-fit scan, then to the heap. A free finds the pool
 * by address and compares owner numbers to choose between the owner's free and a foreign return.
 * The allocation path reads only derived pointers, so a change to the pools or the size table must
 * end in RefreshSizePools. At thread end the reaper gives up the pools and deletes those with no
 * blocks out.
 */
#include "heap/ThreadHeap.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "core/Report.h"
#include "heap/AllocatorStack.h"
#include "heap/BlockPool.h"
#include "heap/NewCustom.h"
#include "heap/SlabMap.h"
#include "systemheap/CRTHeapAllocatorProxy.h"

namespace mrth {
namespace {

constexpr std::uint64_t HeapAlignment = 16;
// One entry for each size from 0 to 256 inclusive, so a request of exactly 256 bytes indexes the
// last one.
constexpr std::size_t SizeTableEntries = SizeTableMaxBytes + 1;

// One thread's pools. Only the owning thread touches it; other threads
// reach a pool only through the slab map, to hand a block back.
struct ThreadHeap {
    std::uint64_t id = 0;
    std::uint64_t poolCount = 0;
    // The pool index of each request size, as the pools were added.
    std::array<std::uint8_t, SizeTableEntries> sizeTable{};
    // The same as pools, null where the named pool is too small (no
    // 256-byte pool 0): one read finds the pool of a small request.
    std::array<BlockPool*, SizeTableEntries> sizePools{};
    // Filled from the front without gaps: the first poolCount entries are set, the rest null.
    std::array<BlockPool*, MaxThreadPools> pools{};
};

constinit thread_local ThreadHeap* t_heap = nullptr;
// The heap's number (0: none): a heap's address may come back for another
// thread's heap, its number never does.
constinit thread_local std::uint64_t t_heapId = 0;
// Holds the last number given out. The first heap gets 1, which leaves 0 to mean no heap.
std::atomic<std::uint64_t> s_lastHeapId{0};
std::atomic<bool> s_threadPoolsEnabled{true};

void RetireThreadHeap();

// Its destructor runs when the thread ends and takes the thread's heap down.
struct ThreadHeapReaper {
    ThreadHeapReaper() = default;
    ~ThreadHeapReaper() { RetireThreadHeap(); }
    ThreadHeapReaper(const ThreadHeapReaper&) = delete;
    ThreadHeapReaper& operator=(const ThreadHeapReaper&) = delete;
};
thread_local ThreadHeapReaper t_reaper;

// Only the set-up functions come here, so a thread that merely allocates or frees never gains a
// heap.
ThreadHeap& CurrentHeap() {
    if (t_heap == nullptr) {
        // Touching the reaper registers its destructor for this thread.
        static_cast<void>(&t_reaper);
        t_heap = new ThreadHeap;
        t_heap->id = s_lastHeapId.fetch_add(1, std::memory_order_relaxed) + 1;
        t_heapId = t_heap->id;
    }
    return *t_heap;
}

// Rebuilds each entry from the size table. If pool 0 has 48-byte blocks, entries 49 to 256 may
// still name it but become null here, which sends those sizes to the scan instead of a block too
// small for them.
void RefreshSizePools(ThreadHeap& heap) {
    for (std::size_t size = 0; size < SizeTableEntries; ++size) {
        BlockPool* const pool = heap.pools[heap.sizeTable[size]];
        heap.sizePools[size] = pool != nullptr && pool->BlockSize() >= size ? pool : nullptr;
    }
}

void RetireThreadHeap() {
    ThreadHeap* heap = t_heap;
    if (heap == nullptr) return;
    for (std::uint64_t i = 0; i < heap->poolCount; ++i) {
        BlockPool* const pool = heap->pools[i];
        // An orphan lives on until its last block's free deletes it.
        if (!pool->EndOwner()) delete pool;
    }
    t_heap = nullptr;
    // With number 0 no pool matches as its own, so a free made later in the thread's teardown
    // takes the foreign path.
    t_heapId = 0;
    delete heap;
}

// What the size table does not serve: the best of the thread's pools, else
// the heap. Out of line, so the table's path needs no stack frame.
[[gnu::noinline]] void* AllocateBeyondTable(const ThreadHeap* heap, std::uint64_t size,
                                            std::uint64_t alignment) {
    if (heap != nullptr && heap->poolCount != 0) {
        // The scan reads t_heap itself, so heap must be the calling thread's. Its result is index
        // + 1, hence the subtraction below.
        if (const std::uint32_t best = FindBestPool(size, alignment, false)) {
            return heap->pools[best - 1]->Allocate();
        }
    }
    return AllocateAligned(size, std::max(alignment, HeapAlignment));
}

}  // namespace

// Must come before any AddThreadPool: once a pool exists this returns early, and the thread gets
// no 256-byte pool 0.
void InitThreadHeap(std::uint64_t blockCount) {
    ThreadHeap& heap = CurrentHeap();
    if (heap.poolCount != 0) return;
    heap.pools[0] = new BlockPool(heap.id, SizeTableMaxBytes, blockCount, 16);
    heap.poolCount = 1;
    // The zeroed size table already names pool 0 for every size; only the pointers are out of
    // date.
    RefreshSizePools(heap);
}

std::uint32_t AddThreadPool(std::uint64_t blockSize, std::uint64_t blockCount,
                            std::uint64_t alignment) {
    ThreadHeap& heap = CurrentHeap();
    if (heap.poolCount >= MaxThreadPools) {
        FatalError("libs/heap/ThreadHeap", __LINE__, "No free pool slot for %llu-byte blocks",
                   static_cast<unsigned long long>(blockSize));
    }
    const auto index = static_cast<std::uint32_t>(heap.poolCount);
    heap.pools[index] = new BlockPool(heap.id, blockSize, blockCount, alignment);
    ++heap.poolCount;
    if (blockSize < SizeTableMaxBytes) {
        // Take over the entries whose pool is not smaller than the new one,
        // from the new size down; entry 0 stays.
        for (std::uint64_t size = blockSize; size >= 1; --size) {
            const BlockPool* const named = heap.pools[heap.sizeTable[size]];
            // Block sizes never fall as the entries rise, so the walk can stop at the first
            // smaller pool. With pools of 256 and 48 bytes, adding 64 claims entries 64 down to 49
            // and stops at 48.
            if (named->BlockSize() < blockSize) break;
            // The cast loses nothing: with 256 slots the highest index is 255.
            heap.sizeTable[size] = static_cast<std::uint8_t>(index);
        }
    }
    RefreshSizePools(heap);
    return index;
}

std::uint32_t FindBestPool(std::uint64_t size, std::uint64_t alignment, bool shared) {
    const ThreadHeap* const heap = t_heap;
    if (shared || heap == nullptr) return 0;
    std::uint32_t best = 0;
    std::uint64_t bestSize = 0;
    for (std::uint64_t i = 0; i < heap->poolCount; ++i) {
        const BlockPool& pool = *heap->pools[i];
        // An alignment of 0 would pass the remainder test below for every request.
        if (pool.BlockSize() == 0 || pool.SlotAlignment() == 0) continue;
        if (alignment != 0 && pool.SlotAlignment() % alignment != 0) continue;
        if (pool.BlockSize() < size) continue;
        // The strict comparison keeps the earliest of equal pools. In the worker profile, 20 bytes
        // at alignment 32 picks the 32-byte pool at index 4 and returns 5.
        if (best == 0 || pool.BlockSize() < bestSize) {
            best = static_cast<std::uint32_t>(i + 1);
            bestSize = pool.BlockSize();
        }
    }
    return best;
}

// Size 0 uses entry 0, which stays with pool 0, so after InitThreadHeap it takes a 256-byte block.
void* SmallAlloc(std::uint64_t size) {
    ThreadHeap* const heap = t_heap;
    if (heap != nullptr && size <= SizeTableMaxBytes) {
        if (BlockPool* const pool = heap->sizePools[size]) return pool->Allocate();
    }
    return AllocateBeyondTable(heap, size, HeapAlignment);
}

void* PoolAllocate(std::uint64_t size, std::uint32_t flags, std::uint64_t alignment) {
    if ((flags & PoolAllocateShared) != 0) {
        return AllocateAligned(size, std::max(alignment, HeapAlignment));
    }
    ThreadHeap* const heap = t_heap;
    // Alignment 0 passes this test too; 4 or 8 goes to the scan, which checks each pool's own
    // alignment.
    if (heap != nullptr && size <= SizeTableMaxBytes && alignment % HeapAlignment == 0) {
        if (BlockPool* const pool = heap->sizePools[size]) return pool->Allocate();
    }
    return AllocateBeyondTable(heap, size, alignment);
}

void PoolFree(void* block) {
    if (block == nullptr) return;
    const SlabInfo* const slab = SlabMap::Find(block);
    if (slab == nullptr) {
        AllocatorStack::Free(block);
        return;
    }
    BlockPool* const pool = slab->pool;
    // A thread without a heap has number 0 and so returns every pool block as a foreign one.
    if (pool->Owner() == t_heapId) {
        pool->Free(block);
    } else if (pool->ReturnForeign(block)) {
        // True means this free brought an orphan its last block, so the deletion falls to this
        // thread.
        delete pool;
    }
}

// Gives the pool's block size, not the size asked for: 40 bytes served by a 48-byte pool report
// 48.
std::uint64_t GetAllocationSize(const void* block) {
    if (block == nullptr) return 0;
    if (const SlabInfo* const slab = SlabMap::Find(block)) return slab->pool->BlockSize();
    return CRTHeapAllocatorProxy::UsableSize(block);
}

void ShutdownThreadHeap() {
    ThreadHeap* const heap = t_heap;
    if (heap == nullptr) return;
    for (std::uint64_t i = 0; i < heap->poolCount; ++i) heap->pools[i]->TakeReturns();
}

void SetThreadPoolsEnabled(bool enabled) {
    s_threadPoolsEnabled.store(enabled, std::memory_order_relaxed);
}

// Call it once per thread: InitThreadHeap ignores a second call, but the profile's other pools
// would be added again.
void SetUpThreadHeap(ThreadHeapProfile profile) {
    if (!s_threadPoolsEnabled.load(std::memory_order_relaxed)) return;
    struct Pool {
        std::uint64_t blockSize;
        std::uint64_t blockCount;
        std::uint64_t alignment;
    };
    static constexpr Pool WorkerPools[] = {{4, 16, 4},  {8, 32, 8},  {16, 32, 16}, {32, 32, 32},
                                           {48, 8, 16}, {64, 8, 64}, {96, 24, 32}, {128, 64, 64}};
    static constexpr Pool RenderPools[] = {
        {4, 4, 4},   {8, 4, 8},    {16, 4, 16},  {32, 4, 32},   {48, 4, 16},   {64, 4, 64},
        {96, 4, 32}, {128, 4, 64}, {512, 4, 64}, {1024, 4, 64}, {2048, 4, 64}, {4096, 12, 64}};
    // At alignment 16 a 300-byte request gets the 352-byte pool; at 32 that pool is passed over
    // for the 512-byte one. Above 131072 bytes the heap serves.
    static constexpr Pool WriterPools[] = {
        {4, 256, 4},    {8, 1024, 8},   {16, 768, 16},  {32, 512, 32},    {48, 256, 16},
        {64, 128, 64},  {96, 128, 32},  {128, 512, 64}, {352, 128, 16},   {512, 16, 64},
        {1024, 64, 64}, {2048, 32, 64}, {4096, 32, 64}, {4608, 2048, 64}, {8192, 8, 64},
        {16384, 8, 64}, {32768, 2, 64}, {65536, 2, 64}, {131072, 4, 64}};

    auto addAll = [](const auto& pools) {
        for (const Pool& pool : pools) {
            static_cast<void>(AddThreadPool(pool.blockSize, pool.blockCount, pool.alignment));
        }
    };
    switch (profile) {
        case ThreadHeapProfile::WorkerPool:
            InitThreadHeap(512);
            addAll(WorkerPools);
            break;
        case ThreadHeapProfile::RenderThread:
            InitThreadHeap(16);
            addAll(RenderPools);
            break;
        case ThreadHeapProfile::DiskCacheWriter:
            InitThreadHeap(128);
            addAll(WriterPools);
            break;
        case ThreadHeapProfile::WorkerTask:
            // With pool 0 alone, even a 3-byte request takes a 256-byte block.
            InitThreadHeap(16);
            break;
    }
}

std::uint64_t ThreadPoolCount() {
    return t_heap == nullptr ? 0 : t_heap->poolCount;
}

const BlockPool* ThreadPool(std::uint32_t index) {
    if (t_heap == nullptr || index >= t_heap->poolCount) return nullptr;
    return t_heap->pools[index];
}

std::uint64_t OrphanPoolCount() {
    return BlockPool::OrphanCount();
}

// A result of 0 is also pool 0's index, so it does not tell whether the thread has a heap.
std::uint32_t ThreadSizeTableEntry(std::uint64_t size) {
    if (t_heap == nullptr || size > SizeTableMaxBytes) return 0;
    return t_heap->sizeTable[size];
}

}  // namespace mrth
