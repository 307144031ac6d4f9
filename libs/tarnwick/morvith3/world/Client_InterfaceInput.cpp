// The interface steps of the logged-in cycle: the input walk over the root
// interface through the client, the three script-event queues and their
// runner, the pointer records, the tree listeners and the hover and
// tooltip marks.
#include <algorithm>

#include "core/LogManager.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceInput.h"
#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/ServerValueState.h"

namespace mrth::tarnwick {

namespace {

// Passes of runInterfaceSteps that the tooltip counter must reach before shownTooltip returns a
// component. The counter moves by one each pass, so it is a delay in cycles, not in milliseconds.
constexpr std::int32_t InputTooltipDelayCycles = 50;

// Built from the ring's data pointer and its count, with no ids copied here, so the ring has to
// outlive the view and must not be resized while the view is read.
ChangeRingView inputViewOf(const ChangeRing& ring) {
    return {ring.ids.data(), ring.count};
}

// Same count, kinds and values, element by element.
bool inputSameArguments(const std::vector<ScriptValue>& a, const std::vector<ScriptValue>& b) {
    return a == b;
}

}  // namespace

// Adapter through which the input walk reaches the client. Being nested in Client, it can use
// private members, so the walk itself depends only on the InterfaceInputHost interface. It holds a
// plain reference, and handleInterfaceInput stores the one instance in the client it refers to.
class Client::InputHost final : public InterfaceInputHost {
public:
    explicit InputHost(Client& client) : m_client(client) {}

