/*
 * Passes each world-map request on to the client's minimap or world map and adds what the caller
 * leaves out: fonts, the scene and the pointer position. It keeps no state besides the client
 * reference, so effects land in those two objects. The fonts come from the loading subsystems,
 * which have to hold them before initMinimapDots or createWorldMap runs. For the world map, the
 * pointer is the gesture handler's contact 0, read afresh on each call.
 */
#include "tarnwick/morvith3/world/ClientWorldMapServices.h"

#include "tarnwick/clientlib/input/TouchGestureHandler.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/FontServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"

namespace mrth::tarnwick {
namespace {

// The dot labels' font: "plain11_full" of the client's font table.
constexpr std::int32_t MinimapLabelFont = 0;
// The world map's loading text and coordinate line: the client's first
// text font.
constexpr std::size_t WorldMapTextFont = 0;

}  // namespace

void ClientWorldMapServices::createMinimap(std::int32_t scale) {
    m_client.minimap().setScale(scale);
}

std::int32_t ClientWorldMapServices::loadMinimapSprites(Archive& sprites,
                                                        const GraphicsDefaults& defaults) {
    // No record names the map-scene set: the minimap draws no map scenes.
    return m_client.minimap().loadSprites({}, sprites, defaults);
}

void ClientWorldMapServices::initMinimapDots() {
    Minimap& minimap = m_client.minimap();
    // Dereferences the font services without a test, so this stage has to follow the one that
    // creates them.
    minimap.initDots(m_client.loadingSubsystems().fonts->font(MinimapLabelFont));
    minimap.untrimHintArrow();
}

void ClientWorldMapServices::minimapClick(const Component& component, std::int32_t x,
                                          std::int32_t y, bool inside) {
    m_client.minimap().handleClick(component, x, y, inside);
}

void ClientWorldMapServices::renderMinimap(std::int32_t plane) {
    m_client.minimap().render(plane, m_client.scene());
}

bool ClientWorldMapServices::hasWorldMap() const {
    // Judged by the loader pointer alone, since the WorldMap object itself exists either way.
    return m_client.worldMap().loader() != nullptr;
}

void ClientWorldMapServices::createWorldMap(Archive& worldMap, Archive& geography,
                                            Archive& ground) {
    // The lambda below captures this reference, which binds to the font services object and not to
    // the local name. A stored copy therefore stays valid after this method returns, for as long
    // as the font services live.
    const FontServices& fonts = *m_client.loadingSubsystems().fonts;
    // No record names the map-scene set: the map draws no map scenes, as
    // the minimap does not.
    m_client.worldMap().init(
        worldMap, geography, ground, fonts.textFont(WorldMapTextFont),
        [&fonts](std::int32_t id) { return fonts.font(id); }, {});
}

void ClientWorldMapServices::worldMapMouse(std::int32_t x, std::int32_t y, std::int32_t width,
                                           std::int32_t height, bool inside) {
    const input::TouchGestureHandler& gestures = m_client.gestureHandler();
    // Here the pointer comes first and the map's rectangle last, while addMenuEntries takes the
    // rectangle first. All are 32-bit integers, so a swapped pair would still compile.
    m_client.worldMap().processMouse(gestures.currentX(0), gestures.currentY(0), inside, x, y,
                                     width, height);
}

void ClientWorldMapServices::addWorldMapMenuEntries(std::int32_t x, std::int32_t y,
                                                    std::int32_t width, std::int32_t height) {
    const input::TouchGestureHandler& gestures = m_client.gestureHandler();
    m_client.worldMap().addMenuEntries(x, y, width, height, gestures.currentX(0),
                                       gestures.currentY(0));
}

void ClientWorldMapServices::worldMapDrag(bool pressedNow, bool held) {
    const input::TouchGestureHandler& gestures = m_client.gestureHandler();
    // handleDrag takes held before pressedNow, the reverse of this method's own parameters. Both
    // are bools, so the compiler would not notice a mix-up.
    m_client.worldMap().handleDrag(gestures.currentX(0), gestures.currentY(0), held, pressedNow);
}

void ClientWorldMapServices::triggerElementOp(std::int32_t opcode, std::int32_t elementId,
                                              std::int32_t worldCoord,
                                              std::int32_t displayCoord) {
    m_client.worldMap().triggerElementOp(opcode, elementId, worldCoord, displayCoord);
}

}  // namespace mrth::tarnwick
