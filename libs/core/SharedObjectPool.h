#pragma once
// Cells for shared objects created and released at a high rate. Creating one
// puts its reference-count block and the object together in one cell, taken
// under a shard's lock instead of a heap call; when every cell is in use
// (or the object does not fit) the same block comes from the heap. The final
// release returns the cell to the pool or the block to the heap.
//
// Each pool is a process-wide singleton made on first use that lives to the
// end of the process: objects still referenced at exit (by statics, exit
// handlers, threads) stay valid, and their cells are never torn down under
// them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "core/ObjectPool.h"
#include "core/Report.h"
#include "core/SpinMutex.h"
#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"

namespace mrth {

// The shard a thread takes cells from first: threads spread over the
// shards in the order they first ask.
std::uint32_t NextHomeShard();
inline constinit thread_local std::uint32_t t_homeShard = UINT32_MAX;
inline std::uint32_t HomeShardOfThisThread() {
    if (t_homeShard == UINT32_MAX) t_homeShard = NextHomeShard();
    return t_homeShard;
}

// Tag: a type with static constexpr std::uint32_t Capacity and
// std::size_t CellBytes; each tag is its own pool.
//
// The cells are split into shards, each with its own lock, and each thread
// starts at its own shard: threads creating objects at once do not queue on
// one lock. A thread whose shard is full takes from the others, so the pool
// only falls back to the heap once every cell is in use.
template <class Tag>
class SharedObjectPool {
public:
    static constexpr std::uint32_t Capacity = Tag::Capacity;
    static constexpr std::size_t CellBytes = Tag::CellBytes;
    // Cells sit CellBytes apart from a 16-byte aligned start.
    static constexpr std::size_t CellAlignment =
        std::min<std::size_t>(CellBytes & (~CellBytes + 1), 16);
    static constexpr std::uint32_t ShardCount = Capacity % 8 == 0   ? 8
                                                : Capacity % 4 == 0 ? 4
                                                : Capacity % 2 == 0 ? 2
                                                                    : 1;

    static SharedObjectPool& Instance() {
        static SharedObjectPool* const s_pool = new SharedObjectPool;
        return *s_pool;
    }

    // A cell, or null when all are in use.
    [[nodiscard]] void* AllocateCell() {
        const std::uint32_t home = HomeShardOfThisThread() % ShardCount;
        // First a shard no other thread holds. A thread that finds its home
        // busy makes the shard it got its new home: threads that started
        // on one shard spread out, and each frees into its own.
        for (std::uint32_t i = 0; i < ShardCount; ++i) {
            const std::uint32_t index = (home + i) % ShardCount;
            Shard& shard = m_shards[index];
            if (!shard.mutex.try_lock()) continue;
            void* const cell = shard.cells.Allocate();
            shard.mutex.unlock();
            if (cell != nullptr) {
                if (i != 0) t_homeShard = index;
                return cell;
            }
        }
        // Every shard busy or full: wait for each in turn.
        for (std::uint32_t i = 0; i < ShardCount; ++i) {
            Shard& shard = m_shards[(home + i) % ShardCount];
            std::lock_guard lock(shard.mutex);
            if (void* cell = shard.cells.Allocate()) return cell;
        }
        return nullptr;
    }
    void FreeCell(void* cell) {
        if (!FreeIfOwned(cell)) {
            FatalError("libs/core/SharedObjectPool", __LINE__, "Cell %p is not of this pool", cell);
        }
    }
    // Frees a cell of this pool; false (nothing done) for any other block.
    [[nodiscard]] bool FreeIfOwned(void* block) {
        const std::uint32_t index = ShardIndexOf(block);
        if (index == ShardCount) return false;
        Shard& shard = m_shards[index];
        std::lock_guard lock(shard.mutex);
        shard.cells.Free(block);
        return true;
    }
    bool Owns(const void* address) const { return ShardIndexOf(address) != ShardCount; }
    std::uint32_t Count() const {
        std::uint32_t count = 0;
        for (const Shard& shard : m_shards) {
            std::lock_guard lock(shard.mutex);
            count += shard.cells.Count();
        }
        return count;
    }

private:
    SharedObjectPool() {
        for (std::uint32_t i = 0; i < ShardCount; ++i)
            m_starts[i] = m_shards[i].cells.StorageStart();
    }

