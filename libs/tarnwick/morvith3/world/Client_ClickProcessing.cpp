// The component drag after its press (dead time, dead zone, clamping, the
// drop and its packet), the touch scroll with its momentum, and what a
// release that never dragged runs.
#include <cstdlib>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {

namespace {

// These values are matched against m_gestureHandler.state(); press is shared, 7 and 8 belong to
// processClick, 9 and 10 to dragScroll.
constexpr std::int32_t ClickGesturePressed = 1;
constexpr std::int32_t ClickGestureDragging = 7;
constexpr std::int32_t ClickGestureDragReleased = 8;
constexpr std::int32_t ClickGestureScrolling = 9;
constexpr std::int32_t ClickGestureScrollReleased = 10;
constexpr std::int32_t ClickHapticKind = 4;
// Momentum keeps 97 hundredths a cycle.
constexpr std::int32_t ClickMomentumKeptPercent = 97;

}  // namespace

// Returns false for a missing or empty menu, and processClick relies on that when it calls
// menu->open without a null check of its own.
bool Client::shouldOpenMenuOnRelease() {
    MiniMenu* menu = miniMenu();
    if (menu == nullptr || menu->entryCount() == 0) return false;
    const MiniMenuEntry& entry = menu->entry(menu->defaultIndex());
    // One-button mode needs at least three entries: with two, only a default entry whose base
    // opcode is OpenMenuOpcode opens the menu.
    const bool wanted = (m_oneButtonMode && menu->entryCount() > 2) ||
                        MiniMenu::baseOpcode(entry.opcode) == MiniMenu::OpenMenuOpcode;
    return wanted && !menu->isShiftGuarded(entry);
}

// Takes the entry out and clears the slot before running it, so an action that leads back here
// finds nothing and the entry runs once.
void Client::runPendingDragEntry() {
    if (!m_pendingDragEntry) return;
    const MiniMenuEntry entry = std::move(*m_pendingDragEntry);
    m_pendingDragEntry.reset();
    executeMenuAction(entry.param1, entry.param2, entry.opcode, entry.identifier, entry.target,
                      entry.target.component.lock());
}

void Client::processClick() {
    MiniMenu* menu = miniMenu();
    if (menu != nullptr && menu->isOpen()) return;
    InterfaceDrag& drag = m_interfaceDrag;
    const ComponentHandle dragged = drag.dragged;
    if (!dragged) return;
    invalidateComponent(*dragged);
    // Counted before the state checks, so cycles spent in the pressed state already use up the
    // dead time. An open menu returns earlier and stops the count.
    ++drag.time;
    const std::int32_t pointerX = m_gestureHandler.currentX(0);
    const std::int32_t pointerY = m_gestureHandler.currentY(0);
    const ComponentHandle parent = drag.area;
    const std::int32_t parentScrollX = parent ? parent->scrollX : 0;
    const std::int32_t parentScrollY = parent ? parent->scrollY : 0;
    // Drop position inside the area's scrolled content, not clamped, unlike x and y below. With
    // scroll 30, area at 100, pointer 250 and grab 10 it is 30 - 100 + 240 = 170.
    const std::int32_t rx = parentScrollX - drag.areaX + (pointerX - drag.grabX);
    const std::int32_t ry = parentScrollY - drag.areaY + (pointerY - drag.grabY);
    const auto endDrag = [&drag] {
        drag.dragged.reset();
        drag.area.reset();
        drag.underPress = false;
    };

    const std::int32_t state = m_gestureHandler.state();
    if (state == ClickGesturePressed) return;
    if (state == ClickGestureDragging) {
        if (!drag.draggedSeen || !drag.areaSeen || !parent) {
            // One cycle of grace: the walk may not have met it yet.
            if (drag.time <= 1) return;
            const bool started = drag.started;
            endDrag();
            if (!started && menu != nullptr && menu->entryCount() > 0) runPendingDragEntry();
            return;
        }
        // Left edge first, then right edge, so the right edge wins. Area at 100, 200 wide,
        // component 50 wide: 280 becomes 250. A component 250 wide ends at 50, left of the area.
        std::int32_t x = std::max(drag.areaX, pointerX - drag.grabX);
        if (x + dragged->width > drag.areaX + parent->width)
            x = drag.areaX + parent->width - dragged->width;
        std::int32_t y = std::max(drag.areaY, pointerY - drag.grabY);
        if (y + dragged->height > drag.areaY + parent->height)
            y = drag.areaY + parent->height - dragged->height;
        if (drag.time > dragged->dragDeadTime && !drag.started) {
            const std::int32_t zone = dragged->dragDeadZone;
            // Either axis is enough, but the move must exceed the zone: with 5, a move of 5 does
            // nothing and 6 starts the drag. The clamped position is compared, so pointer travel
            // beyond the area's edge does not count.
            if (std::abs(x - drag.draggedX) > zone || std::abs(y - drag.draggedY) > zone) {
                if (m_gamePreferences && m_gamePreferences->hapticOnDrag().value())
                    requestHapticFeedback(ClickHapticKind);
                drag.started = true;
            }
        }
        if (drag.started && !dragged->listener(Listener::OnDrag).empty()) {
            ScriptEvent event;
            event.args = dragged->listener(Listener::OnDrag);
            event.component = dragged;
            event.mouseX = parentScrollX + (x - drag.areaX);
            event.mouseY = parentScrollY + (y - drag.areaY);
            runScriptEvent(event);
        }
        return;
    }
    if (state == ClickGestureDragReleased) {
        if (drag.started) {
            // Copied before the script runs, so the event and the packet name the same target even
            // if the script changes drag.dropTarget.
            const ComponentHandle target = drag.dropTarget;
            if (!dragged->listener(Listener::OnDragComplete).empty()) {
                ScriptEvent event;
                event.args = dragged->listener(Listener::OnDragComplete);
                event.component = dragged;
                event.mouseX = rx;
                event.mouseY = ry;
                event.dragTarget = target;
                runScriptEvent(event);
            }
            if (target && getDragParent(*dragged)) {
                (void)m_packetSender.itemDrag(dragged->id, dragged->childIndex, dragged->objectId,
                                              target->id, target->childIndex, target->objectId);
            }
        } else if (shouldOpenMenuOnRelease()) {
            // Start position plus grab offset gives back the point of the press, so the menu opens
            // there and not where the pointer was released.
            menu->open(m_gestureHandler, drag.draggedX + drag.grabX, drag.draggedY + drag.grabY);
        } else if (menu != nullptr && menu->entryCount() > 0) {
            runPendingDragEntry();
        }
        endDrag();
        return;
    }
    // Any other gesture state drops the drag without running an entry or sending a packet.
    endDrag();
}

