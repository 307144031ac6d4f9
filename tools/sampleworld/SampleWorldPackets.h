#pragma once
// What the game server tells a client in the sample world, as whole server
// packets: the local player's body, the villager and the ground items at
// their marks, and the interface it opens.

#include <cstdint>
#include <string>
#include <vector>

#include "gameserver/ServerPacketEncoder.h"
#include "sampleworld/RegionMap.h"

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

// After the region has loaded: the villager at its mark (packet 100) and
// every ground item at its mark (a zone base and a ground-item update
// each). The player stands on the start mark.
[[nodiscard]] std::vector<ServerPacket> SampleWorldSurroundings(const RegionMap& map);

// The root interface the server opens after a login.
[[nodiscard]] ServerPacket SampleWorldRootInterface();

// The villager's NPC index.
inline constexpr std::int32_t SampleWorldVillagerIndex = 1;

}  // namespace mrth::test
