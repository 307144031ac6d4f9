/*
 * Computes each sine entry from its index alone, so workers can fill disjoint entries in any
 * order.
 */
#include "core/SineTable.h"

#include <bit>
#include <cmath>

namespace mrth {

std::int32_t SineTableEntry(std::size_t index) {
    static const double step = std::bit_cast<double>(std::uint64_t{0x3F2921FAF953BB52});
    return static_cast<std::int32_t>(std::sin(static_cast<double>(index) * step) * 16384.0);
}

void FillSineTable(std::span<std::int32_t> table, std::size_t first, std::size_t end,
                   std::size_t stride) {
    // A zero stride would never advance the loop.
    if (stride == 0) stride = 1;
    if (end > table.size()) end = table.size();
    for (std::size_t i = first; i < end; i += stride) table[i] = SineTableEntry(i);
}

}  // namespace mrth
