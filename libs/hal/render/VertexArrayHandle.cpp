/*
 * Creates, binds and deletes vertex array objects, and supplies the memory their handles live in.
 * MakeVertexArrayHandle allocates through PoolAllocator, which asks the slot pool first and falls
 * back to the heap. When the last reference goes, the handle's destructor calls Delete, and the
 * allocator then returns the memory to wherever it came from.
 */
#include "hal/render/VertexArrayHandle.h"

#include <mutex>
#include <new>
#include <utility>

#include "hal/render/ApplicationTime.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/GlRelease.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/StateRecords.h"

namespace mrth::render {
namespace {

// Hands shared_ptr's single allocation (counts and handle together) to the
// slot pool when it fits a slot, else to the heap.
template <typename T>
struct PoolAllocator {
    using value_type = T;

    PoolAllocator() = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) {}

    T* allocate(std::size_t count) {
        // Decided at compile time for the type allocate_shared really allocates, which holds the
        // counts as well as the handle. A full pool or a count other than 1 falls through to the
        // heap.
        if constexpr (sizeof(T) <= VertexArrayHandlePool::SlotBytes &&
                      alignof(T) <= VertexArrayHandlePool::SlotAlignment) {
            if (count == 1) {
                if (void* const slot = VertexArrayHandlePool::Instance().TakeSlot()) {
                    return static_cast<T*>(slot);
                }
            }
        }
        return std::allocator<T>().allocate(count);
    }

    // The address alone tells the origin: GiveBack refuses a pointer outside the slot array, which
    // must then have come from the heap.
    void deallocate(T* pointer, std::size_t count) {
        if (!VertexArrayHandlePool::Instance().GiveBack(pointer)) {
            std::allocator<T>().deallocate(pointer, count);
        }
    }

    // Allocators of every type share the one pool, so any of them can free what another allocated.
    template <typename U>
    bool operator==(const PoolAllocator<U>&) const {
        return true;
    }
};

}  // namespace

// The two tables are inverses of each other: positionToSlot[slotToPosition[s]] == s for every slot
// s. Positions from live onwards hold the free slots.
struct VertexArrayHandlePool::Storage {
    std::mutex mutex;
    alignas(SlotAlignment) unsigned char slots[SlotCount * SlotBytes];
    std::uint32_t slotToPosition[SlotCount];
    std::uint32_t positionToSlot[SlotCount];  // the first live entries are in use
    std::size_t live = 0;
};

VertexArrayHandlePool& VertexArrayHandlePool::Instance() {
    // Never destroyed: handles held by static objects may be released
    // after every destructor of this file has run.
    static VertexArrayHandlePool* const pool = new VertexArrayHandlePool();
    return *pool;
}

VertexArrayHandlePool::VertexArrayHandlePool() : m_storage(*new Storage()) {
    for (std::size_t i = 0; i < SlotCount; ++i) {
        m_storage.slotToPosition[i] = static_cast<std::uint32_t>(i);
        m_storage.positionToSlot[i] = static_cast<std::uint32_t>(i);
    }
}

void* VertexArrayHandlePool::TakeSlot() {
    const std::lock_guard lock(m_storage.mutex);
    if (m_storage.live == SlotCount) return nullptr;
    const std::uint32_t slot = m_storage.positionToSlot[m_storage.live];
    ++m_storage.live;
    return m_storage.slots + std::size_t{slot} * SlotBytes;
}

// The pointer must belong to a slot in use. With slots 0, 1 and 2 live, freeing slot 0 moves slot
// 2 to position 0 and slot 0 to position 2; live drops to 2, so the next TakeSlot hands out slot 0
// again. No search is needed.
bool VertexArrayHandlePool::GiveBack(void* pointer) {
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    const auto start = reinterpret_cast<std::uintptr_t>(m_storage.slots);
    if (address < start || address >= start + sizeof(m_storage.slots)) return false;
    const auto slot = static_cast<std::uint32_t>((address - start) / SlotBytes);
    const std::lock_guard lock(m_storage.mutex);
    // Swap the freed slot with the last live position.
    const std::uint32_t position = m_storage.slotToPosition[slot];
    const std::uint32_t lastPosition = static_cast<std::uint32_t>(m_storage.live - 1);
    const std::uint32_t lastSlot = m_storage.positionToSlot[lastPosition];
    m_storage.positionToSlot[position] = lastSlot;
    m_storage.slotToPosition[lastSlot] = position;
    m_storage.positionToSlot[lastPosition] = slot;
    m_storage.slotToPosition[slot] = lastPosition;
    --m_storage.live;
    return true;
}

std::size_t VertexArrayHandlePool::LiveCount() const {
    const std::lock_guard lock(m_storage.mutex);
    return m_storage.live;
}

std::shared_ptr<VertexArrayHandle> MakeVertexArrayHandle() {
    return std::allocate_shared<VertexArrayHandle>(PoolAllocator<VertexArrayHandle>());
}

void VertexArrayHandle::Bind(GlStateCache& state) {
    if (m_name == 0) {
        gl.GenVertexArrays(1, &m_name);
        state.BindVertexArray(m_name);
    }
    // Both stamps are renewed at every bind; the cache's sweep measures idle time from the second.
    m_frameIndex = CurrentRecordHeader().generation;
    m_lastUseSeconds = ApplicationSeconds();
    state.BindVertexArray(m_name);
}

void VertexArrayHandle::Delete() {
    if (m_name == 0) return;
    // Vertex arrays belong to the main context: deleted there, at once on
    // its owner thread.
    GlRelease release;
    release.kind = GlObjectKind::VertexArray;
    // The name is zeroed as it is handed over, so a later Delete, such as the destructor's, does
    // nothing and a later Bind makes a new object.
    release.handle = std::exchange(m_name, 0u);
    ReleaseGlObject(release);
}

}  // namespace mrth::render
