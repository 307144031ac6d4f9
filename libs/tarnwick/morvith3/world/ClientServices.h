#pragma once
// What the client's small services and the effects of player variables call
// of subsystems that are not built yet: the area sounds. Its body is the
// program's until they land; the clipboard, the frame-set readiness and
// the haptic request are real. Tests record the calls.
//
// Logic thread only, except where a method says otherwise.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

class ClientServices {
public:
    virtual ~ClientServices() = default;

    // Area sounds whose sound follows a player variable pick it again.
    virtual void refreshAreaSounds() {}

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
