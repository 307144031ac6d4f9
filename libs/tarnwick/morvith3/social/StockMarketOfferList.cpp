/*
 * Builds the offer list of one item from a packet buffer and sorts it in place. Decoding reads the
 * shared item and type once and copies them into each entry; a shortfall drops the whole list.
 * Sorting uses one ordering for both directions.
 */
#include "tarnwick/morvith3/social/StockMarketOfferList.h"

#include <algorithm>

#include "core/Clock.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

std::unique_ptr<StockMarketOfferList> StockMarketOfferList::decode(Buffer& in,
                                                                   ErrorStatus& status) {
    const std::int32_t item = in.readUnsignedShort();
    const std::int32_t type = in.readUnsignedByte() == TypeOneList ? 1 : 0;
    const auto count = static_cast<std::uint64_t>(in.readUnsignedShort());
    // Checked before the resize, so the count cannot allocate more entries than the body could
    // hold: at 20 bytes each, 59 bytes left admit 2, and a count of 3 fails.
    if (in.hasOverrun() || count > in.remaining() / MinEntryBytes) {
        status.Fail("StockMarketOfferList.decode - offer list cut short");
        return nullptr;
    }
    auto list = std::make_unique<StockMarketOfferList>();
    list->entries.resize(count);
    for (StockMarketOfferListEntry& entry : list->entries) {
        entry.sellerName = in.readString();
        entry.offerText = in.readString();
        entry.world = in.readUnsignedShort();
        entry.time = in.readLong();
        entry.offer.status = 2;
        entry.offer.type = type;
        entry.offer.item = item;
        entry.offer.price = in.readInt();
        entry.offer.count = in.readInt();
        entry.offer.completed = 0;
        entry.offer.spent = 0;
        // Still needed after the count check, because texts longer than empty take more than the
        // minimum.
        if (in.hasOverrun()) {
            status.Fail("StockMarketOfferList.decode - offer entry cut short");
            return nullptr;
        }
    }
    return list;
}

std::int64_t StockMarketOfferList::nowMilliseconds() {
    return static_cast<std::int64_t>(NowNanoseconds() / NanosecondsPerMillisecond);
}

void StockMarketOfferList::sort(Column column, Direction direction, bool myWorldFirst,
                                std::int32_t currentWorld) {
    using Entry = StockMarketOfferListEntry;
    const auto before = [&](const Entry& a, const Entry& b) {
        switch (column) {
            case Column::SellerName:
                return a.sellerName < b.sellerName;
            case Column::Price:
                return a.offer.price < b.offer.price;
            case Column::World:
                // Applies only when exactly one entry is on currentWorld. With currentWorld 5,
                // worlds 3, 5, 9 sort to 5, 3, 9, and descending to 9, 3, 5.
                if (myWorldFirst && (a.world == currentWorld) != (b.world == currentWorld))
                    return a.world == currentWorld;
                return a.world < b.world;
            case Column::Time:
                return a.time < b.time;
            case Column::Quantity:
                break;
        }
        return a.offer.count < b.offer.count;
    };
    // Descending swaps the arguments instead of negating the result, since std::sort needs equal
    // entries to compare false both ways. Ties keep no particular order.
    if (direction == Direction::Ascending)
        std::sort(entries.begin(), entries.end(), before);
    else
        std::sort(entries.begin(), entries.end(),
                  [&](const Entry& a, const Entry& b) { return before(b, a); });
}

}  // namespace mrth::tarnwick
