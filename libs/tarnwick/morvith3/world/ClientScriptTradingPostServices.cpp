/*
 * Gives the trading-post ops access to the client's offers, offer list and price table. Offer data
 * is returned by pointer into the client's social models, so callers borrow it and must not free
 * it.
 */
#include "tarnwick/morvith3/world/ClientScriptTradingPostServices.h"

#include "tarnwick/morvith3/social/PriceDatabase.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

const StockMarketOffer* ClientScriptTradingPostServices::offer(std::int32_t slot) const {
    const SocialModels& models = m_client.socialModels();
    // The range is checked before the cast, because a negative slot would turn into a huge index.
    if (slot < 0 || slot >= StockMarketOffer::SlotCount) return nullptr;
    const std::optional<StockMarketOffer>& held = models.offers[static_cast<std::size_t>(slot)];
    // Null stands for an empty slot as well as for one out of range.
    return held ? &*held : nullptr;
}

StockMarketOfferList* ClientScriptTradingPostServices::offerList() {
    return m_client.socialModels().offerList.get();
}

std::int64_t ClientScriptTradingPostServices::monotonicMilliseconds() const {
    return StockMarketOfferList::nowMilliseconds();
}

void ClientScriptTradingPostServices::setMyWorldFirst(bool first) {
    m_client.socialModels().myWorldFirst = first;
}

ScriptPrice ClientScriptTradingPostServices::lookupPrice(std::int32_t item) {
    const PriceDatabase::Price price = PriceDatabase::lookupPrice(m_client.priceDatabase(), item);
    return {static_cast<std::int32_t>(price.status), price.price};
}

}  // namespace mrth::tarnwick
