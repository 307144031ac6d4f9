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
//
// A large pool also keeps a few free cells with each thread that uses it,
// taken from and given back to the shards a batch at a time: a thread that
// creates and releases objects at a high rate takes no lock for most of
// them. The cells go back to the shards when the thread ends.

#include <algorithm>
#include <atomic>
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

    // Free cells a thread keeps (none for small pools, where a few threads'
    // cells would be a large share of the pool) and how many move between
    // it and the shards at a time.
    static constexpr std::uint32_t ThreadCellCount = Capacity >= 2048 ? 32 : 0;
    static constexpr std::uint32_t ThreadCellBatch = ThreadCellCount / 2;

    static SharedObjectPool& Instance() {
        static SharedObjectPool* const s_pool = new SharedObjectPool;
        return *s_pool;
    }

    // A cell, or null when all are in use (or held free by other threads:
    // at most ThreadCellCount each).
    [[nodiscard]] void* AllocateCell() {
        if constexpr (ThreadCellCount > 0) {
            ThreadCells& mine = t_cells;
            const std::uint32_t count = mine.count.load(std::memory_order_relaxed);
            if (count != 0) {
                mine.count.store(count - 1, std::memory_order_relaxed);
                return mine.cells[count - 1];
            }
            if (mine.state != ThreadCells::Closed) return RefillThreadCells(mine);
        }
        return AllocateFromShards();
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
        if constexpr (ThreadCellCount > 0) {
            ThreadCells& mine = t_cells;
            const std::uint32_t count = mine.count.load(std::memory_order_relaxed);
            if (count < mine.limit) {
                mine.cells[count] = block;
                mine.count.store(count + 1, std::memory_order_relaxed);
                return true;
            }
            if (mine.state != ThreadCells::Closed) {
                KeepFreedCell(mine, block);
                return true;
            }
        }
        FreeToShard(index, block);
        return true;
    }
    bool Owns(const void* address) const { return ShardIndexOf(address) != ShardCount; }
    // Cells holding objects: those the shards gave out, less those threads
    // keep free (exact while no other thread is creating or releasing).
    std::uint32_t Count() const {
        std::int64_t count = 0;
        for (const Shard& shard : m_shards) {
            std::lock_guard lock(shard.mutex);
            count += shard.cells.Count();
        }
        if constexpr (ThreadCellCount > 0) {
            std::lock_guard lock(m_threadsMutex);
            for (const ThreadCells* cells = m_threads; cells != nullptr; cells = cells->next) {
                count -= cells->count.load(std::memory_order_relaxed);
            }
        }
        return static_cast<std::uint32_t>(std::max<std::int64_t>(count, 0));
    }

private:
    // A thread's free cells, the newest last. Only count is read by other
    // threads (Count()).
    struct ThreadCells {
        enum State : std::uint8_t { Unused, Open, Closed };
        void* cells[ThreadCellCount > 0 ? ThreadCellCount : 1] = {};
        std::atomic<std::uint32_t> count{0};
        // Cells it may hold: ThreadCellCount while open, else 0.
        std::uint32_t limit = 0;
        State state = Unused;
        ThreadCells* next = nullptr;
        ThreadCells* previous = nullptr;
    };
    static inline constinit thread_local ThreadCells t_cells{};

    // Hands the thread's cells back as it ends; later releases on the
    // thread (by thread-local objects destroyed after it) go to the shards.
    struct ThreadCellsCloser {
        ~ThreadCellsCloser() { Instance().CloseThreadCells(t_cells); }
    };

    void OpenThreadCells(ThreadCells& mine) {
        thread_local ThreadCellsCloser closer;
        static_cast<void>(closer);
        {
            std::lock_guard lock(m_threadsMutex);
            mine.next = m_threads;
            if (m_threads != nullptr) m_threads->previous = &mine;
            m_threads = &mine;
        }
        mine.limit = ThreadCellCount;
        mine.state = ThreadCells::Open;
    }

    void CloseThreadCells(ThreadCells& mine) {
        if (mine.state != ThreadCells::Open) return;
        // Unlisted first: from here Count() sees them as the shards' again.
        std::lock_guard lock(m_threadsMutex);
        if (mine.previous != nullptr) {
            mine.previous->next = mine.next;
        } else {
            m_threads = mine.next;
        }
        if (mine.next != nullptr) mine.next->previous = mine.previous;
        GiveBack(mine, mine.count.load(std::memory_order_relaxed));
        mine.limit = 0;
        mine.state = ThreadCells::Closed;
    }

    // The thread's cells are empty: a batch from the shards, one of them
    // for the caller.
    [[gnu::noinline]] void* RefillThreadCells(ThreadCells& mine) {
        if (mine.state == ThreadCells::Unused) OpenThreadCells(mine);
        const std::uint32_t home = HomeShardOfThisThread() % ShardCount;
        std::uint32_t taken = 0;
        for (std::uint32_t pass = 0; pass < 2 && taken == 0; ++pass) {
            for (std::uint32_t i = 0; i < ShardCount && taken == 0; ++i) {
                const std::uint32_t index = (home + i) % ShardCount;
                Shard& shard = m_shards[index];
                // First pass: only shards no other thread holds.
                if (pass == 0) {
                    if (!shard.mutex.try_lock()) continue;
                } else {
                    shard.mutex.lock();
                }
                while (taken <= ThreadCellBatch) {
                    void* const cell = shard.cells.Allocate();
                    if (cell == nullptr) break;
                    mine.cells[taken++] = cell;
                }
                shard.mutex.unlock();
                if (taken != 0 && i != 0) t_homeShard = index;
            }
        }
        if (taken == 0) return nullptr;
        mine.count.store(taken - 1, std::memory_order_relaxed);
        return mine.cells[taken - 1];
    }

    // The thread's cells are full (or not open yet): the oldest batch goes
    // back to the shards, then the cell is kept.
    [[gnu::noinline]] void KeepFreedCell(ThreadCells& mine, void* cell) {
        if (mine.state == ThreadCells::Unused) OpenThreadCells(mine);
        if (mine.count.load(std::memory_order_relaxed) == ThreadCellCount) {
            GiveBack(mine, ThreadCellBatch);
        }
        const std::uint32_t count = mine.count.load(std::memory_order_relaxed);
        mine.cells[count] = cell;
        mine.count.store(count + 1, std::memory_order_relaxed);
    }

    // The oldest n of the thread's cells back to their shards, holding each
    // shard's lock over a run of its cells.
    void GiveBack(ThreadCells& mine, std::uint32_t n) {
        std::uint32_t i = 0;
        while (i < n) {
            const std::uint32_t index = ShardIndexOf(mine.cells[i]);
            Shard& shard = m_shards[index];
            std::lock_guard lock(shard.mutex);
            do {
                shard.cells.Free(mine.cells[i++]);
            } while (i < n && ShardIndexOf(mine.cells[i]) == index);
        }
        const std::uint32_t count = mine.count.load(std::memory_order_relaxed);
        std::copy(mine.cells + n, mine.cells + count, mine.cells);
        mine.count.store(count - n, std::memory_order_relaxed);
    }

    void FreeToShard(std::uint32_t index, void* cell) {
        Shard& shard = m_shards[index];
        std::lock_guard lock(shard.mutex);
        shard.cells.Free(cell);
    }

    void* AllocateFromShards() {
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
    // The threads keeping cells of this pool (for Count()).
    mutable std::mutex m_threadsMutex;
    ThreadCells* m_threads = nullptr;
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
