#pragma once
// What the right-click menu asks of the game client: the held Shift key,
// the game viewport, running a component's target listeners at once,
// redraw marks, haptic requests, the menu preferences and the cross
// sprites. The defaults answer as a client with nothing attached would.

#include <cstdint>

#include "core/Rect.h"
#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentHandle.h"
#include "tarnwick/morvith3/interface/ComponentListeners.h"

namespace mrth::tarnwick {

struct MiniMenuEntry;

class MiniMenuHost {
public:
    virtual ~MiniMenuHost() = default;

    virtual bool isShiftHeld() const { return false; }
    // The game viewport in canvas pixels.
    virtual Rect viewportBounds() const { return {}; }
    // The component of a packed id, or its dynamic child when child >= 0.
    virtual ComponentHandle findComponent(std::int32_t, std::int32_t) { return {}; }
    // Runs the component's listeners of that kind now, not queued.
    virtual void runListenersNow(const ComponentHandle&, Listener) {}
    virtual void markForRedraw(const Component&) {}
    virtual void requestHaptic(std::int32_t) {}
    // Clears the gesture handler's pending gesture flags.
    virtual void clearPendingGestures() {}
    virtual bool drawsHeader() const { return true; }
    virtual bool hapticOnHover() const { return false; }
    virtual bool hapticOnOp() const { return false; }
    // The component's flags as the server left them.
    virtual std::int32_t componentFlags(const Component& component) const {
        return component.flags;
    }
    // A continue button waits for the server.
    virtual bool isContinuePending() const { return false; }
    // The frames of a cross sprite group; empty when they cannot be loaded.
    virtual SpriteArray loadCrossSprites(std::int32_t) { return {}; }

    // Opening, choosing and closing (MiniMenu_Input.cpp).
    // Runs the client-script trigger with id -1 and category -1.
    virtual void runMenuTrigger(std::int32_t) {}
    // Runs the entry's action on the resolved component (may be empty).
    virtual void executeMenuAction(const MiniMenuEntry&, const ComponentHandle&) {}
    // The scene resolves the tile under the canvas point, without walking.
    virtual void resolveMenuTile(std::int32_t, std::int32_t) {}
    virtual bool hapticOnOpen() const { return false; }
    // Where the pointer last went down, canvas pixels.
    virtual void lastPressPosition(std::int32_t& x, std::int32_t& y) const {
        x = -1;
        y = -1;
    }
    // The canvas area is drawn again.
    virtual void markAreaForRedraw(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
};

}  // namespace mrth::tarnwick
