#pragma once
// The values the server keeps on the client besides the world: change rings
// that components compare to fire their hooks, change stamps, the server's
// copy of the player variables, timers and chat settings, the recent
// message ids and the typed values waiting for their definitions.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/interface/ComponentListeners.h"

namespace mrth::tarnwick {

// The 32 most recently changed ids: a push stores at count & 31.
struct ChangeRing {
    static constexpr std::int32_t Slots = 32;
    std::array<std::int32_t, Slots> ids{};
    std::int32_t count = 0;
    void push(std::int32_t id) {
        ids[static_cast<std::size_t>(count & (Slots - 1))] = id;
        ++count;
    }
};

// Ids of the last 100 messages shown: a repeat is not shown again.
class RecentMessageIds {
public:
    static constexpr std::size_t Slots = 100;
    static std::int64_t makeId(std::int32_t high, std::int32_t low) {
        return (static_cast<std::int64_t>(high) << 32) + low;
    }
    bool contains(std::int64_t id) const {
        for (std::int64_t seen : m_ids)
            if (seen == id) return true;
        return false;
    }
    void record(std::int64_t id) {
        m_ids[m_next] = id;
        m_next = (m_next + 1) % Slots;
    }
    std::int64_t slot(std::size_t index) const { return m_ids[index % Slots]; }

private:
    // Starts at -1: a packet id is never negative.
    std::array<std::int64_t, Slots> m_ids = [] {
        std::array<std::int64_t, Slots> ids{};
        ids.fill(-1);
        return ids;
    }();
    std::size_t m_next = 0;
};

// A typed value whose definition was still arriving: its packet, the id
// included, read again once the definition is there.
struct PendingTypedValue {
    std::int32_t id = 0;
    std::vector<std::uint8_t> bytes;
};

// A right-click option on players the server set; empty: none.
struct PlayerOption {
    std::string text;
    bool lowered = false;
};

struct ServerValueState {
    static constexpr std::int32_t PlayerOptionSlots = 8;

    ChangeRing varpRing;
    ChangeRing inventoryRing;
    ChangeRing statRing;
    ChangeRing typedVarRing;

    // Logged-in cycle counts of the last change; NoChangeStamp until one.
    std::int32_t friendListStamp = NoChangeStamp;
    std::int32_t friendChannelStamp = NoChangeStamp;
    bool friendChannelChanged = false;
    std::int32_t clanStamp = NoChangeStamp;
    bool clanChanged = false;
    std::int32_t clanChannelStamp = NoChangeStamp;
    std::int32_t offerStamp = NoChangeStamp;
    std::int32_t offerListStamp = NoChangeStamp;
    std::int32_t miscStamp = NoChangeStamp;

    // The server's values of the player variables (varps() holds the client's).
    VarpArray serverVarps{};

    std::int32_t countdown = 0;  // 20 ms cycles
    std::int32_t value56 = 0;
    std::int32_t value27 = 0;
    std::array<std::int32_t, 3> chatSettings{};

    RecentMessageIds recentMessages;
    std::deque<PendingTypedValue> pendingTypedValues;
    std::array<PlayerOption, PlayerOptionSlots> playerOptions;
};

}  // namespace mrth::tarnwick
