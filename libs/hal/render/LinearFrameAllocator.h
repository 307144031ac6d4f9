#pragma once
// A frame allocator over one arena of 16 MiB: allocation moves a cursor,
// release does nothing, and Reset takes everything back at once.

#include <cstddef>
#include <cstdint>

#include "hal/render/FrameAllocator.h"

namespace mrth::render {

constexpr std::uint64_t FrameArenaBytes = 16ull * 1024 * 1024;

class LinearFrameAllocator final : public FrameAllocator {
public:
    // Reserves and zero-fills the arena.
    explicit LinearFrameAllocator(std::uint64_t arenaBytes = FrameArenaBytes);
    ~LinearFrameAllocator() override;
    LinearFrameAllocator(const LinearFrameAllocator&) = delete;
    LinearFrameAllocator& operator=(const LinearFrameAllocator&) = delete;

    // The cursor rounded up to the alignment, with the size rounded up too;
    // null (cursor unchanged) when that passes the arena's end.
    [[nodiscard]] void* Allocate(std::uint64_t size, std::uint64_t alignment) override {
        const std::uintptr_t mask = static_cast<std::uintptr_t>(alignment) - 1;
        const std::uintptr_t start = (m_cursor + mask) & ~mask;
        const std::uintptr_t rounded = (static_cast<std::uintptr_t>(size) + mask) & ~mask;
        // Sizes near the top of the address range would wrap: compare the room left.
        if (start > m_end || rounded > m_end - start || rounded < size) return nullptr;
        m_cursor = start + rounded;
        return reinterpret_cast<void*>(start);
    }
    void Release(void*) override {}

    // The cursor back to the arena's start.
    void Reset() { m_cursor = reinterpret_cast<std::uintptr_t>(m_arena); }
    std::uint64_t BytesUsed() const { return m_cursor - reinterpret_cast<std::uintptr_t>(m_arena); }
    std::uint64_t ArenaBytes() const { return m_size; }

private:
    unsigned char* m_arena = nullptr;
    std::uint64_t m_size = 0;
    std::uintptr_t m_cursor = 0;
    std::uintptr_t m_end = 0;
};

}  // namespace mrth::render
