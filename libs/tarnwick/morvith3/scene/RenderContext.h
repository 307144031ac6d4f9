#pragma once
// What a frame is drawn through: the 2D toolkit and the 3D rasteriser of
// one target, with the window-size, rebind, region, render-target and
// brightness operations of the screen's context. Off-screen contexts do
// nothing in the last four.

#include <cstdint>

namespace mrth::tarnwick {

class PixToolkit;
class Rasteriser3D;
struct SoftwareFrame;

class RenderContext {
public:
    virtual ~RenderContext() = default;

    virtual PixToolkit& GetPixToolkit() = 0;
    virtual Rasteriser3D& GetRasteriser() = 0;
    virtual void SetWindowSize(std::int32_t width, std::int32_t height) = 0;
    virtual void Rebind(std::int32_t first, std::int32_t second) = 0;
    // A flagged interface region of the frame.
    virtual void MarkRegion(float x, float y, std::int32_t width, std::int32_t height) = 0;
    // The frame being drawn, kept as the previous scene; null off screen.
    virtual SoftwareFrame* AcquireRenderTarget() = 0;
    virtual void SetBrightness(float brightness) = 0;

protected:
    RenderContext() = default;
    RenderContext(const RenderContext&) = default;
    RenderContext& operator=(const RenderContext&) = default;
};

}  // namespace mrth::tarnwick
