#pragma once
// The offer list of one item the server last sent, in packet order until a
// script sorts it, with its time offset: the client's monotonic clock in
// milliseconds when it arrived, minus the server time it carried.
//
// Logic thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/social/StockMarketOffer.h"

namespace mrth::tarnwick {

struct StockMarketOfferListEntry {
    std::int32_t world = 0;
    // Server time of the offer, milliseconds.
    std::int64_t time = 0;
    // Status 2, the list's type and item, the entry's price and count.
    StockMarketOffer offer;
    std::string sellerName;
    std::string offerText;
};

class StockMarketOfferList {
public:
    enum class Column : std::int32_t { SellerName, Price, World, Time, Quantity };
    enum class Direction : std::int32_t { Ascending, Descending };

    std::vector<StockMarketOfferListEntry> entries;
    std::int64_t timeOffsetMilliseconds = 0;

    std::int32_t count() const { return static_cast<std::int32_t>(entries.size()); }
    bool has(std::int32_t index) const { return index >= 0 && index < count(); }
    // Milliseconds since the offer was made, as told by the monotonic clock.
    std::int64_t ageMilliseconds(std::int32_t index, std::int64_t nowMilliseconds) const {
        return nowMilliseconds - timeOffsetMilliseconds -
               entries[static_cast<std::size_t>(index)].time;
    }

    // Sorts the entries in place by the column. The world column puts
    // entries of currentWorld first when myWorldFirst is set, then orders by
    // world number; descending reverses the whole order.
    void sort(Column column, Direction direction, bool myWorldFirst = false,
              std::int32_t currentWorld = 0);
};

}  // namespace mrth::tarnwick
