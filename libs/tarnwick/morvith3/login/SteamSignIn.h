#pragma once
// One Steam sign-in attempt: a session ticket from the Steam bridge proves
// the account to the sign-in service's social-auth endpoint, whose auth code
// becomes the services' token. Owned by SteamPlatformServices; a new attempt
// destroys the old one, aborting its transfer without waiting for it.
//
// Logic thread. The transfer runs on the worker pool and is polled.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/SignInSteps.h"
#include "tarnwick/morvith3/login/SignInSettings.h"

namespace mrth {
class SteamBridge;
}

namespace mrth::tarnwick {

class HttpRequest;

class SteamSignIn final : public SteamSignInRequest {
public:
    enum State : std::int32_t {
        Idle = 0,
        TicketStage = 1,
        WaitingForOverlay = 2,
        PageInBrowser = 3,
        WaitingForReply = 4,
        AuthCodeReceived = 20,
        TicketFailed = 21,
        Refused = 22,
        ProviderNotSupported = 23,
        OtherRefusal = 24,
        ServiceError = 25,
        TransferFailed = 26,
    };
    enum AccountMode : std::int32_t { Check = 0, NewAccount = 1, ExistingAccount = 2 };

    SteamSignIn(std::string serviceBase, std::int32_t accountMode, SignInSettings settings);
    ~SteamSignIn() override;

    std::int32_t state() const override { return m_state; }
    void update(SteamPlatformServices& services) override;

    std::int32_t accountMode() const { return m_accountMode; }

    // The JSON body of the social-auth request.
    static std::string SocialAuthBody(const SignInSettings& settings, std::int32_t accountMode,
                                      const std::string& ticketHex, std::uint32_t appId);
    // The state a finished reply other than a redirect leads to: its status
    // and body (code page 1252). authCode is set for AuthCodeReceived.
    static State StateForReply(std::int32_t status, std::string_view body, std::string& authCode);
    // Whether the ticket may go to the address: over https, or to a peer
    // on this machine (a loopback host); never in clear across a network.
    static bool MayCarryTicket(std::string_view address);

private:
    void stepTicket(SteamBridge* bridge);
    void sendSocialAuth(const std::string& ticketHex, std::uint32_t appId);
    void handleSocialAuthReply(SteamBridge* bridge);
    void settleToken(SteamPlatformServices& services);

    const std::string m_serviceBase;
    const SignInSettings m_settings;
    std::int32_t m_accountMode;
    std::int32_t m_state = TicketStage;
    std::string m_authCode;
    std::unique_ptr<HttpRequest> m_request;
};

}  // namespace mrth::tarnwick
