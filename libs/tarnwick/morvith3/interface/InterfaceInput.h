#pragma once
// The input walk over the interface tree on screen: pointer, wheel, keys
// and change notifications become listener events queued for the cycle's
// queue runner; drags and touch scrolls start here; the walk records what
// lies under the pointer for hover effects and tooltips and asks the menu
// for its component entries.
//
// One InterfaceInput is one walk of one cycle. Like the drawing it keeps
// the interfaces and hosted slots on the current descent, so a tree that
// holds itself ends; a dynamic layer does not walk its list again and the
// descent stops at MaxDepth. A hosted slot's tree starts no further item
// scripts inside itself. What the walk needs of the client comes through
// InterfaceInputHost. Logic thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/interface/ComponentHandle.h"
#include "tarnwick/morvith3/interface/ComponentListeners.h"

namespace mrth::tarnwick {

class Component;
class MiniMenu;

namespace input {
class TouchGestureHandler;
}

// The drag and touch-scroll state; the walk sets the seen flags and
// positions, the click processing moves and ends the drag.
struct InterfaceDragState {
    ComponentHandle dragged;  // the dragged component, empty when none
    ComponentHandle area;     // the component the drag is confined to
    std::int32_t grabX = 0;   // pointer minus the component at the press
    std::int32_t grabY = 0;
    std::int32_t time = 0;  // cycles since the press
    bool started = false;   // left its dead zone
    bool underPress = false;
    ComponentHandle dropTarget;
    bool areaSeen = false;
    std::int32_t areaX = 0;
    std::int32_t areaY = 0;
    bool draggedSeen = false;
    std::int32_t draggedX = 0;
    std::int32_t draggedY = 0;

    ComponentHandle scrollComponent;
    bool scrollActive = false;  // the walk met scrollComponent this cycle
    bool scrollCapable = false;
    bool scrollChanged = false;
    std::int32_t scrollStartX = 0;
    std::int32_t scrollStartY = 0;
    std::int32_t scrollDeltaX = 0;
    std::int32_t scrollDeltaY = 0;
    std::int32_t scrollVelocityX = 0;
    std::int32_t scrollVelocityY = 0;
};

// What the walk reads and leaves for the rest of the cycle.
struct InterfaceInputState {
    ComponentHandle hoveredComponent;  // older format, for hover colours
    ComponentHandle tooltipComponent;  // older format, type 8
    // Which components may fire key options: 0 all, 2 the interface
    // keyOpScopeId, 3 the component keyOpScopeId, other values none.
    std::int32_t keyOpScopeMode = 0;
    std::int32_t keyOpScopeId = -1;
    std::int32_t wheelAmount = 0;
    std::int32_t pinchAmount = 0;
    std::int32_t wheelAmount2 = 0;
    std::int32_t rotateAmount = 0;
    bool mapLoadedPending = false;
    // The interface that shows the game view, as the last frame drew it.
    std::int32_t gameViewInterface = -1;
    bool scrollBarThumbDrag = false;
    // The content type of the topmost component under the pointer, -1 none.
    std::int32_t pointerContentType = -1;
};

enum class EventQueueKind : std::uint8_t { Script, Timer, Release };

// One listener list to queue, with the event's fields.
struct InterfaceInputEvent {
    Listener listener = Listener::OnClick;
    ComponentHandle component;
    EventQueueKind queue = EventQueueKind::Script;
    bool isMouseEvent = false;
    std::int32_t mouseX = 0;
    std::int32_t mouseY = 0;
    std::int32_t keyCode = 0;
    std::int32_t keyChar = 0;
};

// The ids of the 32 last changes of one kind; count only grows.
struct ChangeRingView {
    const std::int32_t* ids = nullptr;  // 32 entries, or null for none
    std::int32_t count = 0;
};

enum class ChangeKind : std::uint8_t { Var, Inv, Stat };

class InterfaceInputHost {
public:
    static constexpr std::int32_t ChangeStampCount = 8;

    virtual ~InterfaceInputHost() = default;

