#pragma once
// The client's small services that reach outside the logic thread or the
// cache: the clipboard, the frame-set readiness and the haptic request.
// Tests record the calls.
//
// Logic thread only, except where a method says otherwise.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

class ClientServices {
public:
    virtual ~ClientServices() = default;

    // Whether frame set id is still downloading (the animation frames
    // archive answers Pending for its group).
    virtual bool isFrameSetPending(std::int32_t id);
    // Puts the text on the clipboard (the main thread does it).
    virtual void setClipboardText(const std::string& text);
    // Hands a haptic request to the main thread, which only makes sure the
    // haptics state exists: this platform has no haptic device.
    virtual void postHapticFeedback(std::int32_t kind);
};

}  // namespace mrth::tarnwick
