#pragma once
// What the client's small services and the effects of player variables call
// of subsystems that are not built yet: the area sounds, the menu, the
// minimap and the scene.
// The bodies here are the program's until those subsystems land (a menu,
// minimap that keep nothing); the clipboard, the frame-set
// readiness and the haptic request are real. Tests record the calls.
//
// Logic thread only, except where a method says otherwise.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

class Player;
class Scene;

class ClientServices {
public:
    virtual ~ClientServices() = default;

    // Area sounds whose sound follows a player variable pick it again.
    virtual void refreshAreaSounds() {}
    // The minimap's destination flag, in region tiles.
    virtual std::int32_t minimapFlagX() const { return 0; }
    virtual std::int32_t minimapFlagY() const { return 0; }
    virtual void clearMinimapFlag() {}
    // A new region based (dx, dy) tiles on: the flag's x and y move by
    // (-dx, -dy) when x is not 0, then its state becomes -1 and the two
    // 64-bit values after it 0.
    virtual void rebaseMinimapFlag(std::int32_t /*dx*/, std::int32_t /*dy*/) {}
    // Pixels per tile, clamped to 2..8; the map is redrawn when it changed.
    virtual void setMinimapZoom(Scene*, std::int32_t /*plane*/, std::int32_t /*zoom*/) {}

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
