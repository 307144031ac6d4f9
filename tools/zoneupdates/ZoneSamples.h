#pragma once
// Zone updates the fake game server sends around a logged-in client with
// --samples: items dropped, stacked, changed and taken in one zone, a
// location added and one removed, a projectile and a spot animation.

#include <cstdint>
#include <vector>

#include "gameserver/ServerPacketEncoder.h"

namespace mrth::tarnwick::test {

struct ZoneSampleIds {
    static constexpr std::int32_t ZoneX = 48;
    static constexpr std::int32_t ZoneY = 48;
    static constexpr std::int32_t Coins = 995;
    static constexpr std::int32_t Sword = 1277;
    static constexpr std::int32_t Shield = 1171;
    static constexpr std::int32_t Location = 1276;
    static constexpr std::int32_t SpotAnimation = 90;
};

std::vector<mrth::test::ServerPacket> zoneSampleSet();

}  // namespace mrth::tarnwick::test
