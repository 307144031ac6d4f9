#pragma once
// Base of device-attached objects called once per frame after presenting
// (RenderDevice::RunFrameEndHooks). Constructing one with a device present
// adds it to the device's hook list; destroying it removes it, also in the
// middle of a walk, so a hook may destroy itself or others from OnFrameEnd.

namespace mrth::render {

class FrameEndHook {
public:
    FrameEndHook();
    virtual ~FrameEndHook();
    FrameEndHook(const FrameEndHook&) = delete;
    FrameEndHook& operator=(const FrameEndHook&) = delete;

    virtual void OnFrameEnd() = 0;

    bool IsRegistered() const { return m_registered; }

private:
    friend class RenderDevice;
    bool m_registered = false;
};

}  // namespace mrth::render
