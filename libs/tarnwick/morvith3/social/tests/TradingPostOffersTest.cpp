// Offer slots and offer lists from the fake game server's encoders through
// their decoders, and the world column's own-world-first order over a
// decoded list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/ErrorStatus.h"
#include "gameserver/TradingPostRecords.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/social/StockMarketOffer.h"
#include "tarnwick/morvith3/social/StockMarketOfferList.h"

namespace mrth::tarnwick {
namespace {

using test::OfferListEntryRecord;
using test::OfferListRecord;
using test::OfferSlotRecord;

// Rewinds to 0 after the bytes are appended, because the decoders read from the current position.
// The buffer has the exact size of the bytes, so there is no slack behind a record for a short
// read to hide in. An empty vector skips the append, as its data pointer may be null.
Buffer BufferOf(const std::vector<std::uint8_t>& bytes) {
    Buffer body(bytes.size());
    if (!bytes.empty()) body.appendBytes(bytes.data(), bytes.size());
    body.setPosition(0);
    return body;
}

// Flattens the offer into one tuple, so a single comparison covers all seven fields and can also
// be made against a default-built offer.
std::tuple<int, int, int, int, int, int, int> Fields(const StockMarketOffer& o) {
    return {o.status, o.type, o.item, o.price, o.count, o.completed, o.spent};
}

TEST(StockMarketOffer, RecordsDecodeStatusAndTypeFromTheStateByte) {
    struct Case {
        OfferSlotRecord record;
        int status;
        int type;
    };
    // The values sit at the edges of their fields: 65535 is the largest 16-bit item, 2147483647
    // the largest 32-bit price, and -5 and -1 must come back with their sign.
    const Case cases[] = {
        {{2, 0, 4, 510, 3, 1, 510}, 2, 0},
        {{3, 1, 6, 30, 1, 0, 0}, 3, 1},  // state 0x0B
        {{5, 1, 65535, 2147483647, 100, 100, -1}, 5, 1},
        {{7, 0, 1, -5, 0, 0, 0}, 7, 0},
    };
    for (const Case& c : cases) {
        // Packs both numbers into one trace label, so status 3 with type 1 shows as 31.
        SCOPED_TRACE(c.status * 10 + c.type);
        Buffer body = BufferOf(test::EncodeOfferSlot(c.record));
        StockMarketOffer offer;
        ErrorStatus status;
        ASSERT_TRUE(StockMarketOffer::decode(body, offer, status));
        EXPECT_EQ(Fields(offer), std::make_tuple(c.status, c.type, c.record.item, c.record.price,
                                                 c.record.count, c.record.completed,
                                                 c.record.spent));
        // Reading began at 0, so the position shows that the decoder took exactly one record and
        // would leave the next one aligned.
        EXPECT_EQ(body.position(), StockMarketOffer::RecordBytes);
    }
    // 0x0B is binary 1011: status 3 in the low three bits, and type 1 as the bit worth 8.
    EXPECT_EQ(test::EncodeOfferSlot({3, 1, 6, 30, 1, 0, 0})[0], 0x0B);

    // A record cut short leaves the offer as it was.
    std::vector<std::uint8_t> cut = test::EncodeOfferSlot({2, 0, 4, 510, 3, 1, 510});
    // One byte less than a record that decodes in the first case above, so only the length can be
    // the cause of the failure.
    cut.pop_back();
    Buffer body = BufferOf(cut);
    StockMarketOffer offer;
    // Built with Capture because the message text is compared below.
    ErrorStatus status(ErrorDetails::Capture);
    EXPECT_FALSE(StockMarketOffer::decode(body, offer, status));
    EXPECT_EQ(Fields(offer), Fields(StockMarketOffer{}));
    EXPECT_EQ(status.Message(), "StockMarketOffer.decode - offer record cut short");
}

// World 301 appears twice to give the sort a tie. The other entries carry a two-byte UTF-8 letter,
// empty texts, negative numbers and a time of 2 to the 40th, which would be lost in 32 bits.
OfferListRecord FourOffers(int listType) {
    OfferListRecord list;
    list.item = 4;
    list.listType = listType;
    list.entries = {{"Rowan", "Keen edge", 301, 1000, 540, 2},
                    {"Hazel", "Caf\xC3\xA9 find", 318, -1, 515, 1},
                    {"", "", 302, 1LL << 40, -1, 3},
                    {"Sorrel", "Quick sale", 301, 3000, 499, 0}};
    return list;
}

TEST(StockMarketOfferList, ListsDecodeAsOffersOfStatusTwo) {
    for (const int listType : {1, 0, 2}) {
        SCOPED_TRACE(listType);
        const OfferListRecord sent = FourOffers(listType);
        Buffer body = BufferOf(test::EncodeOfferList(sent));
        ErrorStatus status;
        const std::unique_ptr<StockMarketOfferList> list = StockMarketOfferList::decode(body, status);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(body.remaining(), 0u);
        ASSERT_EQ(list->count(), 4);
        for (std::size_t i = 0; i < sent.entries.size(); ++i) {
            SCOPED_TRACE(i);
            const OfferListEntryRecord& e = sent.entries[i];
            const StockMarketOfferListEntry& got = list->entries[i];
            EXPECT_EQ(std::tie(got.sellerName, got.offerText, got.world, got.time),
                      std::tie(e.firstText, e.secondText, e.world, e.time));
            // Each offer gets the list's single item, 4. List type 1 becomes offer type 1, while 0
            // and 2 both become 0. Status 2 and the two zeros are not set in the entries sent.
            EXPECT_EQ(Fields(got.offer),
                      std::make_tuple(2, listType == 1 ? 1 : 0, 4, e.price, e.count, 0, 0));
        }
    }

    // No offers; a count the body cannot hold; an entry cut short.
    OfferListRecord none;
    // An empty list is a success with count 0; a null result is kept for bodies that fail to
    // decode.
    Buffer empty = BufferOf(test::EncodeOfferList(none));
    ErrorStatus status(ErrorDetails::Capture);
    const std::unique_ptr<StockMarketOfferList> list = StockMarketOfferList::decode(empty, status);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 0);
    std::vector<std::uint8_t> counted = test::EncodeOfferList(FourOffers(1));
    // Claims 200 entries where four follow. The refusal names the list, not an entry.
    counted[4] = 200;
    Buffer tooMany = BufferOf(counted);
    EXPECT_EQ(StockMarketOfferList::decode(tooMany, status), nullptr);
    EXPECT_EQ(status.Message(), "StockMarketOfferList.decode - offer list cut short");
    std::vector<std::uint8_t> cut = test::EncodeOfferList(FourOffers(1));
    // Here the count is still accepted and the loss shows up inside an entry, hence the other
    // message. The status is reused, so it must report the latest failure.
    cut.resize(cut.size() - 4);
    Buffer shortEntry = BufferOf(cut);
    EXPECT_EQ(StockMarketOfferList::decode(shortEntry, status), nullptr);
    EXPECT_EQ(status.Message(), "StockMarketOfferList.decode - offer entry cut short");
}

TEST(StockMarketOfferList, WorldColumnWithOwnWorldFirst) {
    OfferListRecord sent = FourOffers(1);
    sent.entries.push_back({"Ash", "x", 305, 0, 1, 1});
    Buffer body = BufferOf(test::EncodeOfferList(sent));
    ErrorStatus status;
    const std::unique_ptr<StockMarketOfferList> list = StockMarketOfferList::decode(body, status);
    ASSERT_NE(list, nullptr);
    const auto worlds = [&] {
        std::vector<std::int32_t> out;
        for (const StockMarketOfferListEntry& e : list->entries) out.push_back(e.world);
        return out;
    };
    using List = StockMarketOfferList;
    // Descending: the other worlds first, highest first, then the own.
    list->sort(List::Column::World, List::Direction::Descending, true, 301);
    EXPECT_EQ(worlds(), (std::vector<std::int32_t>{318, 305, 302, 301, 301}));
    list->sort(List::Column::World, List::Direction::Ascending, true, 301);
    EXPECT_EQ(worlds(), (std::vector<std::int32_t>{301, 301, 302, 305, 318}));
    // Own world 305 lies in the middle of the range, which tells this order from a plain ascending
    // one: 305 leads, and the rest follow from 301 to 318.
    list->sort(List::Column::World, List::Direction::Ascending, true, 305);
    EXPECT_EQ(worlds(), (std::vector<std::int32_t>{305, 301, 301, 302, 318}));
}

}  // namespace
}  // namespace mrth::tarnwick
