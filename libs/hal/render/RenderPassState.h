#pragma once
// Where a draw goes: viewports, scissor rectangles, the render target and
// what to clear first. Each list has room for one entry inside the record.

#include <cstdint>

#include "hal/render/SmallVector.h"
#include "hal/render/Viewport.h"

namespace mrth::render {

class RenderTarget;

struct ClearColour {
    float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct RenderPassState {
    // The render target's value while none has been chosen (null is the
    // back buffer).
    static RenderTarget* TargetNotChosen() {
        return reinterpret_cast<RenderTarget*>(~std::uintptr_t{0});
    }

    // Appends a viewport with depth range 0 to 1.
    Viewport& AddViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Stores the target; a state without viewports gets one per colour
    // attachment of the target, or one over the main back buffer for none.
    void SetRenderTarget(RenderTarget* target);

    SmallVector<Viewport, 1> viewports;
    SmallVector<ScissorRect, 1> scissors;
    RenderTarget* renderTarget = TargetNotChosen();
    SmallVector<ClearColour, 1> clearColours;
    float clearDepth = 1.0f;
    std::int32_t clearStencil = 0;
    std::uint32_t clearFlags = 0;
};

}  // namespace mrth::render
