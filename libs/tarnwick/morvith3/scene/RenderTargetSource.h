#pragma once
// Where a recording rasteriser finds the frame it draws into and that
// frame's size: the screen's canvas viewport in the program, a small
// source of their own in tests.

#include <cstdint>

namespace mrth::tarnwick {

struct SoftwareFrame;

class RenderTargetSource {
public:
    virtual ~RenderTargetSource() = default;

    // The frame being drawn; null when there is none.
    virtual SoftwareFrame* acquireRenderTarget() = 0;
    virtual std::int32_t targetWidth() const = 0;
    virtual std::int32_t targetHeight() const = 0;

protected:
    RenderTargetSource() = default;
    RenderTargetSource(const RenderTargetSource&) = default;
    RenderTargetSource& operator=(const RenderTargetSource&) = default;
};

}  // namespace mrth::tarnwick
