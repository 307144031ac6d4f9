#pragma once
// The program's allocation routines. They never return null: a failed
// allocation is a fatal report followed by the stop at address 0.

#include <cstdint>

namespace mrth {

constexpr std::uint64_t DefaultAllocationAlignment = 16;

[[nodiscard]] void* AllocateAligned(std::uint64_t size, std::uint64_t alignment);
[[nodiscard]] void* Allocate(std::uint64_t size);

}  // namespace mrth
