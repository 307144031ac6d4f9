#include "tarnwick/morvith3/world/ClientWorldMapServices.h"

#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/FontServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace mrth::tarnwick {
namespace {

// The dot labels' font: "plain11_full" of the client's font table.
constexpr std::int32_t MinimapLabelFont = 0;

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

}  // namespace mrth::tarnwick