    input::TouchGestureHandler& gestures() override { return m_client.m_gestureHandler; }
    MiniMenu* menu() override { return m_client.miniMenu(); }
    std::int32_t interfaceCycle() const override { return m_client.m_interfaceCycle; }
    std::int32_t transmitCycle() const override { return m_client.m_transmitCycle; }
    std::int32_t gameCycle() const override { return m_client.m_cycleCount; }
    const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t id) override {
        return m_client.loadInterfaceList(id);
    }
    std::int32_t interfaceOpenIn(std::int32_t componentId) const override {
        return m_client.interfaceOpenIn(componentId);
    }
    // Gives -1 when nothing is open under the component, which keeps that case apart from type 0,
    // a real type.
    std::int32_t interfaceOpenTypeIn(std::int32_t componentId) const override {
        const auto found = m_client.m_openSubInterfaces.find(componentId);
        return found != m_client.m_openSubInterfaces.end() ? found->second.type : -1;
    }
    ComponentHandle liveSlotRoot(std::int32_t slot) const override {
        return m_client.liveSlotRoot(slot);
    }
    bool isComponentHidden(const Component& component) const override {
        return Client::isComponentHidden(component);
    }
    std::int32_t componentFlags(const Component& component) const override {
        return m_client.getComponentFlags(component);
    }
    // Nothing runs here. The event is packed and put in one of three queues, which
    // runInterfaceSteps empties after the walk, so the scripts cannot change the tree while the
    // walk is still going over it.
    void queueEvent(InterfaceInputEvent event) override {
        ScriptEvent script;
        // Has to come before the next line, which moves the component handle out of the event; in
        // the other order this would read through a moved-from handle.
        script.args = event.component->listener(event.listener);
        script.component = std::move(event.component);
        script.isMouseEvent = event.isMouseEvent;
        script.mouseX = event.mouseX;
        script.mouseY = event.mouseY;
        script.keyCode = event.keyCode;
        script.keyChar = event.keyChar;
        // The queue chosen decides when the script runs within the pass: timer events first, then
        // release events, then the component queue.
        switch (event.queue) {
            case EventQueueKind::Timer:
                m_client.m_timerEventQueue.push_back(std::move(script));
                break;
            case EventQueueKind::Release:
                m_client.m_releaseEventQueue.push_back(std::move(script));
                break;
            case EventQueueKind::Script:
                m_client.m_componentEventQueue.push_back(std::move(script));
                break;
        }
    }
    void removeQueuedMouseEvents(bool onlyWheelEvents) override {
        m_client.removeQueuedMouseEvents(onlyWheelEvents);
    }
    void addPointerRecord(const ComponentHandle& component, std::int32_t x, std::int32_t y,
                          std::int32_t kind) override {
        ComponentPointerEvent record;
        record.x = x;
        record.y = y;
        record.kind = kind;
        record.component = component;
        m_client.m_pointerRecords.push_back(std::move(record));
    }
    void clearPointerRecords() override { m_client.clearPointerRecords(); }
    void startDrag(const ComponentHandle& component, std::int32_t x, std::int32_t y) override {
        m_client.startDrag(component, x, y);
    }
    void startScrollDrag(const ComponentHandle& component) override {
        m_client.startScrollDrag(component);
    }
    void endScrollDrag() override { m_client.endScrollDrag(); }
    void markForRedraw(const Component& component) override {
        m_client.invalidateComponent(component);
    }
    bool updateTextField(Component& component) override {
        return m_client.updateTextField(component);
    }
    // Returns true only when the component has a web message and its update reported a change. The
    // component is then redrawn and its children are laid out again.
    bool updateSpecialContent(Component& component) override {
        if (!component.webMessage || !component.updateWebMessage()) return false;
        m_client.invalidateComponent(component);
        m_client.m_interfaceUpdates->layoutChildren(component);
        return true;
    }
    // Returns the grid slot that holds the new tree, or -2 both when no slot is free and when the
    // item script fails. On a failed script the slot goes back to the grid, so it is not used up.
    std::int32_t startItemScriptTree(const ComponentHandle& component) override {
        const std::int32_t slot = m_client.m_tileSlotGrid.allocateEntry();
        if (slot < 0) return -2;
        // Set before the script runs, so the component already names its slot while the script
        // builds the tree there.
        component->hostedSlot = slot;
        if (!m_client.scriptVM().runItemScript(component)) {
            m_client.m_tileSlotGrid.freeEntry(slot);
            return -2;
        }
        // The script may succeed without leaving a live root in the slot. There is then nothing to
        // lay out, but the slot is still returned.
        if (const ComponentHandle root = m_client.liveSlotRoot(slot))
            m_client.layoutHostedSlot(root, *component, false);
        return slot;
    }
    void componentOp(std::int32_t option, const ComponentHandle& component,
                     std::string_view opBase, std::int32_t objectId) override {
        m_client.componentOp(option, component, opBase, objectId);
    }
    // The target carries just the object id; the component is named by its child index and id, and
    // its handle goes along as the source.
    void enterTargetMode(const ComponentHandle& component) override {
        MiniMenuTarget target;
        target.itemId = component->objectId;
        m_client.enterTargetModeFrom(component->childIndex, component->id, target, component);
    }
    // The picking ran for the pointer in window pixels from the game view's
    // corner: the origin given makes the hover point that one.
    void addSceneEntries(std::int32_t x, std::int32_t y) override {
        std::int32_t sceneX = 0;
        std::int32_t sceneY = 0;
        // The origin passed on is the canvas point minus the scene point. If x is 500 and the
        // conversion yields sceneX 480, the origin is 20.
        m_client.canvasToSceneClick(x, y, sceneX, sceneY);
        m_client.addSceneEntries(x, y, x - sceneX, y - sceneY);
    }
    void minimapClick(const Component& component, std::int32_t x, std::int32_t y,
                      bool inside) override {
        m_client.m_loadingSubsystems->worldMap->minimapClick(component, x, y, inside);
    }
    void worldMapMouse(const Component& component, std::int32_t x, std::int32_t y,
                       bool inside) override {
        m_client.m_loadingSubsystems->worldMap->worldMapMouse(x, y, component.width,
                                                              component.height, inside);
    }
    void worldMapMenuEntries(const Component& component, std::int32_t x, std::int32_t y) override {
        m_client.m_loadingSubsystems->worldMap->addWorldMapMenuEntries(x, y, component.width,
                                                                       component.height);
    }
    void worldMapDrag(bool pressedNow, bool held) override {
        m_client.m_loadingSubsystems->worldMap->worldMapDrag(pressedNow, held);
    }
    // The trees the last frame's overlay pass drew, in its order.
    std::vector<std::int32_t> drawnOverlaySlots() const override {
        return m_client.m_view.drawnAttachments;
    }
    // Every live tree of the grid; those the walk met already are skipped.
    std::vector<std::int32_t> liveOverlaySlots() const override {
        std::vector<std::int32_t> live;
        const SlotTable& slots = m_client.m_tileSlotGrid.slots();
        for (std::int32_t slot = 0; slot < slots.size(); ++slot)
            if (slots.isLive(slot)) live.push_back(slot);
        return live;
    }
    ChangeRingView changeRing(ChangeKind kind) const override {
        const ServerValueState& values = *m_client.m_serverValueState;
        switch (kind) {
            case ChangeKind::Var:
                return inputViewOf(values.varpRing);
            case ChangeKind::Inv:
                return inputViewOf(values.inventoryRing);
            case ChangeKind::Stat:
                return inputViewOf(values.statRing);
        }
        // Reached only for a value outside the three kinds above; the caller then gets an empty
        // view.
        return {};
    }
    // Maps the walk's kind number to the stamp kept for it. Only the chat stamp lives in the
    // client itself, the other seven in the server value state. An unknown kind gives 0.
    std::int32_t changeStamp(std::int32_t kind) const override {
        const ServerValueState& values = *m_client.m_serverValueState;
        switch (kind) {
            case 0:
                return m_client.m_chatStamp;
            case 1:
                return values.friendListStamp;
            case 2:
                return values.friendChannelStamp;
            case 3:
                return values.clanStamp;
            case 4:
                return values.clanChannelStamp;
            case 5:
                return values.offerStamp;
            case 6:
                return values.offerListStamp;
            case 7:
                return values.miscStamp;
            default:
                return 0;
        }
    }

private:
    Client& m_client;
};

