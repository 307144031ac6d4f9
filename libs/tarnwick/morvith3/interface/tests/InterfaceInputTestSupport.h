/*
 * Lets a test play input into the walk and read back what it did. InputTimeline raises the host's
 * cycle, passes pointer and key input to the host's gesture handler, then runs the walk, which
 * asks the host for components and hands it events. The host answers from maps and fields that the
 * test fills and appends what it gets to vectors that the test reads. State and drag belong to the
 * timeline and outlast each walk, so call beginCycle before the input of every cycle.
 */
#pragma once
// The input walk's test rig: a host that keeps the three queues, the pointer
// records, drag starts and component ops it is given, interfaces held in
// memory, and a per-cycle input timeline that drives the real gesture
// handler over the fake game client.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/clientlib/input/TouchGestureHandler.h"
#include "tarnwick/clientlib/input/tests/FakeGestureClient.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceInput.h"

namespace mrth::tarnwick::test {

// Gives the short words the expected texts are written in. Listeners without a case all become
// "other", so a test about one of those has to compare the listener value.
inline const char* ListenerName(Listener which) {
    switch (which) {
        case Listener::OnClick: return "click";
        case Listener::OnClickRepeat: return "clickrepeat";
        case Listener::OnHold: return "hold";
        case Listener::OnRelease: return "release";
        case Listener::OnMouseOver: return "over";
        case Listener::OnMouseRepeat: return "overrepeat";
        case Listener::OnMouseLeave: return "leave";
        case Listener::OnScroll: return "scroll";
        case Listener::OnTimer: return "timer";
        case Listener::OnVarTransmit: return "var";
        case Listener::OnInvTransmit: return "inv";
        case Listener::OnStatTransmit: return "stat";
        case Listener::OnKey: return "key";
        case Listener::Listener1430: return "keydown";
        case Listener::Listener1431: return "keyup";
        case Listener::Listener1433: return "maploaded";
        default: return "other";
    }
}

// Stores and answers but makes no decisions of its own, apart from dropping queued mouse events.
// Lookups that find nothing return null, -1 or an empty handle, which lets a test leave out
// whatever it doesn't need.
class FakeInputHost final : public InterfaceInputHost {
public:
    FakeInputHost() : gestureHandler(gestureClient) { gestureHandler.init(); }

