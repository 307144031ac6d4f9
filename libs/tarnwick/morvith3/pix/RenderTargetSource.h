#pragma once
// Where the 3D rasteriser of the screen finds its target at each frame
// start: the frame being drawn and the display area it is shown in.
// Logic thread only.

#include <cstdint>

namespace mrth::tarnwick {

struct SoftwareFrame;

class RenderTargetSource {
public:
    virtual ~RenderTargetSource() = default;

    virtual SoftwareFrame& CurrentFrame() = 0;
    virtual std::int32_t DisplayWidth() const = 0;
    virtual std::int32_t DisplayHeight() const = 0;

protected:
    RenderTargetSource() = default;
    RenderTargetSource(const RenderTargetSource&) = default;
    RenderTargetSource& operator=(const RenderTargetSource&) = default;
};

}  // namespace mrth::tarnwick