    virtual input::TouchGestureHandler& gestures() = 0;
    // Null while the menu does not exist.
    virtual MiniMenu* menu() { return nullptr; }
    virtual std::int32_t interfaceCycle() const = 0;
    virtual std::int32_t transmitCycle() const = 0;
    virtual std::int32_t gameCycle() const = 0;

    // The interface's components once loaded; null when it cannot be.
    virtual const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t id) = 0;
    // The interface open in the component and the type it was opened with.
    virtual std::int32_t interfaceOpenIn(std::int32_t) const { return -1; }
    virtual std::int32_t interfaceOpenTypeIn(std::int32_t) const { return -1; }
    virtual ComponentHandle liveSlotRoot(std::int32_t) const { return {}; }
    virtual bool isComponentHidden(const Component& component) const;
    virtual std::int32_t componentFlags(const Component& component) const;

    virtual void queueEvent(InterfaceInputEvent event) = 0;
    // Over the main queue: every pointer event, or only the wheel events.
    virtual void removeQueuedMouseEvents(bool onlyWheelEvents) = 0;
    // kind 0: pressed on the component this cycle, 1 held over it.
    virtual void addPointerRecord(const ComponentHandle&, std::int32_t, std::int32_t,
                                  std::int32_t) {}
    virtual void clearPointerRecords() {}

    virtual void startDrag(const ComponentHandle&, std::int32_t, std::int32_t) {}
    virtual void startScrollDrag(const ComponentHandle&) {}
    virtual void endScrollDrag() {}
    virtual void markForRedraw(const Component&) {}
    // Type 12: the field's own step; true when it changed.
    virtual bool updateTextField(Component&) { return false; }
    // Type 11: true when its content just became ready (children laid out).
    virtual bool updateSpecialContent(Component&) { return false; }
    // An item script's tree in the component: the slot it lives in, or -2
    // when the script failed.
    virtual std::int32_t startItemScriptTree(const ComponentHandle&) { return -2; }
    // Option 1..10 of the component, as from the menu.
    virtual void componentOp(std::int32_t, const ComponentHandle&, std::string_view,
                             std::int32_t) {}
    // Target mode from the component's target slot.
    virtual void enterTargetMode(const ComponentHandle&) {}

    // Special content (game view, minimap, world map).
    virtual bool gameViewCovered() const { return false; }
    virtual void addSceneEntries(std::int32_t, std::int32_t) {}
    virtual void minimapClick(const Component&, std::int32_t, std::int32_t, bool) {}
    virtual void worldMapMouse(const Component&, std::int32_t, std::int32_t, bool) {}
    // The world map's element options; (x, y) is the component's corner.
    virtual void worldMapMenuEntries(const Component&, std::int32_t, std::int32_t) {}
    virtual void worldMapDrag(bool, bool) {}
    // The entity-overlay tree slots the last frame drew, in drawing order,
    // and every live tree slot of the tile slot grid.
    virtual std::vector<std::int32_t> drawnOverlaySlots() const { return {}; }
    virtual std::vector<std::int32_t> liveOverlaySlots() const { return {}; }

    virtual ChangeRingView changeRing(ChangeKind) const { return {}; }
    // The transmitCycle of the last change of kind i (order of the lists);
    // NoChangeStamp for a kind that has not changed.
    virtual std::int32_t changeStamp(std::int32_t) const { return NoChangeStamp; }
};

class InterfaceInput;

// One tree's input walk kept with the values it is to run with: the slot of
// the tree, the clip and the offset. Run by a walk, it walks the tree again
// only while the tree's root carries another input cycle than the walk's,
// so a tree that one pass reaches twice (drawn on two anchors, and live)
// takes its input once.
struct RecomputeIfChanged {
    std::int32_t slot = -1;
    std::int32_t clipX1 = 0;
    std::int32_t clipY1 = 0;
    std::int32_t clipX2 = 0;
    std::int32_t clipY2 = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;

    void operator()(InterfaceInput& walk) const;
};