void Client::handleInterfaceInput(std::int32_t interfaceId, std::int32_t clipX1,
                                  std::int32_t clipY1, std::int32_t clipX2, std::int32_t clipY2,
                                  std::int32_t offsetX, std::int32_t offsetY) {
    // The host is made on the first walk and then kept. The walk object is built anew for each
    // call, so whatever has to last from one pass to the next belongs in m_interfaceInput or
    // m_interfaceDrag.
    if (!m_inputHost) m_inputHost = std::make_unique<InputHost>(*this);
    // Copied before each walk, since the frame state may name another game view interface than it
    // did in the last pass.
    m_interfaceInput.gameViewInterface = m_interfaceFrame.gameViewInterface;
    InterfaceInput walk(*m_inputHost, m_interfaceInput, m_interfaceDrag);
    walk.handleInterfaceInput(interfaceId, clipX1, clipY1, clipX2, clipY2, offsetX, offsetY);
}

// One interface pass, in a fixed order: clear the marks of the last pass, walk the tree, run the
// queued scripts, handle pointer records, update menu and drags, then redraw what gained or lost
// the hover. The walk only collects; the later steps act on what it found.
void Client::runInterfaceSteps() {
    ++m_interfaceCycle;
    // The old hover and tooltip handles are held until the end of the pass, where they are
    // compared with the ones the walk finds.
    const ComponentHandle oldHovered = std::move(m_interfaceInput.hoveredComponent);
    const ComponentHandle oldTooltip = std::move(m_interfaceInput.tooltipComponent);
    m_interfaceInput.hoveredComponent.reset();
    m_interfaceInput.tooltipComponent.reset();
    // The walk has to find these again each pass; left as they were, a drop target or a seen mark
    // of the last pass would count for this one. Clearing scrollActive also lets startScrollDrag
    // work again, since it returns at once while the flag is set.
    m_interfaceDrag.dropTarget.reset();
    m_interfaceDrag.areaSeen = false;
    m_interfaceDrag.draggedSeen = false;
    m_interfaceDrag.scrollActive = false;
    if (m_interfaceDrag.dragged) m_gestureHandler.hoverAtPointer();
    MiniMenu* menu = miniMenu();
    // An open menu keeps its entries, because the user is choosing from them. A hover x of -1
    // means there is no pointer position to collect entries for.
    if (menu != nullptr && m_gestureHandler.hoverX() != -1 && !menu->isOpen())
        menu->resetToCancel();
    // A right press wants the scene's entries picked at its own point, not at
    // the one the last draw picked for.
    if (menu != nullptr && m_gestureFields.menuOpenRequested) {
        menu->setScenePressRequested(true);
        // Cleared once handed over, so one press makes one request. Without a menu the flag stays
        // set.
        m_gestureFields.menuOpenRequested = false;
    }
    // Done ahead of the walk and the scripts, so a focus they set during this pass is not dropped
    // again here.
    if (m_gestureHandler.pressHandled()) m_textInputFocus.clearFocus();

    // Wheel and pinch amounts are copied once, so the whole walk works from the same numbers. The
    // content type starts at -1, so the last pass's value does not linger.
    m_interfaceInput.pointerContentType = -1;
    m_interfaceInput.wheelAmount = m_wheelSteps;
    m_interfaceInput.pinchAmount = m_gestureFields.componentSpreadAmount;
    // With no root interface (-1) there is no walk and the map-loaded flag stays set for a later
    // pass, but the queues, records and drags below are still handled.
    if (m_rootInterface != -1) {
        handleInterfaceInput(m_rootInterface, 0, 0, canvasWidth(), canvasHeight(), 0, 0);
        clearMapLoadedFlag();
    }

    // Raised between the walk and the scripts: the walk reads the count before this step through
    // the host, and everything run below sees the one after it.
    ++m_transmitCycle;
    if (menu != nullptr) menu->sort();
    // Layout's resize events wait for this pass.
    for (ScriptEvent& event : m_queuedScriptEvents) m_componentEventQueue.push_back(std::move(event));
    // Emptied before any queue runs, so events that the scripts below add here wait for the next
    // pass and are not wiped.
    m_queuedScriptEvents.clear();
    // Each queue has its own allowance of MaxQueuedEventsPerCycle, so a flood of timer events
    // cannot keep the release or component events from running.
    runEventQueue(m_timerEventQueue);
    runEventQueue(m_releaseEventQueue);
    runEventQueue(m_componentEventQueue);

    std::vector<ComponentPointerEvent> records;
    // Swapped out first: a record added by one of the handlers goes into the emptied member and
    // waits for the next pass, and the loop's vector does not change under it.
    records.swap(m_pointerRecords);
    for (const ComponentPointerEvent& record : records) handleComponentPointerEvent(record);

    // The menu's update is given the gesture handler; without a menu the long press has to be
    // advanced directly.
    if (menu != nullptr) {
        menu->update(m_gestureHandler, isDraggingComponent(), m_oneButtonMode);
    } else {
        m_gestureHandler.updateLongPress();
    }
    // Tested after the scripts, so a drag they started or ended in this pass already counts.
    if (m_interfaceDrag.dragged) processClick();
    if (m_interfaceDrag.scrollComponent) dragScroll();

    const ComponentHandle& hovered = m_interfaceInput.hoveredComponent;
    // Both sides need a redraw, the one that lost the hover and the one that gained it. Either may
    // be empty.
    if (hovered != oldHovered) {
        if (oldHovered) invalidateComponent(*oldHovered);
        if (hovered) invalidateComponent(*hovered);
    }
    const ComponentHandle& tooltip = m_interfaceInput.tooltipComponent;
    if (tooltip) {
        // The component is redrawn in the pass that takes the counter from 49 to 50, when the
        // tooltip first shows. At 50, moving straight to another component shows its tooltip at
        // once, with no new delay.
        if (m_tooltipCounter < InputTooltipDelayCycles) {
            ++m_tooltipCounter;
            if (m_tooltipCounter == InputTooltipDelayCycles) invalidateComponent(*tooltip);
        } else if (tooltip != oldTooltip) {
            invalidateComponent(*tooltip);
        }
    } else if (m_tooltipCounter > 0) {
        // Counts down by one instead of dropping to 0. After a full 50, ten passes with no tooltip
        // component leave 40, so the next tooltip needs only ten passes to show.
        --m_tooltipCounter;
    }
}

