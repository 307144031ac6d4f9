#pragma once
// A point on a world-map area's flat display plane, in display tiles. The
// display plane has no levels: sub-areas of several planes may land on it.

#include <cstdint>

namespace mrth::tarnwick {

struct DisplayPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr bool operator==(const DisplayPoint&) const = default;
};

}  // namespace mrth::tarnwick
