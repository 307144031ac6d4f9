#pragma once
// One frame as it passes from the logic thread, which draws it, to the main
// thread, which shows it. For now only the canvas pixels: the placement,
// viewport, sky and fog fields and the upload come with the renderers.

#include <cstdint>

#include "core/SharedArray.h"

namespace mrth::tarnwick {

struct SoftwareFrame {
    std::int32_t canvasWidth = 1;
    std::int32_t canvasHeight = 1;
    // ARGB, canvasWidth x canvasHeight, row-major; shared with the 2D
    // toolkit that draws into it.
    SharedArray<std::uint32_t> pixels = SharedArray<std::uint32_t>::Make(1);
    // The frame's number as the drawing side counted it; 0 before the first.
    std::uint64_t frameNumber = 0;
};

}  // namespace mrth::tarnwick
