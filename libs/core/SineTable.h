#pragma once
// The fixed-point sine table of the sound synthesiser: entry i is
// trunc(sin(i x step) x 16384), step slightly below 2 pi / 32768. The
// synthesiser owns the table and fills it in parallel through FillSineTable.

#include <cstddef>
#include <cstdint>
#include <span>

namespace mrth {

constexpr std::size_t SineTableEntries = 32768;

[[nodiscard]] std::int32_t SineTableEntry(std::size_t index);

// Worker body of the parallel fill: entries first, first + stride, ... below
// end (clamped to the table). Workers with distinct first values of the same
// stride fill disjoint entries.
void FillSineTable(std::span<std::int32_t> table, std::size_t first, std::size_t end,
                   std::size_t stride);

}  // namespace mrth
