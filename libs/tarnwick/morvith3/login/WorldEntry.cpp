/*
 * Applies a world-list entry to the client and orders entries for sorting. select copies the
 * entry's values to the host, doing the work tied to a change only where the host's present values
 * differ. The comparison functions return a negative, zero or positive number; compareByKey orders
 * by one key, and compareByKeys adds the direction and a second key for ties.
 */
#include "tarnwick/morvith3/login/WorldEntry.h"

#include "tarnwick/morvith3/login/WorldSelectHost.h"

namespace mrth::tarnwick {
namespace {

constexpr std::string_view NoActivity = "-";

// Gives 1 when only a has the bit, -1 when only b has it and 0 when they agree, so entries without
// it come first in ascending order.
std::int32_t FlagDifference(std::int32_t a, std::int32_t b, std::int32_t bit) {
    return ((a & bit) != 0 ? 1 : 0) - ((b & bit) != 0 ? 1 : 0);
}

std::int32_t CompareActivity(const std::string& a, const std::string& b) {
    const bool noneA = a == NoActivity;
    const bool noneB = b == NoActivity;
    if (noneA || noneB) return noneA == noneB ? 0 : (noneA ? 1 : -1);
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

void WorldEntry::select(WorldSelectHost& host) const {
    // Both tests read the host's old values, so they must come before the setters below; after
    // setWorldFlags the logo would not be reloaded.
    if (isMembers() != host.membersWorld()) host.setMembersWorld(isMembers());
    if (flags != host.worldFlags()) host.loadTitleLogo(flags);
    host.setWorldHost(address);
    host.setWorldId(id);
    host.setWorldFlags(flags);
    host.selectGamePorts();
    host.setLoginWorldFlags(false, id == host.defaultWorldId());
}

std::int32_t WorldEntry::compareByKey(const WorldEntry& a, const WorldEntry& b, std::int32_t key,
                                      bool descending) {
    switch (key) {
        case 1: {
            std::int32_t countA = a.playerCount;
            std::int32_t countB = b.playerCount;
            if (!descending) {
                if (countA == Offline) countA = OfflineAscending;
                if (countB == Offline) countB = OfflineAscending;
            }
            return countA - countB;
        }
        case 2:
            return a.location - b.location;
        case 3: {
            // A "-" comes last in both directions: the caller turns the
            // result round for a descending key, so turn it first.
            const bool noneA = a.activity == NoActivity;
            const bool noneB = b.activity == NoActivity;
            const std::int32_t order = CompareActivity(a.activity, b.activity);
            // With a "-" and b "Duel" the order is 1; descending returns -1, which compareByKeys
            // turns back to 1, leaving a last.
            return descending && noneA != noneB ? -order : order;
        }
        case 4:
            return FlagDifference(a.flags, b.flags, Bit3);
        case 5:
            return FlagDifference(a.flags, b.flags, Bit1);
        case 6:
            return FlagDifference(a.flags, b.flags, PvpBit);
        case 7:
            return FlagDifference(a.flags, b.flags, MembersBit);
        default:
            return a.id - b.id;
    }
}

std::int32_t WorldEntry::compareByKeys(const WorldEntry& a, const WorldEntry& b, std::int32_t key1,
                                       bool descending1, std::int32_t key2, bool descending2) {
    const std::int32_t first = compareByKey(a, b, key1, descending1);
    if (first != 0) return descending1 ? -first : first;
    // A second key of -1 means there is none, so entries equal on the first key count as equal.
    if (key2 == -1) return 0;
    const std::int32_t second = compareByKey(a, b, key2, descending2);
    return descending2 ? -second : second;
}

}  // namespace mrth::tarnwick
