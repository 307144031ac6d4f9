#pragma once
// What the trading-post ops (3900-3999) need of the client: the own offer
// slots, the current offer list, the monotonic clock the offer ages are
// told by, the world column's own-world-first choice and the price lookup.
// The ops check slots (0..7) and list indexes before reading.
//
// Logic thread only.

#include <cstdint>

namespace mrth::tarnwick {

class StockMarketOfferList;
struct StockMarketOffer;

// A price lookup's answer: status 0 no price (or no price table), 1
// pending, 2 found; the price is -1 unless found.
struct ScriptPrice {
    std::int32_t status = 0;
    std::int32_t price = -1;
};

class ScriptTradingPostServices {
public:
    virtual ~ScriptTradingPostServices() = default;

    // Null while the slot holds no offer.
    virtual const StockMarketOffer* offer(std::int32_t) const { return nullptr; }
    // Null while there is no list.
    virtual StockMarketOfferList* offerList() { return nullptr; }
    virtual std::int64_t monotonicMilliseconds() const { return 0; }
    virtual void setMyWorldFirst(bool) {}
    virtual ScriptPrice lookupPrice(std::int32_t) { return {}; }
};

}  // namespace mrth::tarnwick