class InterfaceInput {
public:
    static constexpr std::int32_t MaxDepth = 32;
    static constexpr std::int32_t GameViewContent = 1337;
    static constexpr std::int32_t MinimapContent = 1338;
    static constexpr std::int32_t WorldMapContent = 1400;
    static constexpr std::size_t TargetSlot = 10;
    static constexpr std::int32_t ChangeScanLimit = 32;
    static constexpr std::int32_t NoRepeat = 0x7FFFFFFF;

    // The lists the change stamps drive, in stamp order.
    static constexpr Listener StampLists[InterfaceInputHost::ChangeStampCount] = {
        Listener::OnChatTransmit, Listener::Listener1420,  Listener::OnFriendTransmit,
        Listener::Listener1428,   Listener::Listener1429,  Listener::Listener1425,
        Listener::Listener1426,   Listener::OnMiscTransmit};

    InterfaceInput(InterfaceInputHost& host, InterfaceInputState& state, InterfaceDragState& drag);

    void handleInterfaceInput(std::int32_t id, std::int32_t clipX1, std::int32_t clipY1,
                              std::int32_t clipX2, std::int32_t clipY2, std::int32_t offsetX,
                              std::int32_t offsetY);
    void handleComponentInput(const std::vector<ComponentHandle>& list, std::int32_t parentId,
                              std::int32_t clipX1, std::int32_t clipY1, std::int32_t clipX2,
                              std::int32_t clipY2, std::int32_t offsetX, std::int32_t offsetY);
    void handleOverlayTreeInput(std::int32_t clipX1, std::int32_t clipY1, std::int32_t clipX2,
                                std::int32_t clipY2, std::int32_t offsetX, std::int32_t offsetY);

    // The modifier mask of a key option against the held keys.
    static bool modifiersPass(std::int32_t mask, bool ctrl, bool alt, bool shift);

private:
    friend struct RecomputeIfChanged;

    struct Clip {
        std::int32_t x1, y1, x2, y2;
        bool empty() const { return x1 >= x2 || y1 >= y2; }
        bool contains(std::int32_t x, std::int32_t y) const {
            return x >= x1 && x < x2 && y >= y1 && y < y2;
        }
    };

    void walkComponent(const std::vector<ComponentHandle>& list, const ComponentHandle& handle,
                       std::int32_t parentId, const Clip& outer, std::int32_t offsetX,
                       std::int32_t offsetY);
    void walkSlot(std::int32_t slot, const Clip& clip, std::int32_t offsetX, std::int32_t offsetY);
    bool hoverInside(const Clip& clip) const;
    // (a), (b), (c) and (f) of a layer that stops input beneath it.
    void stopPointerBeneath();
    void runKeyOptions(const ComponentHandle& handle);
    void queueListenerEvents(const ComponentHandle& handle, std::int32_t x, std::int32_t y,
                             bool pressedNow, bool held, bool inside);
    void queueChangeEvents(const ComponentHandle& handle);
    void queue(const ComponentHandle& handle, Listener which, EventQueueKind kind,
               bool mouse = false, std::int32_t mouseX = 0, std::int32_t mouseY = 0);
    void olderFormatInput(const std::vector<ComponentHandle>& list, const ComponentHandle& handle,
                          const Clip& clip, std::int32_t x, std::int32_t y, bool inside);
    bool menuOpen() const;

    InterfaceInputHost& m_host;
    InterfaceInputState& m_state;
    InterfaceDragState& m_drag;
    input::TouchGestureHandler& m_gestures;
    MiniMenu* const m_menu;  // the menu's existence does not change in a walk
    const std::int32_t m_cycle;
    std::int32_t m_pointerX;
    std::int32_t m_pointerY;
    std::int32_t m_depth = 0;
    std::vector<std::int32_t> m_interfaces;  // on the current descent
    std::vector<std::int32_t> m_slots;
    // Key options fire once the walk is done: their listeners run at once
    // and may close the interfaces the walk is reading.
    struct KeyFiring {
        ComponentHandle component;
        std::int32_t option;  // 1..10, or 11 for the target slot
    };
    std::vector<KeyFiring> m_keyFirings;
};

}  // namespace mrth::tarnwick
