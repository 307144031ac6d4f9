/*
 * Declares the adapter through which script code reaches the client by way of an abstract
 * interface. It holds one reference to the client and no state of its own, so a value read here is
 * as fresh as the client's tables. Absent things are answered with plain values instead of errors,
 * which leaves it to the caller to tell a default from a real answer.
 */
#pragma once
// The client's side of the world-object and menu-entry ops: its NPC and
// player tables, the loaded region and its scene, the ground-item lists,
// the tile under the pointer and its one menu.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/morvith3/script/ScriptWorldServices.h"

namespace mrth::tarnwick {

// Forward declarations are enough, as the header uses both types only by reference or shared
// pointer.
class Actor;
class Client;

class ClientScriptWorld final : public ScriptWorldServices {
public:
    // The client is kept by reference and must outlive this object.
    explicit ClientScriptWorld(Client& client) : m_client(client) {}

    MiniMenu* miniMenu() override;
    void setOpenMenuOnClick(bool on) override;
    std::int32_t regionBaseX() const override;
    std::int32_t regionBaseY() const override;
    std::int32_t currentLevel() const override;
    std::int32_t currentCycle() const override;
    std::int32_t bridgeAdjustedLevel(std::int32_t level, std::int32_t x,
                                     std::int32_t y) const override;
    std::int32_t visibleLevel(std::int32_t level, std::int32_t x, std::int32_t y) const override;
    std::int32_t findLocationLayer(std::int32_t level, std::int32_t x, std::int32_t y,
                                   std::int32_t id) const override;
    // Region tile under the pointer; false when either coordinate is negative.
    bool hoveredTile(std::int32_t& x, std::int32_t& y) const override;
    bool hasActor(ActorKind kind, std::int32_t slot) const override;
    std::int32_t localPlayerIndex() const override;
    std::string actorName(ActorKind kind, std::int32_t slot) const override;
    std::shared_ptr<const NpcType> npcType(std::int32_t slot) const override;
    std::string npcMenuName(std::int32_t slot) const override;
    std::int32_t npcAddTimeId(std::int32_t slot) const override;
    std::int32_t localCombatLevel() const override;
    std::int32_t pathLength(ActorKind kind, std::int32_t slot) const override;
    bool pathStep(ActorKind kind, std::int32_t slot, std::int32_t step, std::int32_t& x,
                  std::int32_t& y) const override;
    void setOverheadText(ActorKind kind, std::int32_t slot, const std::string& text,
                         std::int32_t cycles) override;
    std::int32_t groundItemCount(std::int32_t level, std::int32_t x, std::int32_t y) const override;
    // An empty reference comes back for a bad tile or index, and readGroundItem answers false for
    // it.
    GroundItemRef groundItemAt(std::int32_t level, std::int32_t x, std::int32_t y,
                               std::int32_t index) const override;
    GroundItemRef findGroundItem(std::int32_t level, std::int32_t x, std::int32_t y,
                                 std::int32_t id, std::int32_t quantity) const override;
    bool readGroundItem(const GroundItemRef& item, ScriptGroundItem& out) const override;

private:
    // The base-class view behind hasActor, the path methods and setOverheadText; what needs an
    // NPC's or player's own fields asks the client directly.
    std::shared_ptr<Actor> actor(ActorKind kind, std::int32_t slot) const;

    Client& m_client;
};

}  // namespace mrth::tarnwick
