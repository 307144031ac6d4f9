#pragma once
// What the local world's trading post holds: the price list its web server
// serves, and the packets its game server sends after a login: two of the
// player's offer slots and the offer list of one item. One table, shared
// by the local world and the tests that check the client against it.

#include <cstdint>
#include <vector>

#include "gameserver/ServerPacketEncoder.h"
#include "gameserver/TradingPostRecords.h"
#include "httpserver/PriceCsvBody.h"

namespace mrth::test {

struct SampleTradingPost {
    // The sample cache's sword: its one tradeable object. (Its coins are
    // object 0, which no price list can carry: items run from 1.)
    static constexpr int TradedItem = 4;
    static constexpr std::int64_t TradedItemPrice = 520;
    // The sample cache's rune, the other object on the price list.
    static constexpr int OtherItem = 6;
    static constexpr std::int64_t OtherItemPrice = 31;
    // The player's slots that hold an offer; the others stay empty.
    static constexpr int BuyingSlot = 0;
    static constexpr int SellingSlot = 1;
};

// The price list, in item order.
std::vector<PriceCsvLine> SamplePrices();
// Slot 0: buying 3 swords, one bought; slot 1: a finished sale of 100
// runes. The two offer-slot records in slot order.
std::vector<OfferSlotRecord> SampleOfferSlots();
// Four offers of the sword on four worlds, made minutes before serverTime.
OfferListRecord SampleOfferList(std::int64_t serverTime);
// The two offer slots (68) and the offer list at serverTime (43).
std::vector<ServerPacket> SampleTradingPostPackets(std::int64_t serverTime);

}  // namespace mrth::test
