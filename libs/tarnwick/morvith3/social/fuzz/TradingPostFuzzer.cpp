// The trading post's outside input through its readers: the first byte
// picks what the rest is. 68: an offer-slot body (slot byte, then the
// record from the state byte on), decoded as the dispatcher does. 43: an
// offer-list body (present byte, server time, then the list). Anything
// else: a price-list body imported into a price table in memory, whose
// prices are then asked for.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/social/PriceDatabase.h"
#include "tarnwick/morvith3/social/StockMarketOffer.h"
#include "tarnwick/morvith3/social/StockMarketOfferList.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::uint8_t OfferSlotKind = 68;
constexpr std::uint8_t OfferListKind = 43;
constexpr std::int64_t FuzzNow = 1'700'000'000;

void readOfferSlot(Buffer& body) {
    const std::int32_t slot = body.readUnsignedByte();
    const std::int32_t state = body.readUnsignedByte();
    if (body.hasOverrun() || state == 0 || slot >= StockMarketOffer::SlotCount) return;
    body.setPosition(body.position() - 1);
    mrth::ErrorStatus status;
    StockMarketOffer offer;
    if (StockMarketOffer::decode(body, offer, status) && (offer.status > 7 || offer.type > 1))
        __builtin_trap();
}

void readOfferList(Buffer& body) {
    if (body.readUnsignedByte() != 1) return;
    (void)body.readLong();
    if (body.hasOverrun()) return;
    mrth::ErrorStatus status;
    std::unique_ptr<StockMarketOfferList> list = StockMarketOfferList::decode(body, status);
    if (!list) return;
    list->sort(StockMarketOfferList::Column::World, StockMarketOfferList::Direction::Descending,
               true, 301);
    list->sort(StockMarketOfferList::Column::SellerName,
               StockMarketOfferList::Direction::Ascending);
}

void importPrices(std::string_view body) {
    std::unique_ptr<PriceDatabase> prices =
        PriceDatabase::create("http://127.0.0.1/prices.csv", ":memory:", [] { return FuzzNow; });
    if (!prices) return;
    (void)prices->importCsv(body);
    for (const std::int32_t item : {0, 1, 2, 70000, PriceDatabase::LastItem}) {
        const PriceDatabase::Price price = prices->getPrice(item);
        if (price.status != PriceDatabase::PriceStatus::Found && price.price != -1)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t kind = data[0];
    ++data;
    --size;
    if (kind == OfferSlotKind || kind == OfferListKind) {
        Buffer body(size);
        if (size > 0) body.appendBytes(data, size);
        body.setPosition(0);
        if (kind == OfferSlotKind)
            readOfferSlot(body);
        else
            readOfferList(body);
        return 0;
    }
    importPrices({reinterpret_cast<const char*>(data), size});
    return 0;
}
