#include "tarnwick/morvith3/world/ClientWorldChanges.h"

#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GroundItem.h"

namespace mrth::tarnwick {

void ClientWorldChanges::setScriptActiveLocation(const LocRef& location) {
    m_client.scriptVM().setActiveLoc(location);
}

void ClientWorldChanges::setScriptActiveGroundItem(std::int32_t coord,
                                                   const std::shared_ptr<GroundItem>& item) {
    // A weak reference: an item taken from the tile reads as gone.
    m_client.scriptVM().setActiveGroundItem(coord, item);
}

void ClientWorldChanges::setScriptActiveCoord(std::int32_t coord) {
    m_client.scriptVM().activeCoord = coord;
}

void ClientWorldChanges::runTriggerScript(std::int32_t trigger, std::int32_t id,
                                          std::int32_t category) {
    (void)m_client.runTriggerScript(trigger, id, category);
}

void ClientEntityTriggers::setScriptActivePlayer(std::int32_t index) {
    m_client.scriptVM().setActivePlayer(index);
}

void ClientEntityTriggers::setScriptActiveNpc(std::int32_t index) {
    m_client.scriptVM().setActiveNpc(index);
}

void ClientEntityTriggers::setScriptActiveCoord(const Coord& coord) {
    if (coord.plane < 0) {
        m_client.scriptVM().activeCoord = -1;
        return;
    }
    m_client.scriptVM().setActiveCoord(coord.plane, coord.x, coord.y);
}

void ClientEntityTriggers::runTriggerScript(std::int32_t trigger, std::int32_t id,
                                            std::int32_t category) {
    (void)m_client.runTriggerScript(trigger, id, category);
}

}  // namespace mrth::tarnwick
