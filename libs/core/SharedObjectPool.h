#pragma once
// Cells for shared objects created and released at a high rate. Creating one
// puts its reference-count block and the object together in one cell, taken
// under the pool's mutex instead of a heap call; when every cell is in use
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
#include "core/SpinMutex.h"
#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"

namespace mrth {

// Tag: a type with static constexpr std::uint32_t Capacity and
// std::size_t CellBytes; each tag is its own pool.
template <class Tag>
class SharedObjectPool {
public:
    static constexpr std::uint32_t Capacity = Tag::Capacity;
    static constexpr std::size_t CellBytes = Tag::CellBytes;
    // Cells sit CellBytes apart from a 16-byte aligned start.
    static constexpr std::size_t CellAlignment =
        std::min<std::size_t>(CellBytes & (~CellBytes + 1), 16);

    static SharedObjectPool& Instance() {
        static SharedObjectPool* const s_pool = new SharedObjectPool;
        return *s_pool;
    }

    // A cell, or null when all are in use.
    [[nodiscard]] void* AllocateCell() {
        std::lock_guard lock(m_mutex);
        return m_cells.Allocate();
    }
    void FreeCell(void* cell) {
        std::lock_guard lock(m_mutex);
        m_cells.Free(cell);
    }
    bool Owns(const void* address) const { return m_cells.Owns(address); }
    std::uint32_t Count() const {
        std::lock_guard lock(m_mutex);
        return m_cells.Count();
    }
    // The cell at a position of the pool's order (below Count(): in use).
    void* CellAt(std::uint32_t position) const {
        std::lock_guard lock(m_mutex);
        return m_cells.CellAt(position);
    }

private:
    SharedObjectPool() = default;

    // Held for a handful of instructions only.
    mutable SpinMutex m_mutex;
    ObjectPool<CellBytes, Capacity> m_cells;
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
        auto& pool = SharedObjectPool<Tag>::Instance();
        if (pool.Owns(block)) {
            pool.FreeCell(block);
        } else {
            AllocatorStack::Free(block);
        }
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
struct StreamJobBufferPool {  // audio stream jobs (start and continue)
    static constexpr std::uint32_t Capacity = 8;
    static constexpr std::size_t CellBytes = 64;
};
struct StreamReplyBufferPool {  // decoded audio stream replies
    static constexpr std::uint32_t Capacity = 2048;
    static constexpr std::size_t CellBytes = 64;
};
// The developer console's view keeps a plain ObjectPool<32, 1000> member.

}  // namespace mrth
