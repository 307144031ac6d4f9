#pragma once
// Base of device-attached objects called once per frame after presenting
// (RenderDevice::RunFrameEndHooks). Constructing one with a device present
// adds it to the device's hook list, unless it joins later; destroying it
// removes it, also in the middle of a walk, so a hook may destroy itself or
// others from OnFrameEnd.

namespace mrth::render {

enum class HookRegistration { Now, Later };

class FrameEndHook {
public:
    FrameEndHook() : FrameEndHook(HookRegistration::Now) {}
    explicit FrameEndHook(HookRegistration registration);
    virtual ~FrameEndHook();
    FrameEndHook(const FrameEndHook&) = delete;
    FrameEndHook& operator=(const FrameEndHook&) = delete;

    virtual void OnFrameEnd() = 0;

    bool IsRegistered() const { return m_registered; }

protected:
    // Joins or leaves the device's hook list; nothing when already there or
    // gone, or without a device. Leaving waits for a walk on another thread.
    void JoinFrameEndHooks();
    void LeaveFrameEndHooks();

private:
    friend class RenderDevice;
    bool m_registered = false;
};

}  // namespace mrth::render