const ComponentHandle& Client::shownTooltip() const {
    if (m_tooltipCounter < InputTooltipDelayCycles) return emptyComponentHandle();
    return m_interfaceInput.tooltipComponent;
}

void Client::runEventQueue(std::vector<ScriptEvent>& queue) {
    std::size_t run = 0;
    // By index and moved out first: the scripts may append to this queue.
    for (; run < queue.size() && run < MaxQueuedEventsPerCycle; ++run) {
        ScriptEvent event = std::move(queue[run]);
        // The component may have been removed or replaced since the event was queued, perhaps by
        // an earlier event in this loop. Such an event is dropped but still counts towards the
        // limit. Events without a component skip this test.
        if (event.component && !isChildInPlace(event.component)) continue;
        runScriptEvent(event);
    }
    // Logged a single time, as m_eventCapLogged is not cleared here; otherwise a lasting backlog
    // would write a line every cycle.
    if (run < queue.size() && !m_eventCapLogged) {
        m_eventCapLogged = true;
        LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                                   "Interface events: %zu ran this cycle, %zu wait for the next",
                                   run, queue.size() - run);
    }
    // Removes just the handled front. If 3 of 5 events were handled, the fourth becomes the first
    // of the next pass.
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(run));
}

// Works on the component queue only; the timer and release queues are left alone, as are events
// that did not come from the mouse.
void Client::removeQueuedMouseEvents(bool onlyWheelEvents) {
    std::erase_if(m_componentEventQueue, [onlyWheelEvents](const ScriptEvent& event) {
        if (!event.isMouseEvent) return false;
        if (!onlyWheelEvents) {
            // The hover script may be among the dropped events, so the component must not stay
            // marked as hovered.
            if (event.component) event.component->hovered = false;
            return true;
        }
        // A queued event does not record which listener it came from, so a wheel event is
        // recognised by arguments equal to the component's OnScroll listener.
        return event.component &&
               inputSameArguments(event.args, event.component->listener(Listener::OnScroll));
    });
}

