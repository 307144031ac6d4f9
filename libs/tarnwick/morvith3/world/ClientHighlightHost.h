#pragma once
// The highlight store's view of the client: the loaded region and its zone
// table, the NPC and player tables, the ground items of the region's tiles
// and the scene. NPCs and players keep a copy of their style's record;
// ground items a record with the style's priority.
//
// Logic thread only.

#include <memory>

#include "tarnwick/morvith3/social/HighlightHost.h"

namespace mrth::tarnwick {

class Client;
struct GroundItemHighlight;

class ClientHighlightHost final : public HighlightHost {
public:
    explicit ClientHighlightHost(Client& client) : m_client(client) {}

    // What an item holds of the style it shows; null for none.
    static std::shared_ptr<const GroundItemHighlight> itemHighlight(const HighlightStyle* style);

    Scene* scene() override;
    std::int32_t regionBaseX() const override;
    std::int32_t regionBaseY() const override;
    bool isInstanced() const override;
    HighlightZone instanceZone(std::int32_t plane, std::int32_t zoneX,
                               std::int32_t zoneY) const override;
    std::int32_t instanceToTemplateCoord(std::int32_t coord) const override;
    std::int32_t bridgeAdjustedLevel(std::int32_t plane, std::int32_t x,
                                     std::int32_t y) const override;
    std::int32_t npcCount() const override;
    std::int32_t npcIndex(std::int32_t i) const override;
    std::optional<HighlightNpc> npc(std::int32_t slot) const override;
    HighlightGroup npcGroup(std::int32_t slot) const override;
    void setNpcHighlight(std::int32_t slot, const HighlightStyle* style) override;
    void setPlayerHighlight(std::string_view name, const HighlightStyle* style) override;
    void forEachGroundItem(std::int32_t plane, std::int32_t x, std::int32_t y,
                           const GroundItemVisitor& visit) override;
    bool setGroundItemHighlight(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t id,
                                const HighlightStyle* style) override;
    void updateGroundItemPile(std::int32_t x, std::int32_t y) override;

private:
    Client& m_client;
};

}  // namespace mrth::tarnwick
