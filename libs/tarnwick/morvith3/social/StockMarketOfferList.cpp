#include "tarnwick/morvith3/social/StockMarketOfferList.h"

#include <algorithm>

namespace mrth::tarnwick {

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
    if (direction == Direction::Ascending)
        std::sort(entries.begin(), entries.end(), before);
    else
        std::sort(entries.begin(), entries.end(),
                  [&](const Entry& a, const Entry& b) { return before(b, a); });
}

}  // namespace mrth::tarnwick