void Client::dragScroll() {
    InterfaceDrag& drag = m_interfaceDrag;
    const ComponentHandle component = drag.scrollComponent;
    if (!component) return;
    if (!drag.scrollActive) {
        endScrollDrag();
        return;
    }
    const std::int32_t state = m_gestureHandler.state();
    if (state == ClickGesturePressed) {
        // Taken again on each pressed cycle, so the scroll starts from the offset the component
        // has when the gesture turns into scrolling.
        drag.scrollStartX = component->scrollX;
        drag.scrollStartY = component->scrollY;
        drag.scrollDeltaX = 0;
        drag.scrollDeltaY = 0;
        return;
    }
    drag.scrollChanged = false;
    if (state == ClickGestureScrolling) {
        // Total distance since the press, not a step per cycle: the target is worked out from
        // scrollStartX each time.
        drag.scrollDeltaX = m_gestureHandler.currentX(0) - m_gestureFields.pressX;
        drag.scrollDeltaY = m_gestureHandler.currentY(0) - m_gestureFields.pressY;
        drag.scrollVelocityX = 0;
        drag.scrollVelocityY = 0;
    } else {
        if (state == ClickGestureScrollReleased) {
            drag.scrollVelocityX = m_gestureHandler.takeAverageMoveX();
            drag.scrollVelocityY = m_gestureHandler.takeAverageMoveY();
        }
        drag.scrollDeltaX += drag.scrollVelocityX;
        // Integer division cuts toward zero, so momentum dies out: 100 goes to 97, then 94, and a
        // speed of 1 or -1 becomes 0.
        drag.scrollVelocityX = drag.scrollVelocityX * ClickMomentumKeptPercent / 100;
        drag.scrollDeltaY += drag.scrollVelocityY;
        drag.scrollVelocityY = drag.scrollVelocityY * ClickMomentumKeptPercent / 100;
    }
    if (drag.scrollDeltaX != 0 || drag.scrollDeltaY != 0) {
        // Content moves twice the pointer's distance, the other way: start 50 and delta 20 give
        // 10, delta 30 gives -10, held at 0. Content narrower than the view makes the upper limit
        // negative, and the outer max still yields 0.
        const std::int32_t x = std::max(
            0, std::min(drag.scrollStartX - 2 * drag.scrollDeltaX,
                        component->scrollWidth - component->width));
        const std::int32_t y = std::max(
            0, std::min(drag.scrollStartY - 2 * drag.scrollDeltaY,
                        component->scrollHeight - component->height));
        if (x != component->scrollX || y != component->scrollY) {
            component->scrollX = x;
            component->scrollY = y;
            invalidateComponent(*component);
            drag.scrollChanged = true;
        }
    }
    if (drag.scrollChanged) return;
    // Nothing moved, either because the speed ran out or an edge was reached, so leftover momentum
    // is dropped. A finger still scrolling keeps the drag alive; otherwise it ends here.
    drag.scrollVelocityX = 0;
    drag.scrollVelocityY = 0;
    if (state != ClickGestureScrolling) endScrollDrag();
}

}  // namespace mrth::tarnwick
