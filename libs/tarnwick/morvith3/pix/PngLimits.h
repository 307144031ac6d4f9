#pragma once
// The largest PNG the decoder accepts. The header's size decides the pixel
// allocation, and a failed allocation ends the program, so a downloaded
// image over the limit is refused before anything is allocated for it.

#include <cstdint>

namespace mrth::tarnwick {

struct PngLimits {
    static constexpr std::uint32_t DefaultMaxSide = 16384;
    std::uint32_t maxWidth = DefaultMaxSide;
    std::uint32_t maxHeight = DefaultMaxSide;
};

// Process-wide; decodes that start afterwards use it. Zero sides count as 1.
void SetPngLimits(PngLimits limits);
PngLimits CurrentPngLimits();

}  // namespace mrth::tarnwick
