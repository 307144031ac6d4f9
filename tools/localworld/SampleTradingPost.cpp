/*
 * Builds the fixed trading-post records and wraps them in packets. The price list stands apart
 * from the packets, sharing only the item ids. Nothing here reads a clock: the caller's
 * serverTime, in milliseconds, dates the offers and also goes into the list packet, so their ages
 * stay the same whenever it runs.
 */
#include "localworld/SampleTradingPost.h"

namespace mrth::test {
namespace {

constexpr std::int64_t MinuteMilliseconds = 60000;
// Offer states the scripts tell apart: 2 active, 5 finished.
constexpr int ActiveStatus = 2;
constexpr int FinishedStatus = 5;
constexpr int BuyType = 0;
constexpr int SellType = 1;

}  // namespace

std::vector<PriceCsvLine> SamplePrices() {
    using Post = SampleTradingPost;
    static_assert(Post::OtherItem < Post::TradedItem, "in item order");
    return {{Post::OtherItem, Post::OtherItemPrice}, {Post::TradedItem, Post::TradedItemPrice}};
}

std::vector<OfferSlotRecord> SampleOfferSlots() {
    using Post = SampleTradingPost;
    // The last number matches the completed part at the offer's price: 1 x 510 = 510, and 100 x 30
    // = 3000.
    return {{ActiveStatus, BuyType, Post::TradedItem, 510, 3, 1, 510},
            {FinishedStatus, SellType, Post::OtherItem, 30, 100, 100, 3000}};
}

OfferListRecord SampleOfferList(std::int64_t serverTime) {
    OfferListRecord list;
    list.item = SampleTradingPost::TradedItem;
    list.listType = 1;
    // The ages run 5, 42, 90 and 2 minutes, so the entries are sorted by neither time nor price.
    list.entries = {
        {"Rowan", "Keen edge", 301, serverTime - 5 * MinuteMilliseconds, 540, 2},
        {"Hazel", "Barely used", 318, serverTime - 42 * MinuteMilliseconds, 515, 1},
        {"Bramble", "Three for sale", 302, serverTime - 90 * MinuteMilliseconds, 530, 3},
        {"Sorrel", "Quick sale", 305, serverTime - 2 * MinuteMilliseconds, 499, 1}};
    return list;
}

std::vector<ServerPacket> SampleTradingPostPackets(std::int64_t serverTime) {
    const std::vector<OfferSlotRecord> slots = SampleOfferSlots();
    // Each index into slots must match the slot number sent with it.
    return {OfferSlotPacket(SampleTradingPost::BuyingSlot, slots[0]),
            OfferSlotPacket(SampleTradingPost::SellingSlot, slots[1]),
            OfferListPacket(serverTime, SampleOfferList(serverTime))};
}

}  // namespace mrth::test