// Undoes startScrollDrag, including the gesture handler's scroll target. With scrollActive
// cleared, another scroll drag may start in the same pass.
void Client::endScrollDrag() {
    m_interfaceDrag.scrollComponent.reset();
    m_interfaceDrag.scrollActive = false;
    m_interfaceDrag.scrollCapable = false;
    m_gestureHandler.setScrollTarget(false);
}

// Calls one kind of listener over a whole interface tree, directly and not through the queues. For
// a layer, its children come first, then the interface open in it, then its own listener. Kinds
// other than the three tested here do nothing.
void Client::runTreeListeners(std::int32_t interfaceId, std::int32_t kind) {
    Listener which = Listener::Listener1423;
    if (kind == SubInterfaceTreeKind) {
        which = Listener::OnSubChange;
    } else if (kind == 26) {
        which = Listener::Listener1432;
    } else if (kind != 23) {
        return;
    }
    // Interfaces on the current descent: a tree that holds itself ends.
    std::vector<std::int32_t> descent;
    // A std::function, because the lambda has to call itself by name.
    const std::function<void(const std::vector<ComponentHandle>&)> walkList =
        [&](const std::vector<ComponentHandle>& list) {
            // The depth counts interfaces opened inside one another; plain layer children add
            // nothing to it.
            if (descent.size() >= static_cast<std::size_t>(InterfaceInput::MaxDepth)) return;
            // A copy: the listeners may open and close interfaces.
            const std::vector<ComponentHandle> components = list;
            for (const ComponentHandle& component : components) {
                if (!component) continue;
                if (component->type == Component::TypeLayer) {
                    if (!component->children.empty()) walkList(component->children);
                    // Open sub-interfaces are looked up by component id alone, so a detached
                    // component or a child with an index is not taken for a host.
                    const std::int32_t open =
                        component->detached || component->childIndex >= 0
                            ? -1
                            : interfaceOpenIn(component->id);
                    // If interface 10 hosts 20 and 20 hosts 10 again, the inner 10 is already on
                    // the descent and is skipped. The same interface may still be met twice side
                    // by side, since it is popped after its walk.
                    if (open != -1 &&
                        std::find(descent.begin(), descent.end(), open) == descent.end()) {
                        if (const std::vector<ComponentHandle>* inner = loadInterfaceList(open)) {
                            descent.push_back(open);
                            walkList(*inner);
                            descent.pop_back();
                        }
                    }
                }
                const ListenerList& listeners = component->listener(which);
                if (listeners.empty()) continue;
                // A listener run earlier in this walk may have taken the component out of the
                // tree, while the copied list still holds it.
                if (which == Listener::OnSubChange && !isChildInPlace(component)) continue;
                ScriptEvent event;
                event.args = listeners;
                event.component = component;
                runScriptEvent(event);
            }
        };
    const std::vector<ComponentHandle>* list = loadInterfaceList(interfaceId);
    if (list == nullptr) return;
    // The starting interface counts as part of the descent, so it is not entered again from within
    // itself.
    descent.push_back(interfaceId);
    walkList(*list);
}

}  // namespace mrth::tarnwick
