#pragma once
// The client's answers to the world-change and entity hooks on the script
// side: a zone change or an entity update names the location, ground item,
// tile, player or NPC its trigger script reads through the script VM, and
// runs that script; item piles go to the scene and map-function icons to
// the minimap, highlights to the highlight store. The friend, ignore and
// channel-rank tests ask the client's lists; area sounds join the client's
// sound-effect queue and emitters. Two hooks keep the base's bodies: no
// location type says it wants triggers 37 and 38 (the definitions carry no
// such flag), and the moving entities reach the scene from the client
// itself, the hook being the tests' view of them.
//
// Logic thread only.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/world/EntityServices.h"
#include "tarnwick/morvith3/world/WorldChangeServices.h"

namespace mrth::tarnwick {

class Client;

class ClientWorldChanges final : public WorldChangeServices {
public:
    explicit ClientWorldChanges(Client& client) : m_client(client) {}

    void setScriptActiveLocation(const LocRef& location) override;
    void setScriptActiveGroundItem(std::int32_t coord,
                                   const std::shared_ptr<GroundItem>& item) override;
    void setScriptActiveCoord(std::int32_t coord) override;
    void runTriggerScript(std::int32_t trigger, std::int32_t id, std::int32_t category) override;
    // The scene's pile of the tile: each item drawn as its object's lit
    // model for its quantity.
    void addItemPile(const GroundItemPile& pile) override;
    void removeItemPile(std::int32_t plane, std::int32_t x, std::int32_t y) override;
    // The highlight store's hooks: the placed location on its layer, a new
    // ground item, each tile of a built region, an instanced region's
    // template highlights.
    void applyLocationHighlight(const LocRef& location) override;
    void applyGroundItemHighlight(const std::shared_ptr<GroundItem>& item,
                                  std::int32_t coord) override;
    void applyTileHighlight(std::int32_t plane, std::int32_t x, std::int32_t y) override;
    void applyInstancedHighlights() override;
    // The minimap's icon tables.
    void addMapFunctionIcon(std::int32_t plane, std::int32_t x, std::int32_t y,
                            std::int32_t mapElement) override;
    void removeMapFunctionIcon(const LocType& type, std::int32_t plane, std::int32_t x,
                               std::int32_t y) override;
    // The client's sound-effect queue and area sounds.
    bool queueAreaSound(const AreaSoundRequest& request) override;
    void addAreaSoundEmitter(const LocRef& location) override;

private:
    Client& m_client;
};

class ClientEntityTriggers final : public EntityServices {
public:
    explicit ClientEntityTriggers(Client& client) : m_client(client) {}

    void setScriptActivePlayer(std::int32_t index) override;
    void setScriptActiveNpc(std::int32_t index) override;
    void setScriptActiveCoord(const Coord& coord) override;
    void runTriggerScript(std::int32_t trigger, std::int32_t id, std::int32_t category) override;
    // By name or former name.
    bool isIgnored(const PlayerName& name) override;
    bool isFriend(const PlayerName& name) override;
    std::int32_t friendChannelRank(const PlayerName& name) override;
    // HighlightStore::applyToNpc.
    void applyHighlightToNpc(Npc& npc) override;

private:
    Client& m_client;
};

}  // namespace mrth::tarnwick
