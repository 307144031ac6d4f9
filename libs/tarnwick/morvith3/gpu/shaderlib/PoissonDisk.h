#pragma once
// Poisson-disk tap tables by size code: 4, 5, 6, 7 and 8 answer 8, 12, 16,
// 24 and 32 taps with coordinates in -1..1; any other code none. Built on
// first use, read-only afterwards.

#include <cstdint>

namespace mrth::tarnwick {

struct PoissonTap {
    float x;
    float y;
};

struct PoissonDiskTaps {
    std::int32_t count = 0;
    const PoissonTap* taps = nullptr;
};

PoissonDiskTaps GetPoissonDiskTaps(std::int32_t sizeCode);

}  // namespace mrth::tarnwick
