#pragma once
// The offer list of one item the server last sent, in packet order until a
// script sorts it, with its time offset: the client's monotonic clock in
// milliseconds when it arrived, minus the server time it carried.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/morvith3/social/StockMarketOffer.h"

namespace mrth {
class ErrorStatus;
}

namespace mrth::tarnwick {

class Buffer;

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
    // The list type that gives the offers type 1; any other gives type 0.
    static constexpr std::int32_t TypeOneList = 1;
    // The least bytes of one entry: two empty texts, world, time, price, count.
    static constexpr std::uint64_t MinEntryBytes = 2 + 2 + 8 + 4 + 4;

    // The list after packet 43's present byte and server time: item, list
    // type, entry count and the entries, each an offer of status 2. Null,
    // with the reason in status, when the count passes what the body holds
    // or an entry is cut short. The time offset is the caller's to set.
    static std::unique_ptr<StockMarketOfferList> decode(Buffer& in, ErrorStatus& status);
    // The clock offer ages are told by (op 3923): the process's monotonic
    // clock in milliseconds.
    static std::int64_t nowMilliseconds();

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
