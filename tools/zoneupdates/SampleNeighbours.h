#pragma once
// What a game server puts around a player who logs in to the builder's
// sample region: the sample cache's guard (an NPC with "Talk-to") two tiles
// east of the player's tile and a coin (a ground item with the default
// "Take") to the west, sent after the login as the NPC-info packet (100)
// and a zone base (58) with a ground-item update (17). Whole, valid packets.

#include <cstdint>
#include <vector>

#include "gameserver/ServerPacketEncoder.h"

namespace mrth::tarnwick::test {

struct SampleNeighbourIds {
    // The player's region tile after the sample login.
    static constexpr std::int32_t PlayerX = 52;
    static constexpr std::int32_t PlayerY = 52;
    static constexpr std::int32_t NpcIndex = 10;
    static constexpr std::int32_t NpcType = 0;  // "Guard"
    static constexpr std::int32_t NpcX = PlayerX + 2;
    static constexpr std::int32_t NpcY = PlayerY;
    static constexpr std::int32_t ItemId = 0;  // "Coins"
    static constexpr std::int32_t ItemQuantity = 1;
    // On a tile with a floor: the scene draws no pile on a bare tile.
    static constexpr std::int32_t ItemX = PlayerX - 5;
    static constexpr std::int32_t ItemY = PlayerY - 1;
};

std::vector<mrth::test::ServerPacket> sampleNeighbours();
// Packet 100 that takes the sample NPC out of the client's list again.
mrth::test::ServerPacket sampleNpcDeparture();

}  // namespace mrth::tarnwick::test
