#pragma once
// One draw of the scene pass, built from the executor's results: a run of
// vertices in one scene vertex buffer with its stencil use, or a viewport
// change.

#include <cstdint>

#include "tarnwick/morvith3/gpu/DrawCommand.h"

namespace mrth::tarnwick {

struct DrawBatch {
    enum Kind : std::int32_t {
        Plain = 0,
        StencilWrite = 1,  // draws and marks its pixels
        StencilMask = 2,   // marks without drawing
        InsideMask = 3,
        OutsideMask = 4,
        Viewport = 5
    };
    Kind kind = Plain;
    std::int32_t bufferOrdinal = 0;
    std::int32_t vertexCount = 0;
    ViewportChange viewport{};  // Viewport batches only
    // Plain batches: drawn with blending off, which changes none of their
    // pixels.
    bool opaque = false;
    friend bool operator==(const DrawBatch&, const DrawBatch&) = default;
};

}  // namespace mrth::tarnwick
