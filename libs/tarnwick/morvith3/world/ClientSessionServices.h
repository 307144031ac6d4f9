#pragma once
// The client's answers to the session seams it has the parts for: the
// highlight store loads the new user's files at login, saves them at logout,
// before a region change and a world transfer, follows the region's squares
// and flushes its deferred refresh once a logged-in cycle. The other seams
// keep their empty bodies until their parts exist.
//
// Logic thread only.

#include "tarnwick/morvith3/world/SessionServices.h"

namespace mrth::tarnwick {

class Client;

class ClientSessionServices final : public SessionServices {
public:
    explicit ClientSessionServices(Client& client) : m_client(client) {}

    void openUserStores() override;
    void closeUserStores() override;
    void saveHighlights() override;
    void setHighlightRegion(std::int32_t baseX, std::int32_t baseY) override;
    bool highlightsChanged() const override;
    void flushHighlights() override;

private:
    Client& m_client;
};

}  // namespace mrth::tarnwick
