#pragma once
// The game client as the friend system and the friend channel see it: its
// local player, connected world and membership, its chat, the list-change
// marks, the monotonic clock and its error reporter.
//
// Logic thread only.

#include <cstdint>
#include <string>

#include "tarnwick/morvith3/social/SocialListHost.h"

namespace mrth {
class ErrorReporter;
}

namespace mrth::tarnwick {

class Client;

class ClientSocialListHost final : public SocialListHost {
public:
    ClientSocialListHost(Client& client, ErrorReporter& reporter)
        : m_client(client), m_reporter(reporter) {}

    const PlayerName& getLocalPlayerName() const override;
    std::int32_t currentWorld() const override;
    bool isMember() const override;
    void addNotice(std::int32_t type, const std::string& text) override;
    void onFriendListChanged() override;
    void onIgnoreListChanged() override;
    void markSocialListUpdated() override;
    std::uint64_t monotonicMs() const override;
    bool errorReportingEnabled() const override;
    void reportError(const std::string& text) override;

private:
    Client& m_client;
    ErrorReporter& m_reporter;
};

}  // namespace mrth::tarnwick
