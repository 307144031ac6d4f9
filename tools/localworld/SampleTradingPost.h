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
#include "sampleworld/SampleWorldIds.h"

namespace mrth::test {

struct SampleTradingPost {
    // The sample world's coins, which the trading panel prices, and its
    // bread, the other object on the price list (the tests' content only
    // sees their ids).
    static constexpr int TradedItem = SampleWorldIds::Obj::Coins;
    static constexpr std::int64_t TradedItemPrice = 520;
    static constexpr int OtherItem = SampleWorldIds::Obj::Bread;
    static constexpr std::int64_t OtherItemPrice = 31;
    // The player's slots that hold an offer; the others stay empty.
    static constexpr int BuyingSlot = 0;
    static constexpr int SellingSlot = 1;
};

// The price list, in item order.
std::vector<PriceCsvLine> SamplePrices();
// Slot 0: buying 3 coins, one bought; slot 1: a finished sale of 100
// loaves. The two offer-slot records in slot order.
std::vector<OfferSlotRecord> SampleOfferSlots();
// Four offers of the coins on four worlds, made minutes before serverTime.
OfferListRecord SampleOfferList(std::int64_t serverTime);
// The two offer slots (68) and the offer list at serverTime (43).
std::vector<ServerPacket> SampleTradingPostPackets(std::int64_t serverTime);

}  // namespace mrth::test
