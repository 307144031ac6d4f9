#pragma once
// Another person in view, or the local player. Logic thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/morvith3/social/PlayerName.h"
#include "tarnwick/morvith3/world/Actor.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"

namespace mrth::tarnwick {

class Buffer;
class Client;
class FriendChannel;
class FriendList;
struct SocialModels;

class Player final : public Actor {
public:
    // Social answers: not yet computed, yes, no.
    static constexpr std::uint8_t SocialUnknown = 0;
    static constexpr std::uint8_t SocialYes = 1;
    static constexpr std::uint8_t SocialNo = 2;

    // The animated, lit body for the cycle; empty without an appearance or
    // before its first body is built.
    std::shared_ptr<Model> getModel(std::int32_t cycle);
    std::shared_ptr<Model> getModel() override { return getModel(m_sceneCycle); }
    bool isVisible() const override { return m_appearance != nullptr; }
    bool isBusy(std::int32_t cycle, std::int32_t hintIndex) const override;

    // A step to tile (x, y) of the given speed kind; a run first fills the
    // route's intermediate tiles through the client (none without one). A
    // step from or to outside the region teleports.
    void addPathStep(std::int32_t x, std::int32_t y, std::int8_t speedKind, Client* client);
    void teleport(std::int32_t x, std::int32_t y);
    // 1, or the size of the NPC the player is disguised as.
    std::int32_t getSize() const;
    // What an appearance block's reading takes from the client.
    struct AppearanceContext {
        std::int32_t nameKind = 0;
        // On the world the client started on, with rights above 1.
        bool clearsHidden = false;
    };
    // Reads an appearance block from its start. False, changing nothing,
    // when the block is cut short.
    bool decodeAppearance(Buffer& block, const AppearanceContext& context);
    bool hasNameAndAppearance() const { return !m_name.displayText().empty() && m_appearance; }
    // Cached answers, computed on first use: the name (or a former name) is
    // a friend online on some world; the name is in the joined channel
    // (none: no).
    bool isFriend(const FriendList& friends) const;
    bool isFriendChannelMember(const FriendChannel* channel) const;
    void clearFriendCache() { m_friendState = SocialUnknown; }
    void clearFriendChannelCache() { m_friendChannelState = SocialUnknown; }
    void clearClanCache() { m_clanState = SocialUnknown; }
    // Whether the player's name is in one of the joined clan channels of
    // list slots 0, 1 and 3 (slot 2 does not count); computed once, until
    // the cache is cleared.
    bool isClanMate(const SocialModels& models) const;

    PlayerName m_name;
    std::shared_ptr<PlayerAppearance> m_appearance;
    std::int32_t m_headIconA = -1;
    std::int32_t m_headIconB = -1;
    std::string m_namePrefix;
    std::string m_nameSuffix;
    std::string m_levelSuffix;
    std::int32_t m_combatLevel = 0;
    std::int32_t m_skillLevel = 0;
    std::int32_t m_plane = 0;
    std::int32_t m_index = 0;
    bool m_pendingStep = false;
    std::int32_t m_pendingStepX = 0;
    std::int32_t m_pendingStepY = 0;
    std::int32_t m_groundHeight = 0;
    std::int32_t m_locModelStartCycle = 0;
    std::int32_t m_locModelEndCycle = 0;
    std::int32_t m_locModelX = 0;
    std::int32_t m_locModelHeight = 0;
    std::int32_t m_locModelY = 0;
    std::shared_ptr<Model> m_locModel;
    std::int32_t m_locMinX = 0;
    std::int32_t m_locMinY = 0;
    std::int32_t m_locMaxX = 0;
    std::int32_t m_locMaxY = 0;
    bool m_lowDetail = false;
    std::int32_t m_teamId = 0;
    bool m_hidden = false;
    mutable std::uint8_t m_friendState = SocialUnknown;
    mutable std::uint8_t m_friendChannelState = SocialUnknown;
    mutable std::uint8_t m_clanState = SocialUnknown;
};

}  // namespace mrth::tarnwick
