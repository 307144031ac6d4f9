#pragma once
// A host of the highlight store for tests and fuzzers: a scene of 4 x 104 x
// 104 tiles of its own, a region base and zone table the test sets, and NPC,
// player and ground-item tables it fills. What the store writes into them
// (styles of NPCs, players and items, pile rebuilds) is kept for the test to
// read; scene objects carry their records themselves.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/social/HighlightHost.h"
#include "tarnwick/morvith3/social/HighlightStyle.h"

namespace mrth::test {

class FakeHighlightHost final : public tarnwick::HighlightHost {
public:
    struct Npc {
        std::int32_t typeId = 0;
        std::uint32_t spawnTag = 0;
        tarnwick::HighlightGroup group;
        tarnwick::SceneHighlight highlight;
    };
    struct Player {
        std::string name;
        tarnwick::SceneHighlight highlight;
    };
    struct Item {
        std::int32_t id = 0;
        // Null while the item shows no style.
        std::shared_ptr<const tarnwick::HighlightStyle> style;
    };

    FakeHighlightHost();

    tarnwick::Scene* scene() override { return m_scene.get(); }
    std::int32_t regionBaseX() const override { return baseX; }
    std::int32_t regionBaseY() const override { return baseY; }
    bool isInstanced() const override { return instanced; }
    tarnwick::HighlightZone instanceZone(std::int32_t plane, std::int32_t zoneX,
                                         std::int32_t zoneY) const override;
    std::int32_t instanceToTemplateCoord(std::int32_t coord) const override;
    std::int32_t bridgeAdjustedLevel(std::int32_t plane, std::int32_t x,
                                     std::int32_t y) const override;
    std::int32_t npcCount() const override { return static_cast<std::int32_t>(active.size()); }
    std::int32_t npcIndex(std::int32_t i) const override;
    std::optional<tarnwick::HighlightNpc> npc(std::int32_t slot) const override;
    tarnwick::HighlightGroup npcGroup(std::int32_t slot) const override;
    void setNpcHighlight(std::int32_t slot, const tarnwick::HighlightStyle* style) override;
    void setPlayerHighlight(std::string_view name, const tarnwick::HighlightStyle* style) override;
    void forEachGroundItem(std::int32_t plane, std::int32_t x, std::int32_t y,
                           const GroundItemVisitor& visit) override;
    bool setGroundItemHighlight(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t id,
                                const tarnwick::HighlightStyle* style) override;
    void updateGroundItemPile(std::int32_t x, std::int32_t y) override;

    // The table: slot to NPC; the active list in the order added.
    void addNpc(std::int32_t slot, std::int32_t typeId, std::uint32_t spawnTag,
                const std::string& menuName = "Guard");
    void removeNpc(std::int32_t slot);
    const Npc& npcAt(std::int32_t slot) const { return npcs.at(slot); }
    std::shared_ptr<Item> addItem(std::int32_t plane, std::int32_t x, std::int32_t y,
                                  std::int32_t id);
    void removeItems(std::int32_t plane, std::int32_t x, std::int32_t y);
    // Scene locations of the id on a layer (0 wall, 1 wall decoration, 2
    // game object, 3 ground decoration).
    void placeLocation(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t layer,
                       std::int32_t id);
    // The record of the layer's location on the tile; none when empty.
    std::optional<tarnwick::SceneHighlight> locationRecord(std::int32_t plane, std::int32_t x,
                                                           std::int32_t y,
                                                           std::int32_t layer) const;
    // The record the scene tile holds.
    tarnwick::SceneHighlight tileRecord(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    void setZone(std::int32_t plane, std::int32_t zoneX, std::int32_t zoneY,
                 tarnwick::HighlightZone zone);
    void clearZones();
    // As a client before its region has loaded: scene() answers null, so
    // the store scans nothing (the file fuzzer's speed); the location and
    // tile helpers above must not be called after.
    void dropScene() { m_scene.reset(); }

    std::int32_t baseX = 3200;
    std::int32_t baseY = 3200;
    bool instanced = false;
    std::map<std::int32_t, Npc> npcs;
    std::vector<std::int32_t> active;
    std::vector<Player> players;
    std::map<std::array<std::int32_t, 3>, std::vector<std::shared_ptr<Item>>> items;
    // Local tiles (x, y) whose plane 1 carries the bridge flag.
    std::set<std::pair<std::int32_t, std::int32_t>> bridges;
    std::vector<std::pair<std::int32_t, std::int32_t>> pileUpdates;

private:
    std::unique_ptr<tarnwick::Scene> m_scene;
    std::array<tarnwick::HighlightZone, 4 * ZonesPerSide * ZonesPerSide> m_zones;
};

}  // namespace mrth::test
