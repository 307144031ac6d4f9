#pragma once
// The web-token sign-in of the default platform: an OAuth access token,
// checked and refreshed, buys a session token from the play endpoint. One
// per client; nothing in the client starts it, so it stays idle unless a
// caller hands it a validation or token request, asks for a refresh or a
// play, or cancels.
//
// Logic thread. Transfers run on the worker pool and are polled.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PlatformServices.h"
#include "tarnwick/morvith3/login/SignInSettings.h"

namespace mrth::tarnwick {

class HttpRequest;

class WebTokenLogin {
public:
    enum State : std::int32_t {
        Idle = 0,
        Validating = 1,
        WaitingForToken = 2,
        Refreshing = 3,
        Cancelling = 4,
        WaitingForPlay = 5,
    };
    // Seconds since 1970.
    using Clock = std::function<std::int64_t()>;

    struct TokenReply {
        std::string accessToken;
        std::string refreshToken;
        std::int64_t expiresInSeconds = 0;
    };

    explicit WebTokenLogin(SignInSettings settings, Clock now = {});
    ~WebTokenLogin();
    WebTokenLogin(const WebTokenLogin&) = delete;
    WebTokenLogin& operator=(const WebTokenLogin&) = delete;

    // One step; each logic tick.
    void poll();

    // Starting points for a caller: a running validation or token request
    // to wait on, a refresh, a play, a cancel of the running request.
    void awaitValidation(std::unique_ptr<HttpRequest> request);
    void awaitToken(std::unique_ptr<HttpRequest> request);
    void requestRefresh();
    void requestPlay();
    void cancel();

    void setTokens(std::string accessToken, std::string refreshToken, std::int64_t expiry);
    void setPlayPending(bool pending) { m_playPending = pending; }

    State state() const { return m_state; }
    const SignInTokenResult& sessionToken() const { return m_sessionToken; }
    const std::string& accessToken() const { return m_accessToken; }
    const std::string& refreshToken() const { return m_refreshToken; }
    std::int64_t expiry() const { return m_expiry; }
    bool playPending() const { return m_playPending; }

    // "Basic " and the base64 of id ":" secret.
    static std::string BasicAuthorization(const std::string& id, const std::string& secret);
    // The form body of a refresh, every value form-encoded.
    static std::string RefreshBody(const std::string& refreshToken, const SignInSettings& settings);
    // The "exp" of a validation reply body; none when it has no such integer.
    static std::optional<std::int64_t> ReadExpiry(std::string_view body);
    // The tokens of a token reply body; none when a field is missing.
    static std::optional<TokenReply> ReadTokenReply(std::string_view body);

private:
    std::int64_t now() const;
    void handleValidation();
    void handleTokenReply();
    void handlePlayReply();
    void clearTokens();
    std::unique_ptr<HttpRequest> newRequest(const std::string& authorization) const;

    const SignInSettings m_settings;
    const Clock m_now;
    State m_state = Idle;
    std::unique_ptr<HttpRequest> m_request;
    SignInTokenResult m_sessionToken;
    std::string m_accessToken;
    std::string m_refreshToken;
    std::int64_t m_expiry = 0;
    bool m_playPending = false;
};

}  // namespace mrth::tarnwick
