#pragma once
// The client's side of the trading-post ops (3900-3999): its offer slots
// and offer list as the offer packets left them, the process clock the
// offer ages are told by, the own-world-first choice and the price table
// (without one every lookup answers "no price", 0 and -1).
//
// Logic thread only.

#include <cstdint>

#include "tarnwick/morvith3/script/ScriptTradingPostServices.h"

namespace mrth::tarnwick {

class Client;

class ClientScriptTradingPostServices final : public ScriptTradingPostServices {
public:
    explicit ClientScriptTradingPostServices(Client& client) : m_client(client) {}

    const StockMarketOffer* offer(std::int32_t slot) const override;
    StockMarketOfferList* offerList() override;
    std::int64_t monotonicMilliseconds() const override;
    void setMyWorldFirst(bool first) override;
    ScriptPrice lookupPrice(std::int32_t item) override;

private:
    Client& m_client;
};

}  // namespace mrth::tarnwick
