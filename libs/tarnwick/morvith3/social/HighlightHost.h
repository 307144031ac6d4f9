#pragma once
// What the highlight store reads and writes of the game client: the loaded
// region (its base, the instanced flag and zone table, the bridge flags),
// the NPC and player tables, the ground items of the region's tiles and
// the scene. The game client implements it; tests and the fuzzers fake it.
//
// Logic thread only. Local positions are plane 0..3, x and y 0..103.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "tarnwick/morvith3/social/HighlightGroup.h"

namespace mrth::tarnwick {

class Scene;
struct HighlightStyle;

// One entry of an instanced region's zone table; every field -1 when the
// position is empty.
struct HighlightZone {
    std::int32_t templateZoneX = -1;
    std::int32_t templateZoneY = -1;
    std::int32_t templatePlane = -1;
    std::int32_t rotation = -1;

    bool empty() const {
        return templateZoneX == -1 || templateZoneY == -1 || templatePlane == -1 || rotation == -1;
    }
};

// An NPC of the table: the type it was given (not a multi-NPC transform)
// and its spawn tag.
struct HighlightNpc {
    std::int32_t typeId = 0;
    std::uint32_t spawnTag = 0;
};

class HighlightHost {
public:
    static constexpr std::int32_t ZonesPerSide = 13;

    virtual ~HighlightHost() = default;

    // The scene of the loaded region; null before the first.
    virtual Scene* scene() = 0;
    virtual std::int32_t regionBaseX() const = 0;
    virtual std::int32_t regionBaseY() const = 0;
    virtual bool isInstanced() const = 0;
    // Zone x and y 0..12.
    virtual HighlightZone instanceZone(std::int32_t plane, std::int32_t zoneX,
                                       std::int32_t zoneY) const = 0;
    // The template world coordinate of an instance coordinate (packed);
    // any other coordinate unchanged.
    virtual std::int32_t instanceToTemplateCoord(std::int32_t coord) const = 0;
    // The plane below on a bridge tile.
    virtual std::int32_t bridgeAdjustedLevel(std::int32_t plane, std::int32_t x,
                                             std::int32_t y) const = 0;

    // The active NPC list: its size and its i-th slot index.
    virtual std::int32_t npcCount() const = 0;
    virtual std::int32_t npcIndex(std::int32_t i) const = 0;
    // The NPC in a slot 0..65535; none when empty.
    virtual std::optional<HighlightNpc> npc(std::int32_t slot) const = 0;
    // HighlightGroup::fromNpc of the NPC in the slot.
    virtual HighlightGroup npcGroup(std::int32_t slot) const = 0;
    // The style the NPC shows, or none.
    virtual void setNpcHighlight(std::int32_t slot, const HighlightStyle* style) = 0;
    // Every player whose display name is the name, byte for byte.
    virtual void setPlayerHighlight(std::string_view name, const HighlightStyle* style) = 0;

    // The ground items of a local tile: id and handle of each.
    using GroundItemVisitor =
        std::function<void(std::int32_t id, const std::shared_ptr<const void>& item)>;
    virtual void forEachGroundItem(std::int32_t plane, std::int32_t x, std::int32_t y,
                                   const GroundItemVisitor& visit) = 0;
    // The style of every item of that id on the tile; false when it holds
    // none.
    virtual bool setGroundItemHighlight(std::int32_t plane, std::int32_t x, std::int32_t y,
                                        std::int32_t id, const HighlightStyle* style) = 0;
    // Client::updateGroundItemPile: the displayed pile of the tile on the
    // current plane.
    virtual void updateGroundItemPile(std::int32_t x, std::int32_t y) = 0;
};

}  // namespace mrth::tarnwick
