/*
 * Owns one 64-byte-aligned arena from construction to destruction; operator delete must be given
 * the same alignment as operator new.
 */
#include "hal/render/LinearFrameAllocator.h"

#include <cstring>
#include <new>

namespace mrth::render {

namespace {
constexpr std::size_t ArenaAlignment = 64;
}  // namespace

LinearFrameAllocator::LinearFrameAllocator(std::uint64_t arenaBytes)
    : m_arena(static_cast<unsigned char*>(
          ::operator new(static_cast<std::size_t>(arenaBytes), std::align_val_t(ArenaAlignment)))),
      m_size(arenaBytes) {
    std::memset(m_arena, 0, static_cast<std::size_t>(arenaBytes));
    // Kept as an integer, so Allocate can compare the room left without forming pointers past the
    // arena.
    m_end = reinterpret_cast<std::uintptr_t>(m_arena) + static_cast<std::uintptr_t>(arenaBytes);
    Reset();
}

LinearFrameAllocator::~LinearFrameAllocator() {
    ::operator delete(m_arena, std::align_val_t(ArenaAlignment));
}

}  // namespace mrth::render
