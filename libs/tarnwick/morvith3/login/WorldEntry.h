#pragma once
// One game world of the downloaded world list.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

class WorldSelectHost;

class WorldEntry {
public:
    // Flag bits with a meaning in the client.
    static constexpr std::int32_t MembersBit = 1 << 0;
    static constexpr std::int32_t Bit1 = 1 << 1;
    static constexpr std::int32_t PvpBit = 1 << 2;
    static constexpr std::int32_t Bit3 = 1 << 3;
    static constexpr std::int32_t SpeedrunningBit = 1 << 8;
    static constexpr std::int32_t HighRiskBit = 1 << 10;
    static constexpr std::int32_t BetaBit = 1 << 25;
    static constexpr std::int32_t Bit27 = 1 << 27;
    static constexpr std::int32_t HazardBit = 1 << 29;
    static constexpr std::int32_t SeasonalBit = 1 << 30;
    // An offline world's player count, and what it counts as when fewer
    // players come first.
    static constexpr std::int32_t Offline = -1;
    static constexpr std::int32_t OfflineAscending = 2001;

    std::int32_t id = 0;
    std::int32_t flags = 0;
    std::int32_t playerCount = 0;
    std::string address;
    std::string activity;
    std::int32_t location = 0;
    std::int32_t listPosition = 0;

    bool isMembers() const { return (flags & MembersBit) != 0; }
    bool flagBit1() const { return (flags & Bit1) != 0; }
    bool isPvp() const { return (flags & PvpBit) != 0; }
    bool flagBit3() const { return (flags & Bit3) != 0; }
    bool isSpeedrunning() const { return (flags & SpeedrunningBit) != 0; }
    bool isBeta() const { return (flags & BetaBit) != 0; }
    bool flagBit27() const { return (flags & Bit27) != 0; }
    bool isHazard() const { return (flags & HazardBit) != 0; }
    bool isSeasonal() const { return (flags & SeasonalBit) != 0; }

    // Makes this world the game client's current world.
    void select(WorldSelectHost& host) const;

    // The script sort: negative when a comes first on this key (before the
    // direction is applied).
    static std::int32_t compareByKey(const WorldEntry& a, const WorldEntry& b, std::int32_t key,
                                     bool descending);
    // key1, then key2 on a tie (key2 -1: none); each result turned round
    // when its key is descending.
    static std::int32_t compareByKeys(const WorldEntry& a, const WorldEntry& b, std::int32_t key1,
                                      bool descending1, std::int32_t key2, bool descending2);
};

}  // namespace mrth::tarnwick
