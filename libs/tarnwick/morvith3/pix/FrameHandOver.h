#pragma once
// The two calls the canvas viewport makes of the frame presenter: the frame
// to draw first, and handing a drawn frame over for the next one. Logic
// thread only.

namespace mrth::tarnwick {

struct SoftwareFrame;

class FrameHandOver {
public:
    virtual ~FrameHandOver() = default;

    virtual SoftwareFrame& BackFrame() = 0;
    // Blocks until the other side takes the drawn frame; returns the frame
    // to draw next.
    virtual SoftwareFrame& EndFrame() = 0;

protected:
    FrameHandOver() = default;
    FrameHandOver(const FrameHandOver&) = default;
    FrameHandOver& operator=(const FrameHandOver&) = default;
};

}  // namespace mrth::tarnwick