    input::TouchGestureHandler& gestures() override { return gestureHandler; }
    MiniMenu* menu() override { return menuPtr; }
    // This and the two readers below share one counter, so change stamps, key timers and per-cycle
    // marks all advance together.
    std::int32_t interfaceCycle() const override { return cycle; }
    std::int32_t transmitCycle() const override { return cycle; }
    std::int32_t gameCycle() const override { return cycle; }
    // Points at the list held in the map. Adding other interfaces doesn't move it, but changing
    // this list during a walk would.
    const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t id) override {
        const auto found = interfaces.find(id);
        return found == interfaces.end() ? nullptr : &found->second;
    }
    std::int32_t interfaceOpenIn(std::int32_t componentId) const override {
        const auto found = opened.find(componentId);
        return found == opened.end() ? -1 : found->second.first;
    }
    // The -1 for nothing open stays apart from type 0, which has a meaning of its own to the walk.
    std::int32_t interfaceOpenTypeIn(std::int32_t componentId) const override {
        const auto found = opened.find(componentId);
        return found == opened.end() ? -1 : found->second.second;
    }
    ComponentHandle liveSlotRoot(std::int32_t slot) const override {
        const auto found = slots.find(slot);
        return found == slots.end() ? ComponentHandle() : found->second;
    }
    void queueEvent(InterfaceInputEvent event) override { queued.push_back(std::move(event)); }
    // Release and timer events stay, as only the script queue is touched. A full removal also
    // clears the hover mark of each component that loses an event, so that it can hear the pointer
    // arrive again.
    void removeQueuedMouseEvents(bool onlyWheelEvents) override {
        std::erase_if(queued, [onlyWheelEvents](const InterfaceInputEvent& e) {
            if (!e.isMouseEvent || e.queue != EventQueueKind::Script) return false;
            // Leaves before the hover mark is touched: losing a wheel event doesn't mean the
            // pointer has left.
            if (onlyWheelEvents) return e.listener == Listener::OnScroll;
            e.component->hovered = false;
            return true;
        });
    }
    void addPointerRecord(const ComponentHandle& c, std::int32_t x, std::int32_t y,
                          std::int32_t kind) override {
        records.push_back({c->id, x, y, kind});
    }
    void clearPointerRecords() override { records.clear(); }
    void startDrag(const ComponentHandle& c, std::int32_t x, std::int32_t y) override {
        drags.push_back({c->id, x, y, 0});
    }
    void componentOp(std::int32_t option, const ComponentHandle& c, std::string_view,
                     std::int32_t) override {
        // The option goes into x and the cycle into y, so a test can work out when an op fired by
        // subtracting its start cycle.
        ops.push_back({c->id, option, cycle, 0});
    }
    void enterTargetMode(const ComponentHandle& c) override { ops.push_back({c->id, 11, cycle, 0}); }
    // Logs the request even when the answer is a failure, so a test can count attempts.
    std::int32_t startItemScriptTree(const ComponentHandle& c) override {
        itemTrees.push_back(c->id);
        return itemTreeSlot;
    }
    // Passes the running total, not capped at 32, because the walk needs it to see that ids were
    // overwritten. The pointer leads into the ring itself, so the view must not outlive the host.
    ChangeRingView changeRing(ChangeKind kind) const override {
        const Ring& ring = rings[static_cast<std::size_t>(kind)];
        return {ring.ids.data(), ring.count};
    }
    std::int32_t changeStamp(std::int32_t kind) const override {
        return stamps[static_cast<std::size_t>(kind)];
    }
    // Returns the component's own flags in place of a server entry and logs the id, which is why
    // the log has to be mutable.
    std::int32_t componentFlags(const Component& c) const override {
        flagLookups.push_back(c.id);
        return c.flags;
    }
    std::vector<std::int32_t> drawnOverlaySlots() const override { return drawnSlots; }
    std::vector<std::int32_t> liveOverlaySlots() const override { return liveSlots; }

    struct Ring {
        std::vector<std::int32_t> ids = std::vector<std::int32_t>(32, 0);
        std::int32_t count = 0;
        // The low five bits of the count pick the cell: the 33rd push has count 32, so it lands in
        // cell 0 over the oldest id. The count itself keeps growing.
        void push(std::int32_t id) { ids[static_cast<std::size_t>(count++ & 31)] = id; }
    };
    // One shape for four logs, so the meaning of x, y and extra depends on the vector: for pointer
    // records extra is the kind, for drags and ops it is 0.
    struct Record {
        std::int32_t id, x, y, extra;
    };

    // "name id mx,my" of the queued events of one queue, in order.
    std::vector<std::string> names(EventQueueKind kind) const {
        std::vector<std::string> out;
        for (const InterfaceInputEvent& e : queued) {
            if (e.queue != kind) continue;
            std::string text = std::string(ListenerName(e.listener)) + " " +
                               std::to_string(e.component->id);
            // Coordinates are added to mouse events only, so a timer event reads "timer 5" and an
            // over event "over 5 10,10".
            if (e.isMouseEvent)
                text += " " + std::to_string(e.mouseX) + "," + std::to_string(e.mouseY);
            out.push_back(text);
        }
        return out;
    }

    // Declared before the handler that is built on it: members are made in this order and
    // destroyed in reverse, so the client outlives the handler.
    input::test::FakeGestureClient gestureClient;
    input::TouchGestureHandler gestureHandler;
    MiniMenu* menuPtr = nullptr;
    std::int32_t cycle = 0;
    std::map<std::int32_t, std::vector<ComponentHandle>> interfaces;
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> opened;  // id, type
    std::map<std::int32_t, ComponentHandle> slots;
    // The entity-overlay trees under a game view: as last drawn, and live.
    std::vector<std::int32_t> drawnSlots;
    std::vector<std::int32_t> liveSlots;
    std::vector<InterfaceInputEvent> queued;
    std::vector<Record> records;
    std::vector<Record> drags;
    std::vector<Record> ops;  // id, option (11 target), cycle
    std::vector<std::int32_t> itemTrees;
    // The components whose server flags the walk asked for, in order.
    mutable std::vector<std::int32_t> flagLookups;
    // By default starting an item script fails; a test that needs a running tree sets a slot here.
    std::int32_t itemTreeSlot = -2;
    Ring rings[3];
    // Nothing changed yet.
    std::int32_t stamps[ChangeStampCount] = {NoChangeStamp, NoChangeStamp, NoChangeStamp,
                                             NoChangeStamp, NoChangeStamp, NoChangeStamp,
                                             NoChangeStamp, NoChangeStamp};
};

