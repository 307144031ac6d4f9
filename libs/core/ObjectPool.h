#pragma once
// A fixed number of equal cells. A dense permutation of the cell numbers
// keeps the cells in use first, so taking a cell, freeing one and visiting
// those in use never scan the free ones; a freed cell is the next handed out.
// No lock: SharedObjectPool adds one for pools shared between threads.

#include <cstddef>
#include <cstdint>

#include "core/Report.h"
#include "heap/AllocatorStack.h"
#include "heap/NewCustom.h"

namespace mrth {

template <std::size_t CellBytes, std::uint32_t Capacity>
class ObjectPool {
public:
    static_assert(CellBytes > 0 && Capacity > 0);
    static constexpr std::size_t CellSize = CellBytes;
    static constexpr std::uint32_t CellCount = Capacity;
    static constexpr std::uint64_t StorageAlignment = 16;

    // Allocation failures are fatal (the heap's report).
    ObjectPool()
        : m_storage(static_cast<unsigned char*>(
              AllocateAligned(std::uint64_t{Capacity} * CellBytes, StorageAlignment))),
          m_items(static_cast<std::uint32_t*>(AllocateAligned(Capacity * 4ull, 16))),
          m_positions(static_cast<std::uint32_t*>(AllocateAligned(Capacity * 4ull, 16))) {
        Reset();
    }
    ~ObjectPool() {
        AllocatorStack::Free(m_positions);
        AllocatorStack::Free(m_items);
        AllocatorStack::Free(m_storage);
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // A free cell, or null when every cell is in use.
    [[nodiscard]] void* Allocate() {
        if (m_count >= Capacity) return nullptr;
        const std::uint32_t cell = m_items[m_count];
        m_positions[cell] = m_count;
        ++m_count;
        return m_storage + std::size_t{cell} * CellBytes;
    }

    // The last cell in use takes the freed cell's position; the freed cell
    // becomes the next one handed out. A cell not in use is a fatal error.
    void Free(void* address) {
        const std::uint32_t cell = Owns(address) ? CellOf(address) : Capacity;
        if (cell == Capacity || m_positions[cell] >= m_count ||
            m_items[m_positions[cell]] != cell) {
            FatalError("libs/core/ObjectPool", __LINE__, "Cell %p is not in use", address);
        }
        const std::uint32_t position = m_positions[cell];
        const std::uint32_t last = m_items[m_count - 1];
        m_positions[last] = position;
        m_items[position] = last;
        m_items[m_count - 1] = cell;
        --m_count;
    }

    // Destroys the T in every cell in use, then resets.
    template <class T>
    void Clear() {
        for (std::uint32_t i = 0; i < m_count; ++i) static_cast<T*>(CellAt(i))->~T();
        Reset();
    }

    // Every cell free again, in order; objects in cells are not destroyed.
    void Reset() {
        for (std::uint32_t i = 0; i < Capacity; ++i) m_items[i] = i;
        m_count = 0;
    }

    bool Owns(const void* address) const {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        const auto start = reinterpret_cast<std::uintptr_t>(m_storage);
        return at >= start && at < start + std::uintptr_t{Capacity} * CellBytes;
    }
    std::uint32_t Count() const { return m_count; }
    // Where the cells begin: Capacity cells of CellBytes from here.
    std::uintptr_t StorageStart() const { return reinterpret_cast<std::uintptr_t>(m_storage); }
    // The cell at a position of the permutation (positions below Count()
    // are in use).
    void* CellAt(std::uint32_t position) const {
        return m_storage + std::size_t{m_items[position]} * CellBytes;
    }

private:
    std::uint32_t CellOf(const void* address) const {
        const auto offset =
            reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(m_storage);
        return static_cast<std::uint32_t>(offset / CellBytes);
    }

    unsigned char* m_storage;
    std::uint32_t* m_items;      // cells in use first, then the free ones
    std::uint32_t* m_positions;  // a cell in use: its position in m_items
    std::uint32_t m_count = 0;
};

}  // namespace mrth
