#pragma once
// Viewport and scissor rectangles of a pass and of the state cache.

#include <cstdint>

namespace mrth::render {

struct Viewport {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    float nearDepth = 0.0f;
    float farDepth = 1.0f;
};

struct ScissorRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const ScissorRect&) const = default;
};

}  // namespace mrth::render