// A newer-format component of interface 1 at index, with a listener of each
// kind given (script id 100 + kind).
inline ComponentHandle NewComponent(std::int32_t index, std::int32_t type, std::int32_t x,
                                    std::int32_t y, std::int32_t width, std::int32_t height,
                                    std::initializer_list<Listener> listeners = {},
                                    std::int32_t interfaceId = 1) {
    // The interface goes in the upper 16 bits and the index in the lower, so interface 2 with
    // index 0 gives 131072. The index should match the component's place in its list.
    auto c = std::make_shared<Component>(interfaceId << 16 | index);
    c->newFormat = true;
    c->type = type;
    c->x = x;
    c->y = y;
    c->width = width;
    c->height = height;
    for (const Listener which : listeners) {
        c->listener(which) = {ScriptValue(100 + static_cast<std::int32_t>(which))};
        // Stays unset when no listener is given, which is what makes a component depend on server
        // flags.
        c->hasListeners = true;
    }
    return c;
}

// One cycle of input: what the window sent, then the walk over interface
// root, then the gesture's own step (the menu's update runs it in game).
class InputTimeline {
public:
    // Keeps a reference, so the host has to be declared before the timeline and live longer.
    explicit InputTimeline(FakeInputHost& host) : m_host(host) {}

    input::TouchGestureHandler& gestures() { return m_host.gestureHandler; }
    void beginCycle() {
        ++m_host.cycle;
        // Each cycle is 20 ms long and its input calls share one time stamp, 1020 for the first
        // cycle.
        m_timeMs += 20;
        gestures().beginTick();
        // Drops only what a single walk works out. The dragged component and the drag's time are
        // left alone, since a drag runs over many cycles.
        state.hoveredComponent.reset();
        state.tooltipComponent.reset();
        drag.dropTarget.reset();
        drag.areaSeen = false;
        drag.draggedSeen = false;
        drag.scrollActive = false;
    }
    void move(std::int32_t x, std::int32_t y) {
        // A move with a pointer down goes in as a drag, otherwise as a plain mouse move, so tests
        // can call move in both cases.
        if (gestures().pointersDown() > 0)
            gestures().pointerDragged(0, x, y, m_timeMs);
        else
            gestures().mouseMoved(x, y, m_timeMs);
    }
    void press(std::int32_t x, std::int32_t y, std::int32_t buttons = 1) {
        gestures().pointerPressed(0, buttons, x, y, m_timeMs);
    }
    void release(std::int32_t x, std::int32_t y) {
        gestures().pointerReleased(0, 1, x, y, m_timeMs);
    }
    void keyDown(std::int32_t key) { gestures().keyPressed(key, m_timeMs); }
    void keyUp(std::int32_t key) { gestures().keyReleased(key, m_timeMs); }
    void walk(std::int32_t root = 1) {
        // A new walk object each time, so whatever must last from one cycle to the next has to be
        // in state, drag, the components or the host.
        InterfaceInput input(m_host, state, drag);
        input.handleInterfaceInput(root, 0, 0, 640, 480, 0, 0);
        gestures().updateLongPress();
    }

    // Open to the tests, which set some inputs here directly, such as the wheel amount or the key
    // scope. Do so after beginCycle for anything it resets.
    InterfaceInputState state;
    InterfaceDragState drag;

private:
    FakeInputHost& m_host;
    std::uint64_t m_timeMs = 1000;
};

}  // namespace mrth::tarnwick::test
