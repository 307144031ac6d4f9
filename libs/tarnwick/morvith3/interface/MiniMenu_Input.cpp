// The menu's per-cycle step: resolving the gesture, opening at the pointer,
// choosing a row, running an entry and closing.
#include "tarnwick/clientlib/input/TouchGestureHandler.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"

namespace mrth::tarnwick {

namespace {

// States of the gesture handler that the menu reads or sets. A tap (2) either runs the default
// entry and becomes 3, or becomes 4 to open the menu.
constexpr std::int32_t MenuGestureIdle = 0;
constexpr std::int32_t MenuGestureTap = 2;
constexpr std::int32_t MenuGestureTapHandled = 3;
constexpr std::int32_t MenuGestureMenuPress = 4;
constexpr std::int32_t MenuGestureMenuPressMouse = 5;
constexpr std::int32_t MenuGestureAnchored = 12;
constexpr std::int32_t MenuGestureEnded = 17;
constexpr std::uint16_t MenuCategoryScene = 1;

// How far a coordinate lies outside [low, low + size); 0 inside.
std::int32_t menuDistanceOutside(std::int32_t p, std::int32_t low, std::int32_t size) {
    if (p < low) return low - p;
    // With low 100 and size 50, 149 is still inside and 150 lies 1 outside.
    if (p >= low + size) return p - (low + size - 1);
    return 0;
}

}  // namespace

bool MiniMenu::isShiftGuarded(const MiniMenuEntry& entry) const {
    return m_shiftGuard && isShiftActive() && (entry.style & StyleShiftGuarded) != 0;
}

void MiniMenu::update(input::TouchGestureHandler& gestures, bool componentDragActive,
                      bool openOnClick) {
    // Comes before the early returns so the cross keeps its pace while a gesture waits or a
    // component is dragged.
    advanceCross();
    if (gestures.state() != MenuGestureIdle) {
        // The scene's entries come with the next draw; the gesture waits.
        if (m_scenePending) return;
        gestures.updateLongPress();
    }
    // Has to precede the tap handling below, which takes the last entry as the default.
    sort();
    if (componentDragActive) return;

    const std::int32_t px = gestures.currentX(0);
    const std::int32_t py = gestures.currentY(0);
    if (m_open) {
        if (gestures.state() == MenuGestureTap) {
            selectAt(gestures, px, py);
        } else if (px != -1 && py != -1 &&
                   (menuDistanceOutside(px, m_x, m_width) > CloseMarginPixels ||
                    menuDistanceOutside(py, m_y, m_height) > CloseMarginPixels)) {
            close(gestures);
            m_host.markAreaForRedraw(m_x, m_y, m_width, m_height);
        }
        return;
    }

    switch (gestures.state()) {
        case MenuGestureTapHandled:
            // The tap was dealt with in an earlier step; the gesture is ended here.
            gestures.setState(MenuGestureEnded);
            return;
        case MenuGestureTap: {
            bool openIt = false;
            if (m_count > 0) {
                const MiniMenuEntry& entry = m_entries[static_cast<std::size_t>(defaultIndex())];
                // An opcode 1007, lowered or not (3007 becomes 1007), opens the menu even with
                // openOnClick off. Otherwise it takes more than two entries, and a default entry
                // that neither is Shift-guarded nor forbids opening by tap.
                openIt = (openOnClick && m_count > 2 && !isShiftGuarded(entry) &&
                          (entry.style & StyleNoTapOpen) == 0) ||
                         baseOpcode(entry.opcode) == OpenMenuOpcode;
            }
            if (!openIt) {
                if (m_count > 0) executeEntry(gestures, defaultIndex());
                // Replaces the ended state that executeEntry sets, so the gesture ends in a later
                // update.
                gestures.setState(MenuGestureTapHandled);
                return;
            }
            gestures.setState(MenuGestureMenuPress);
            break;
        }
        case MenuGestureMenuPress:
        case MenuGestureMenuPressMouse:
            break;
        default:
            return;
    }
    const Rect view = m_host.viewportBounds();
    const bool inView = px >= view.x && px <= view.x + view.width && py >= view.y &&
                        py <= view.y + view.height;
    if (m_count > 0 && inView) {
        open(gestures, px, py);
    } else {
        // With no entries, or a pointer outside the viewport, the press is dropped rather than
        // left to try again each cycle.
        gestures.setState(MenuGestureEnded);
    }
}

void MiniMenu::open(input::TouchGestureHandler& gestures, std::int32_t x, std::int32_t y) {
    // The box must be placed before the menu counts as open, since drawing, row tests and the
    // closing distance all use it.
    layout(x, y);
    m_host.resolveMenuTile(x, y);
    m_open = true;
    ++m_changes;
    // selectAt runs no row in this state, so the press that opened the menu cannot also choose
    // from it.
    gestures.setState(MenuGestureMenuPress);
    m_host.runMenuTrigger(OpenTrigger);
    if (m_host.hapticOnOpen()) m_host.requestHaptic(HapticKind);
}

void MiniMenu::close(input::TouchGestureHandler& gestures) {
    if (!m_open) return;
    m_open = false;
    ++m_changes;
    m_hoveredRow = -1;
    // An anchored gesture keeps its state, and the close trigger is not run for it.
    if (gestures.state() == MenuGestureAnchored) return;
    gestures.setState(MenuGestureEnded);
    m_host.runMenuTrigger(CloseTrigger);
}

void MiniMenu::selectAt(input::TouchGestureHandler& gestures, std::int32_t x, std::int32_t y) {
    if (!m_open) return;
    for (std::int32_t i = 0; i < m_count; ++i) {
        const std::int32_t top = rowTop(i);
        if (x > m_x && x < m_x + m_width && y >= top && y <= top + m_rowHeight - 1 &&
            gestures.state() != MenuGestureMenuPress) {
            executeEntry(gestures, i);
            // Leaving the loop at once matters: the action may have refilled the entries, so
            // m_count and the rows can no longer be relied on.
            break;
        }
    }
    // A tap beside the rows runs nothing but still closes the menu. The box fields survive
    // closing, so the area can be marked afterwards.
    close(gestures);
    m_host.markAreaForRedraw(m_x, m_y, m_width, m_height);
}

void MiniMenu::executeEntry(input::TouchGestureHandler& gestures, std::int32_t index) {
    if (index < 0 || index >= m_count) return;
    std::int32_t clickX = -1;
    std::int32_t clickY = -1;
    // The cross belongs where the press began, not where the pointer is now; read before the
    // action runs.
    m_host.lastPressPosition(clickX, clickY);
    // A copy: the action may refill the menu.
    const MiniMenuEntry entry = m_entries[static_cast<std::size_t>(index)];
    ComponentHandle component = entry.target.component.lock();
    // An attached component that was replaced since the entry was made is found again by packed id
    // (param2) and child index (param1). A detached one that is gone stays empty.
    if (!component && entry.target.componentState == 2)
        component = m_host.findComponent(entry.param2, entry.param1);
    m_host.executeMenuAction(entry, component);
    // Lowering is removed first, so a walk lowered to 2023 is looked up as 23 and keeps its
    // categories.
    if ((opcodeCategories(baseOpcode(entry.opcode)) & MenuCategoryScene) != 0) {
        showClickCross(clickX, clickY, 1, entry.target.text, entry.option);
        if (m_host.hapticOnOp()) m_host.requestHaptic(HapticKind);
    }
    gestures.setState(MenuGestureEnded);
}

}  // namespace mrth::tarnwick
