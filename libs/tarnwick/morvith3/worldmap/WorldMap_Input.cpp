// The world map under the pointer: hover events of its elements, their
// menu options, the hovered tile with the double click and the staff tile,
// and the drag.
#include <cmath>
#include <cstdlib>

#include "core/MonotonicTime.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/WorldMapElement.h"
#include "tarnwick/morvith3/worldmap/WorldMapHost.h"
#include "tarnwick/morvith3/worldmap/WorldmapAreaMetadata.h"

namespace mrth::tarnwick {
namespace {

// Hover triggers: entering, leaving, staying over an element.
constexpr std::int32_t HoverEnterTrigger = 15;
constexpr std::int32_t HoverLeaveTrigger = 16;
constexpr std::int32_t HoverStayTrigger = 17;

// Carries the id with both packed coordinates, so a script can tell apart two instances of the
// same element.
ScriptValue elementValue(const WorldMapElement& element) {
    return ScriptValue::element(element.getElementId(), element.m_worldCoord.packed(),
                                element.m_displayCoord.packed());
}

}  // namespace

// The zoom must be above 0, as both sizes are divided by it. The tiles count from the area's
// minimum corner, and bottom is the smaller y. A width of 500 at zoom 2 with centre 300 and margin
// 1 gives 250 tiles, from 174 to 426.
WorldMap::ViewTiles WorldMap::viewTiles(std::int32_t width, std::int32_t height,
                                        std::int32_t margin) const {
    const auto w = static_cast<std::int32_t>(std::ceil(static_cast<float>(width) / m_zoom));
    const auto h = static_cast<std::int32_t>(std::ceil(static_cast<float>(height) / m_zoom));
    return {m_centreX - w / 2 - margin, m_centreY - h / 2 - margin, m_centreX + w / 2 + margin,
            m_centreY + h / 2 + margin};
}

std::vector<WorldMap::ElementHandle> WorldMap::elementsUnder(std::int32_t x, std::int32_t y,
                                                             std::int32_t width,
                                                             std::int32_t height,
                                                             std::int32_t pointerX,
                                                             std::int32_t pointerY) const {
    // viewTiles divides by the zoom, so a zoom that is not positive must end here.
    if (!m_areaData || !m_areaData->isLoaded() || !(m_zoom > 0.0f)) return {};
    // One tile more on each side than draw uses.
    const ViewTiles tiles = viewTiles(width, height, 1);
    const WorldMapAreaData::Elements hits = m_areaData->elementsAt(
        tiles.left, tiles.bottom, tiles.right, tiles.top, x, y, width, height, pointerX, pointerY);
    return {hits.begin(), hits.end()};
}

// The scripts get the element first, then the pointer's x and y.
void WorldMap::runElementEvent(std::int32_t trigger, const WorldMapElement& element,
                               std::int32_t pointerX, std::int32_t pointerY) {
    ScriptEvent event;
    event.trigger = trigger;
    event.args = {elementValue(element), ScriptValue(pointerX), ScriptValue(pointerY)};
    m_host.runScriptEvent(event);
}

// One step of the map: the zoom and scroll animations move first, so the hit test uses the new
// view, then the hover events run. The animations go on with the pointer outside, but the hovered
// set is left as it was.
void WorldMap::processMouse(std::int32_t pointerX, std::int32_t pointerY, bool pointerInside,
                            std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
    if (!isLoaderReady()) return;
    updateZoom();
    updateScroll();
    if (!pointerInside) return;

    std::vector<ElementHandle> under;
    // During a scroll or a drag the list stays empty, so every element hovered before gets its
    // leave event below and none gets an enter event.
    if (!hasScrollTarget() && !dragging())
        under = elementsUnder(x, y, width, height, pointerX, pointerY);
    std::map<std::int32_t, ElementHandle> hovered;
    for (const ElementHandle& element : under) {
        const std::int32_t id = element->getElementId();
        // Hovering is tracked by id, and emplace keeps the first instance. Events still run for
        // each instance: two new instances of one id both get the enter event, since
        // m_hoveredElements still holds the last frame's set.
        hovered.emplace(id, element);
        runElementEvent(m_hoveredElements.contains(id) ? HoverStayTrigger : HoverEnterTrigger,
                        *element, pointerX, pointerY);
    }
    // The set is swapped before the leave events run: a script they start
    // sees this frame's set.
    std::map<std::int32_t, ElementHandle> previous = std::move(m_hoveredElements);
    m_hoveredElements = std::move(hovered);
    for (const auto& [id, element] : previous) {
        if (!m_hoveredElements.contains(id))
            runElementEvent(HoverLeaveTrigger, *element, pointerX, pointerY);
    }
}

// Only the first element under the pointer that has a type and at least one option that is not
// empty adds entries.
void WorldMap::addMenuEntries(std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, std::int32_t pointerX, std::int32_t pointerY) {
    if (!isLoaderReady()) return;
    for (const ElementHandle& element : elementsUnder(x, y, width, height, pointerX, pointerY)) {
        const MapElementType* const type = getMapElementType(element->getElementId());
        if (type == nullptr) continue;
        bool any = false;
        for (const std::string& option : type->m_menuActions) any = any || !option.empty();
        if (!any) continue;
        // Options are added from the last to the first. An empty one is skipped without moving the
        // others, so each option keeps the action code of its own index, the one triggerElementOp
        // turns back into a trigger.
        for (std::int32_t i = ElementOptions - 1; i >= 0; --i) {
            const std::string& option = type->m_menuActions[static_cast<std::size_t>(i)];
            if (option.empty()) continue;
            m_host.addMenuEntry(option, type->m_secondaryName,
                                m_menuActions[static_cast<std::size_t>(i)], element->getElementId(),
                                element->m_worldCoord.packed(), element->m_displayCoord.packed());
        }
        // Ends after one element, so elements lying beneath it add nothing.
        return;
    }
}

// The reverse of addMenuEntries: the code FirstElementAction + 2 starts the trigger
// FirstMapElementTrigger + 2. A code outside the ElementOptions range starts ComponentTrigger with
// the same argument.
void WorldMap::triggerElementOp(std::int32_t actionCode, std::int32_t elementId,
                                std::int32_t worldCoord, std::int32_t displayCoord) {
    ScriptEvent event;
    const std::int32_t option = actionCode - FirstElementAction;
    event.trigger = option >= 0 && option < ElementOptions
                        ? ScriptEvent::FirstMapElementTrigger + option
                        : ScriptEvent::ComponentTrigger;
    event.args = {ScriptValue::element(elementId, worldCoord, displayCoord)};
    m_host.runScriptEvent(event);
}

// Finds the tile under the pointer and acts on a press there. The press time and position must
// still be those of the press before, so handleDrag calls this first and stores the new press
// afterwards.
void WorldMap::updateView(std::int32_t pointerX, std::int32_t pointerY, bool pressed,
                          std::int64_t nowMs) {
    // Cleared on each call, so handleDrag sees only what this press did.
    m_doubleClickSent = false;
    if (!m_currentArea || !(m_zoom > 0.0f)) {
        m_hoveredCoord = NoCoord;
        return;
    }
    const WorldmapAreaMetadata& area = *m_currentArea;
    const float z = m_zoom;
    // The pointer's distance in tiles from the middle of the last drawn rectangle. With the left
    // edge at 100, 200 visible tiles, zoom 2 and the pointer at 340, it is (240 - 200) / 2, or 20
    // tiles to the right.
    const float offsetX = (static_cast<float>(pointerX - m_lastLeft) -
                           static_cast<float>(m_visibleWidth) * z * 0.5f) /
                          z;
    const float offsetY = (static_cast<float>(pointerY - m_lastTop) -
                           static_cast<float>(m_visibleHeight) * z * 0.5f) /
                          z;
    const auto displayX = static_cast<std::int32_t>(
        area.minSquareX() * SquareTiles +
        static_cast<std::int64_t>(static_cast<float>(m_centreX) + offsetX));
    // The offset is subtracted here and added for x, because screen y grows down and display y
    // grows up.
    const auto displayY = static_cast<std::int32_t>(
        area.minSquareY() * SquareTiles +
        static_cast<std::int64_t>(static_cast<float>(m_centreY) - offsetY));
    m_hoveredCoord = area.fromDisplayCoord(displayX, displayY);
    // A tile that no sub-area holds gives no coordinate, so a press there sends nothing.
    if (m_hoveredCoord.isNone() || !pressed) return;

    if (m_host.rightsLevel() >= StaffRightsLevel && m_host.keyHeld(TeleportKeyA) &&
        m_host.keyHeld(TeleportKeyB)) {
        // The staff press comes before the double-click test and leaves m_doubleClickSent false,
        // so handleDrag stores it like an ordinary press.
        m_host.sendTilePosition(m_hoveredCoord.x, m_hoveredCoord.y, m_hoveredCoord.plane);
        return;
    }
    // Only the second press of a double click sends.
    if (nowMs - m_pressTimeMs > DoubleClickMs ||
        std::abs(pointerX - m_pressX) > DoubleClickPixels ||
        std::abs(pointerY - m_pressY) > DoubleClickPixels) {
        return;
    }
    (void)m_host.packetSender().worldMapView(m_hoveredCoord.packed());
    m_pressTimeMs = 0;
    m_doubleClickSent = true;
}

// While the button is held, the centre follows the pointer from an anchor taken at the press. The
// tile is worked out before the drag moves the centre, so a press acts on the view the user saw.
void WorldMap::handleDrag(std::int32_t pointerX, std::int32_t pointerY, bool held, bool pressed) {
    const auto now = static_cast<std::int64_t>(GetMonotonicTimeMs());
    updateView(pointerX, pointerY, pressed, now);

    // A scroll, a released button or a gesture ends the drag. The anchor stays at -1 until a new
    // press, so holding the button on after a scroll does not start the drag again.
    if (hasScrollTarget() || (!held && !pressed) || m_host.gestureDragging()) {
        m_dragAnchorX = m_dragAnchorY = -1;
    } else {
        if (pressed) {
            // The anchor is the map's centre at the press, not the pointer's position, which the
            // host keeps.
            m_dragAnchorX = m_centreX;
            m_dragAnchorY = m_centreY;
        }
        // Each frame starts from the anchor and the whole distance since the press, so cut-off
        // fractions do not add up. With the anchor at 300, the pointer 40 pixels to the right and
        // a target zoom of 2, the centre goes to 280.
        if (dragging() && m_targetZoom > 0.0f) {
            // The map follows the pointer; screen y grows down, view y up.
            m_centreX =
                m_dragAnchorX - static_cast<std::int32_t>(
                                    static_cast<float>(pointerX - m_host.pressX()) / m_targetZoom);
            m_centreY =
                m_dragAnchorY + static_cast<std::int32_t>(
                                    static_cast<float>(pointerY - m_host.pressY()) / m_targetZoom);
        }
    }
    // The press that completed a double click leaves the press time at 0,
    // so that a third press begins a new pair.
    if (pressed) {
        m_pressTimeMs = m_doubleClickSent ? 0 : now;
        m_pressX = pointerX;
        m_pressY = pointerY;
    }
}

}  // namespace mrth::tarnwick