    // A cache line each, so shards used by different threads do not share one.
    struct alignas(64) Shard {
        // Held for a handful of instructions only.
        mutable SpinMutex mutex;
        ObjectPool<CellBytes, Capacity / ShardCount> cells;
    };

    static constexpr std::uintptr_t ShardBytes = std::uintptr_t{Capacity / ShardCount} * CellBytes;

    // The shard whose cells hold address; ShardCount for none. Reads only
    // the starts, never a shard's own line, which its users keep writing.
    std::uint32_t ShardIndexOf(const void* address) const {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        for (std::uint32_t i = 0; i < ShardCount; ++i) {
            if (at - m_starts[i] < ShardBytes) return i;
        }
        return ShardCount;
    }

    Shard m_shards[ShardCount];
    // Fixed once made, on a line of their own.
    alignas(64) std::uintptr_t m_starts[ShardCount] = {};
};

// The allocator behind MakePooledShared: one cell when the block fits,
// else the heap; each block goes back where it came from.
template <class T, class Tag>
class PooledCellAllocator {
public:
    using value_type = T;

    PooledCellAllocator() noexcept = default;
    template <class U>
    PooledCellAllocator(const PooledCellAllocator<U, Tag>&) noexcept {}

    T* allocate(std::size_t count) {
        using Pool = SharedObjectPool<Tag>;
        const std::size_t bytes = count * sizeof(T);
        if (bytes <= Pool::CellBytes && alignof(T) <= Pool::CellAlignment) {
            if (void* cell = Pool::Instance().AllocateCell()) return static_cast<T*>(cell);
        }
        return static_cast<T*>(AllocateAligned(bytes, std::max<std::size_t>(alignof(T), 8)));
    }

    void deallocate(T* block, std::size_t) noexcept {
        if (!SharedObjectPool<Tag>::Instance().FreeIfOwned(block)) AllocatorStack::Free(block);
    }

    template <class U>
    struct rebind {
        using other = PooledCellAllocator<U, Tag>;
    };
    template <class U>
    bool operator==(const PooledCellAllocator<U, Tag>&) const noexcept {
        return true;
    }
};

// A shared T whose reference-count block and object share one cell of the
// Tag's pool (or one heap block when the pool is full).
template <class Tag, class T, class... Args>
std::shared_ptr<T> MakePooledShared(Args&&... args) {
    return std::allocate_shared<T>(PooledCellAllocator<T, Tag>(), std::forward<Args>(args)...);
}

// The program's pools; their objects belong to the subsystems named.
struct CacheBufferPool {  // cache-download message buffers
    static constexpr std::uint32_t Capacity = 16192;
    // A shared Buffer as built here: a 16-byte reference-count block and
    // the 64-byte object (SharedBuffer checks that it fits). The storage of
    // the buffer's bytes is a block of its own.
    static constexpr std::size_t CellBytes = 80;
};
struct TableIndexPool {  // decoded database-table indexes of the definition caches
    static constexpr std::uint32_t Capacity = 64;
    static constexpr std::size_t CellBytes = 64;
};
struct CacheRequestPool {  // cache worker requests
    static constexpr std::uint32_t Capacity = 18432;
    static constexpr std::size_t CellBytes = 56;
};
struct CacheRecordPool {  // cache worker records
    static constexpr std::uint32_t Capacity = 768;
    static constexpr std::size_t CellBytes = 104;
};
// A shared Buffer as the cache pool's: the bytes are a block of their own.
struct StreamJobBufferPool {  // audio stream jobs (start and continue)
    static constexpr std::uint32_t Capacity = 8;
    static constexpr std::size_t CellBytes = 80;
};
struct StreamReplyBufferPool {  // decoded audio stream replies
    static constexpr std::uint32_t Capacity = 2048;
    static constexpr std::size_t CellBytes = 80;
};
// The developer console's view keeps a plain ObjectPool<32, 1000> member.

}  // namespace mrth
