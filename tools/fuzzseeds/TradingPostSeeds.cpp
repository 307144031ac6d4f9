// Seeds of fuzz_trading_post: offer-slot bodies (68: slot byte and record)
// of a live, a finished and an empty offer, state 0x0B and a slot outside
// the table, and one cut short; offer-list bodies (43: present byte, server
// time, list) of four offers, of none, with a count past its entries and
// cut in an entry, and one without a list; price lists (C) from the
// encoder, the five-line body with its skipped lines, numbers past 32 and
// 64 bits, Windows line ends and a body without its final line feed.
#include <string>
#include <vector>

#include "fuzzseeds/SeedSet.h"
#include "gameserver/TradingPostRecords.h"
#include "httpserver/PriceCsvBody.h"

namespace mrth::test {
namespace {

constexpr std::uint8_t OfferSlotKind = 68;
constexpr std::uint8_t OfferListKind = 43;
constexpr std::uint8_t PriceListKind = 'C';
constexpr std::int64_t ServerTime = 1'700'000'000'000;

std::vector<std::uint8_t> slotBody(int slot, const OfferSlotRecord& offer) {
    std::vector<std::uint8_t> body{static_cast<std::uint8_t>(slot)};
    const std::vector<std::uint8_t> record = EncodeOfferSlot(offer);
    body.insert(body.end(), record.begin(), record.end());
    return body;
}

std::vector<std::uint8_t> listBody(const std::vector<std::uint8_t>& list) {
    std::vector<std::uint8_t> body{1};
    for (int shift = 56; shift >= 0; shift -= 8)
        body.push_back(static_cast<std::uint8_t>(ServerTime >> shift));
    body.insert(body.end(), list.begin(), list.end());
    return body;
}

}  // namespace

SeedSet TradingPostSeeds() {
    SeedSet seeds;
    seeds.Add(OfferSlotKind, slotBody(0, {2, 0, 4, 510, 3, 1, 510}));
    seeds.Add(OfferSlotKind, slotBody(7, {5, 1, 65535, 2147483647, 100, 100, -1}));
    seeds.Add(OfferSlotKind, slotBody(3, {}));
    std::vector<std::uint8_t> odd = slotBody(2, {3, 1, 6, 30, 1, 0, 0});
    seeds.Add(OfferSlotKind, odd);
    odd[0] = 8;
    seeds.Add(OfferSlotKind, odd);
    odd.resize(10);
    seeds.Add(OfferSlotKind, odd);

    OfferListRecord list;
    list.item = 4;
    list.entries = {{"Rowan", "Keen edge", 301, ServerTime - 300000, 540, 2},
                    {"Hazel", "", 318, ServerTime, 515, 1},
                    {"", "Three for sale", 302, 0, -1, 3},
                    {"Sorrel", "Quick sale", 65535, ServerTime + 1, 499, 0}};
    const std::vector<std::uint8_t> four = EncodeOfferList(list);
    seeds.Add(OfferListKind, listBody(four));
    OfferListRecord none;
    none.listType = 0;
    seeds.Add(OfferListKind, listBody(EncodeOfferList(none)));
    std::vector<std::uint8_t> counted = four;
    counted[4] = 9;  // nine entries said, four there
    seeds.Add(OfferListKind, listBody(counted));
    std::vector<std::uint8_t> cut = four;
    cut.resize(cut.size() - 3);
    seeds.Add(OfferListKind, listBody(cut));
    seeds.Add(OfferListKind, std::vector<std::uint8_t>{0});

    seeds.Add(PriceListKind, EncodePriceCsv({{4, 520}, {6, 31}, {65534, 1}}));
    seeds.Add(PriceListKind, std::string_view("item,price\n1,100\n2,0\n70000,5\nabc,def\n"));
    seeds.Add(PriceListKind, EncodePriceCsv({{2147483648, 5}, {3, 2147483648}, {-4, 7},
                                             {5, 9223372036854775807}}));
    seeds.Add(PriceListKind, std::string_view("item,price\r\n7,+8\r\n 9, 10\r\n"));
    seeds.Add(PriceListKind, std::string_view("item,price\n1,100"));
    return seeds;
}

}  // namespace mrth::test
