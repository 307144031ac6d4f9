#include "heap/ThreadHeap.h"

#include <algorithm>
#include <array>

#include "core/Report.h"
#include "heap/AllocatorStack.h"
#include "heap/BlockPool.h"
#include "heap/BlockReturnList.h"
#include "heap/NewCustom.h"
#include "heap/PoolRegistry.h"
#include "systemheap/CRTHeapAllocatorProxy.h"

namespace mrth {
namespace {

constexpr std::uint64_t HeapAlignment = 16;
constexpr std::size_t SizeTableEntries = SizeTableMaxBytes + 1;

// One thread's pools. Only the owning thread touches it, except for the
// return list, which other threads push to.
struct ThreadHeap {
    struct Range {
        std::uintptr_t start;
        std::uintptr_t end;
    };
    std::uint64_t poolCount = 0;
    std::array<std::uint8_t, SizeTableEntries> sizeTable{};
    // The pools' storage ranges side by side, so finding a block's pool
    // reads a few cache lines instead of every pool.
    std::array<Range, MaxThreadPools> ranges{};
    std::array<BlockPool, MaxThreadPools> pools;
    BlockReturnList returns;
};

constinit thread_local ThreadHeap* t_heap = nullptr;

void RetireThreadHeap();

// Its destructor runs when the thread ends and takes the thread's heap down.
struct ThreadHeapReaper {
    ThreadHeapReaper() = default;
    ~ThreadHeapReaper() { RetireThreadHeap(); }
    ThreadHeapReaper(const ThreadHeapReaper&) = delete;
    ThreadHeapReaper& operator=(const ThreadHeapReaper&) = delete;
};
thread_local ThreadHeapReaper t_reaper;

ThreadHeap& CurrentHeap() {
    if (t_heap == nullptr) {
        // Touching the reaper registers its destructor for this thread.
        static_cast<void>(&t_reaper);
        t_heap = new ThreadHeap;
    }
    return *t_heap;
}

BlockPool* FindPoolOf(ThreadHeap& heap, const void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    for (std::uint64_t i = 0; i < heap.poolCount; ++i) {
        const ThreadHeap::Range& range = heap.ranges[i];
        if (address >= range.start && address < range.end) return &heap.pools[i];
    }
    for (std::uint64_t i = 0; i < heap.poolCount; ++i) {
        BlockPool& pool = heap.pools[i];
        if (pool.IsSetUp() && pool.HoldsOverflow(block)) return &pool;
    }
    return nullptr;
}

void FreeOwnBlock(BlockPool& pool, void* block, bool registryLocked) {
    if (!pool.InStorage(block)) {
        PoolRegistry& registry = PoolRegistry::Instance();
        if (registryLocked) {
            registry.RemoveOverflowLocked(block);
        } else {
            registry.RemoveOverflow(block);
        }
    }
    pool.Free(block);
}

void DrainReturns(ThreadHeap& heap, bool registryLocked) {
    heap.returns.Drain([&heap, registryLocked](void* block) {
        BlockPool* pool = FindPoolOf(heap, block);
        if (pool == nullptr) {
            FatalError("libs/heap/ThreadHeap", __LINE__,
                       "Block %p handed back to a thread whose pools do not hold it", block);
        }
        FreeOwnBlock(*pool, block, registryLocked);
    });
}

// The calling thread's heap with returned blocks taken back, or null.
ThreadHeap* ActiveHeap() {
    ThreadHeap* heap = t_heap;
    if (heap != nullptr && heap->returns.MayHoldBlocks()) DrainReturns(*heap, false);
    return heap;
}

void* AllocateFrom(ThreadHeap& heap, std::uint32_t poolIndex) {
    BlockPool& pool = heap.pools[poolIndex];
    const BlockHandle handle = pool.Allocate();
    if (handle.kind == BlockKind::Overflow) {
        PoolRegistry::Instance().AddOverflow(handle.block, &heap.returns, pool.BlockSize());
    }
    return handle.block;
}

void SetUpPool(ThreadHeap& heap, std::uint32_t index, std::uint64_t blockSize,
               std::uint64_t blockCount, std::uint64_t alignment, std::uint32_t flags) {
    BlockPool& pool = heap.pools[index];
    pool.Init(blockSize, blockCount, alignment, flags);
    heap.ranges[index] = {pool.RangeStart(), pool.RangeEnd()};
    PoolRegistry::Instance().AddRange(reinterpret_cast<const void*>(pool.RangeStart()),
                                      reinterpret_cast<const void*>(pool.RangeEnd()), &heap.returns,
                                      blockSize);
}

void RetireThreadHeap() {
    ThreadHeap* heap = t_heap;
    if (heap == nullptr) return;
    PoolRegistry::Instance().RetireUnderLock([heap](PoolRegistry& registry) {
        DrainReturns(*heap, true);
        for (std::uint64_t i = 0; i < heap->poolCount; ++i) {
            BlockPool& pool = heap->pools[i];
            if (!pool.IsSetUp()) continue;
            if (pool.UsedCount() == 0 && pool.OverflowHeld() == 0) {
                registry.RemoveRangeLocked(reinterpret_cast<const void*>(pool.RangeStart()));
                continue;
            }
            // Blocks still out elsewhere come back to the orphan.
            auto* orphan = new BlockPool;
            orphan->TakeOver(pool);
            registry.AdoptOrphanLocked(orphan);
        }
    });
    for (std::uint64_t i = 0; i < heap->poolCount; ++i) heap->pools[i].Destroy();
    t_heap = nullptr;
    delete heap;
}

std::uint32_t BestPool(const ThreadHeap& heap, std::uint64_t size, std::uint64_t alignment) {
    std::uint32_t best = 0;
    std::uint64_t bestSize = 0;
    for (std::uint64_t i = 0; i < heap.poolCount; ++i) {
        const BlockPool& pool = heap.pools[i];
        if (!pool.IsSetUp() || pool.SlotAlignment() == 0) continue;
        if (alignment != 0 && pool.SlotAlignment() % alignment != 0) continue;
        if (pool.BlockSize() < size) continue;
        if (best == 0 || pool.BlockSize() < bestSize) {
            best = static_cast<std::uint32_t>(i + 1);
            bestSize = pool.BlockSize();
        }
    }
    return best;
}

// The pool a request goes to, as index + 1, or 0 for the heap. The size
// table answers small requests; a table whose pool 0 is not the 256-byte pool
// (no InitThreadHeap) can name a pool too small, which is not taken.
std::uint32_t PoolFor(const ThreadHeap& heap, std::uint64_t size, std::uint64_t alignment) {
    if (heap.poolCount == 0) return 0;
    if (size <= SizeTableMaxBytes && alignment % HeapAlignment == 0) {
        const std::uint8_t index = heap.sizeTable[size];
        if (heap.pools[index].BlockSize() >= size) return static_cast<std::uint32_t>(index) + 1;
    }
    return BestPool(heap, size, alignment);
}

}  // namespace

void InitThreadHeap(std::uint64_t blockCount) {
    ThreadHeap& heap = CurrentHeap();
    if (heap.poolCount != 0) return;
    SetUpPool(heap, 0, SizeTableMaxBytes, blockCount, 16, BlockPool::FlagInitialised);
    heap.poolCount = 1;
}

std::uint32_t AddThreadPool(std::uint64_t blockSize, std::uint64_t blockCount,
                            std::uint64_t alignment) {
    ThreadHeap& heap = CurrentHeap();
    if (heap.poolCount >= MaxThreadPools) {
        FatalError("libs/heap/ThreadHeap", __LINE__, "No free pool slot for %llu-byte blocks",
                   static_cast<unsigned long long>(blockSize));
    }
    const auto index = static_cast<std::uint32_t>(heap.poolCount);
    SetUpPool(heap, index, blockSize, blockCount, alignment, 0);
    ++heap.poolCount;
    if (blockSize < SizeTableMaxBytes) {
        // Take over the entries whose pool is not smaller than the new one,
        // from the new size down; entry 0 stays.
        for (std::uint64_t size = blockSize; size >= 1; --size) {
            const BlockPool& named = heap.pools[heap.sizeTable[size]];
            if (named.BlockSize() < blockSize) break;
            heap.sizeTable[size] = static_cast<std::uint8_t>(index);
        }
    }
    return index;
}

std::uint32_t FindBestPool(std::uint64_t size, std::uint64_t alignment, bool shared) {
    if (shared || t_heap == nullptr) return 0;
    return BestPool(*t_heap, size, alignment);
}

void* SmallAlloc(std::uint64_t size) {
    ThreadHeap* heap = ActiveHeap();
    const std::uint32_t pool = heap == nullptr ? 0 : PoolFor(*heap, size, HeapAlignment);
    if (pool == 0) return AllocateAligned(size, HeapAlignment);
    return AllocateFrom(*heap, pool - 1);
}

void* PoolAllocate(std::uint64_t size, std::uint32_t flags, std::uint64_t alignment) {
    const std::uint64_t heapAlignment = std::max(alignment, HeapAlignment);
    if ((flags & PoolAllocateShared) != 0) return AllocateAligned(size, heapAlignment);
    ThreadHeap* heap = ActiveHeap();
    const std::uint32_t pool = heap == nullptr ? 0 : PoolFor(*heap, size, alignment);
    if (pool == 0) return AllocateAligned(size, heapAlignment);
    return AllocateFrom(*heap, pool - 1);
}

void PoolFree(void* block) {
    if (block == nullptr) return;
    if (ThreadHeap* heap = ActiveHeap()) {
        if (BlockPool* pool = FindPoolOf(*heap, block)) {
            FreeOwnBlock(*pool, block, false);
            return;
        }
    }
    if (PoolRegistry::Instance().ReturnToOwner(block)) return;
    AllocatorStack::Free(block);
}

std::uint64_t GetAllocationSize(const void* block) {
    if (block == nullptr) return 0;
    if (ThreadHeap* heap = ActiveHeap()) {
        if (const BlockPool* pool = FindPoolOf(*heap, block)) return pool->BlockSize();
    }
    if (const std::uint64_t size = PoolRegistry::Instance().BlockSizeOf(block)) return size;
    return CRTHeapAllocatorProxy::UsableSize(block);
}

void ShutdownThreadHeap() {
    static_cast<void>(ActiveHeap());
}

void SetUpThreadHeap(ThreadHeapProfile profile) {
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
            InitThreadHeap(16);
            break;
    }
}

std::uint64_t ThreadPoolCount() {
    return t_heap == nullptr ? 0 : t_heap->poolCount;
}

const BlockPool* ThreadPool(std::uint32_t index) {
    if (t_heap == nullptr || index >= t_heap->poolCount) return nullptr;
    return &t_heap->pools[index];
}

std::uint32_t ThreadSizeTableEntry(std::uint64_t size) {
    if (t_heap == nullptr || size > SizeTableMaxBytes) return 0;
    return t_heap->sizeTable[size];
}

}  // namespace mrth
