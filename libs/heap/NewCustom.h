#pragma once
// The program's allocation routines. They never return null: a failed
// allocation is a fatal report followed by the stop at address 0.

#include <cstdint>

#include "heap/AllocatorStack.h"

namespace mrth {

constexpr std::uint64_t DefaultAllocationAlignment = 16;

// Reports the failed allocation and stops the program.
[[noreturn]] void StopOnFailedAllocation(std::uint64_t size, std::uint64_t alignment);

// Inline: the path of every new and every container's growth.
[[nodiscard]] inline void* AllocateAligned(std::uint64_t size, std::uint64_t alignment) {
    void* const block = AllocatorStack::Allocate(size, alignment);
    if (block == nullptr) StopOnFailedAllocation(size, alignment);
    return block;
}
[[nodiscard]] inline void* Allocate(std::uint64_t size) {
    return AllocateAligned(size, DefaultAllocationAlignment);
}

}  // namespace mrth
