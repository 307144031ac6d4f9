#pragma once
// What the game server tells a client in the sample world, as whole server
// packets: the local player's body, the villager and the ground items at
// their marks, and the interface it opens.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "entityupdates/NpcInfoEncoder.h"
#include "gameserver/ServerPacketEncoder.h"
#include "sampleworld/RegionMap.h"
#include "sampleworld/SampleWorldIds.h"

namespace mrth::tarnwick {
class HuffmanCodec;
}

namespace mrth::test {

// The name the player's body carries when the login names no one.
inline constexpr const char* SampleWorldDefaultName = "Local Player";
// How many coins lie on each coin mark, in the map's order: a few and a
// pile, so that both stack looks show.
inline constexpr std::int32_t SampleWorldCoinStacks[] = {30, 3};

// Packet 36 right after the sample login stream: the local player's
// appearance (the kits of body parts 0 to 6, the stand, turn and walk
// sequences) under the login's name, or SampleWorldDefaultName.
[[nodiscard]] std::vector<std::uint8_t> SampleWorldAppearanceUpdate(std::int32_t localIndex,
                                                                    const std::string& name);

// A ground item at its mark: coins, bread or a log.
struct SampleWorldGroundItem {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t object = 0;
    std::int32_t count = 1;
};
// Every ground item of the map, in its marks' order.
[[nodiscard]] std::vector<SampleWorldGroundItem> SampleWorldGroundItems(const RegionMap& map);
// A zone base and the ground-item update of the item: it appears, or it
// goes.
enum class GroundItemChange { Added, Removed };
[[nodiscard]] std::vector<ServerPacket> SampleWorldGroundItemPackets(
    const SampleWorldGroundItem& item, GroundItemChange change);

// After the region has loaded: the villager at its mark (packet 100, by
// the connection's NPC encoder) and every ground item at its mark. The
// player stands on the start mark.
[[nodiscard]] std::vector<ServerPacket> SampleWorldSurroundings(
    const RegionMap& map, tarnwick::test::NpcInfoEncoder& npcs);

// The root interface the server opens after a login: the game screen.
[[nodiscard]] ServerPacket SampleWorldRootInterface();
// Opened after it, in the screen's root: the world-map window (packet 61,
// not modal).
[[nodiscard]] ServerPacket SampleWorldMapWindow();

// What the player carries after a login, slot by slot from slot 0 of
// SampleWorldIds::Inv::Carried: a pile of coins and a loaf of bread.
struct SampleWorldCarriedItem {
    std::int32_t object = 0;
    std::int32_t count = 0;
};
inline constexpr SampleWorldCarriedItem SampleWorldCarried[] = {{SampleWorldIds::Obj::Coins, 125},
                                                                {SampleWorldIds::Obj::Bread, 1}};
// The skills after a login: each one's current level and experience (its
// level from experience follows from the experience).
struct SampleWorldSkillLevel {
    std::int32_t skill = 0;
    std::int32_t level = 0;
    std::int32_t experience = 0;
};
inline constexpr SampleWorldSkillLevel SampleWorldSkills[] = {
    {SampleWorldIds::Skill::Vigour, 9, 1200},     {SampleWorldIds::Skill::Strength, 5, 400},
    {SampleWorldIds::Skill::Agility, 3, 180},     {SampleWorldIds::Skill::Cookery, 7, 700},
    {SampleWorldIds::Skill::Woodcraft, 12, 1600}, {SampleWorldIds::Skill::Angling, 4, 300}};
inline constexpr const char* SampleWorldWelcome = "Welcome to the village.";
// Type of the welcome game message.
inline constexpr std::int32_t SampleWorldWelcomeType = 0;

// How the panels interface is opened in the side panel's slot: not modal.
inline constexpr int SampleWorldPanelsType = 1;

// After the login, behind the root interface: the carried items (packet 9,
// shown on no component), each skill (packet 78), the panels opened in the
// side panel's slot (61) and the slot's tab shown (106).
[[nodiscard]] std::vector<ServerPacket> SampleWorldLoginPackets();
// Among them, last: the highlight button's interface opened in the chat
// box (packet 61; SampleHighlights.cpp).
[[nodiscard]] ServerPacket SampleWorldHighlightButton();
// The welcome message (packet 102), with the login's packets.
[[nodiscard]] ServerPacket SampleWorldGreeting();
// Before it: the village's warden greets the player in a private message
// (packet 45) with a rank whose icon the chat line shows before the name:
// rank 1, icon 0 of the rank icons (a silver crown).
struct SampleWorldWarden {
    static constexpr const char* Name = "Warden Bryn";
    static constexpr std::int32_t Rank = 1;
    static constexpr std::int32_t Icon = 0;
    static constexpr const char* Text = "Good day! Ask me if you need a hand.";
    // The message's id (packet 45's short and medium).
    static constexpr std::int32_t IdHigh = 0;
    static constexpr std::int32_t IdLow = 1;
};
[[nodiscard]] ServerPacket SampleWorldWardenGreeting();

// The chat text codec of the sample caches' lengths file.
[[nodiscard]] std::unique_ptr<tarnwick::HuffmanCodec> SampleWorldChatCodec();

// The villager's NPC index.
inline constexpr std::int32_t SampleWorldVillagerIndex = 1;

}  // namespace mrth::test
