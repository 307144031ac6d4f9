/*
 * Runs a token sign-in as a state machine that poll advances, with at most one HTTP request held
 * at a time. A finished validation leads to a refresh when the token is near its expiry, otherwise
 * to the play request; a finished refresh also goes on to play. The play reply, or a failure on
 * the way, is left in m_sessionToken for the caller to read. Each reply handler takes the request
 * out of m_request and returns to Idle before it starts anything new.
 */
#include "tarnwick/morvith3/login/WebTokenLogin.h"

#include <chrono>
#include <utility>

#include "core/Base64Codec.h"
#include "core/Cp1252.h"
#include "tarnwick/morvith3/login/SignInReplyJson.h"
#include "web/HttpRequest.h"
#include "web/UrlEncode.h"

namespace mrth::tarnwick {

namespace {

// A token counts as expired this long before its time: one with expiry 1000 is still used at 940
// and refreshed from 941 on.
constexpr std::int64_t RefreshMarginSeconds = 60;

std::int64_t WallClockSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string_view BodyOf(const HttpRequest& request) {
    return std::string_view(reinterpret_cast<const char*>(request.m_body.data()),
                            request.m_body.size());
}

}  // namespace

// An empty clock is replaced by the system's wall clock; passing one lets the caller control the
// expiry decisions.
WebTokenLogin::WebTokenLogin(SignInSettings settings, Clock now)
    : m_settings(std::move(settings)), m_now(now ? std::move(now) : Clock(WallClockSeconds)) {}

// Destroying a running request aborts its transfer.
WebTokenLogin::~WebTokenLogin() = default;

std::int64_t WebTokenLogin::now() const {
    return m_now();
}

// Encode appends to the string it is given, so the scheme goes in first. Id "a" and secret "b"
// give "Basic YTpi".
std::string WebTokenLogin::BasicAuthorization(const std::string& id, const std::string& secret) {
    const std::string credentials = id + ":" + secret;
    std::string header = "Basic ";
    const Base64Codec& codec = Base64Codec::Instance();
    codec.Encode(header, credentials.data(), credentials.size(), codec.StandardAlphabet());
    return header;
}

std::string WebTokenLogin::RefreshBody(const std::string& refreshToken,
                                       const SignInSettings& settings) {
    // Every value is form-encoded: a token holding '&' or '=' must not
    // change the form.
    return "&refresh_token=" + urlEncode(refreshToken) + "&scope=" + urlEncode(settings.webScope) +
           "&redirTo=" + urlEncode(settings.webRedirect) + "&grant_type=refresh_token";
}

// Looking up a missing member in a non-const Json::Value adds a null one, so an absent "exp" fails
// the type test in the same way as one of the wrong type.
std::optional<std::int64_t> WebTokenLogin::ReadExpiry(std::string_view body) {
    Json::Value root;
    if (!ParseSignInReply(body, root) || !root["exp"].isInt64()) return std::nullopt;
    return root["exp"].asInt64();
}

std::optional<WebTokenLogin::TokenReply> WebTokenLogin::ReadTokenReply(std::string_view body) {
    Json::Value root;
    if (!ParseSignInReply(body, root)) return std::nullopt;
    const Json::Value& access = root["access_token"];
    const Json::Value& refresh = root["refresh_token"];
    const Json::Value& expiresIn = root["expires_in"];
    // A lifetime past a century is no lifetime: it would overflow the expiry.
    constexpr std::int64_t MaxLifetimeSeconds = std::int64_t{100} * 365 * 24 * 3600;
    // A lifetime of 0 passes and makes the token expire at once; negative values and those above
    // 3153600000 are refused.
    if (!access.isString() || !refresh.isString() || !expiresIn.isInt64() ||
        expiresIn.asInt64() < 0 || expiresIn.asInt64() > MaxLifetimeSeconds) {
        return std::nullopt;
    }
    return TokenReply{access.asString(), refresh.asString(), expiresIn.asInt64()};
}

// Takes ownership of a request the caller has already started. One still held is destroyed, which
// ends its transfer.
void WebTokenLogin::awaitValidation(std::unique_ptr<HttpRequest> request) {
    m_request = std::move(request);
    m_state = Validating;
}

void WebTokenLogin::awaitToken(std::unique_ptr<HttpRequest> request) {
    m_request = std::move(request);
    m_state = WaitingForToken;
}

// Only marks the request: poll lets it finish, drops the reply unread and clears the tokens. With
// no request held, nothing changes.
void WebTokenLogin::cancel() {
    if (m_request) m_state = Cancelling;
}

void WebTokenLogin::setTokens(std::string accessToken, std::string refreshToken,
                              std::int64_t expiry) {
    m_accessToken = std::move(accessToken);
    m_refreshToken = std::move(refreshToken);
    m_expiry = expiry;
}

void WebTokenLogin::clearTokens() {
    m_accessToken.clear();
    m_refreshToken.clear();
    m_expiry = 0;
}

// Holds what the refresh and play requests have in common; the caller picks the authorization and
// whether to post a body or get.
std::unique_ptr<HttpRequest> WebTokenLogin::newRequest(const std::string& authorization) const {
    auto request = std::make_unique<HttpRequest>();
    request->m_timeoutSeconds = m_settings.webTimeoutSeconds;
    request->m_maxBodyBytes = HttpBodyLimits::SignInReplyBytes;
    request->AddHeader("Authorization", authorization);
    request->AddHeader("Content-Type", "application/x-www-form-urlencoded");
    request->AddHeader("Accept", "application/json");
    return request;
}

void WebTokenLogin::requestRefresh() {
    m_request = newRequest(BasicAuthorization(m_settings.webClientId, m_settings.webClientSecret));
    m_request->Start(m_settings.webServiceBase + m_settings.webTokenPath,
                     RefreshBody(m_refreshToken, m_settings));
    m_state = Refreshing;
}

// Uses up the pending flag, so each play needs its own setPlayPending(true), and a call without it
// does nothing. With no access token the answer is a refusal straight away, without a request.
void WebTokenLogin::requestPlay() {
    if (!m_playPending) return;
    m_playPending = false;
    if (m_accessToken.empty()) {
        m_sessionToken = SignInTokenResult{std::string(), SignInCodeRefused};
        return;
    }
    m_request = newRequest("Bearer " + m_accessToken);
    m_request->Get(m_settings.webServiceBase + m_settings.webPlayPath + m_settings.webGameId +
                   "/play");
    m_state = WaitingForPlay;
}

void WebTokenLogin::poll() {
    if (m_state == Idle) return;
    // Reached when a caller handed over a null request; without the reset the state would stay
    // busy with nothing to wait for.
    if (!m_request) {
        m_state = Idle;
        return;
    }
    if (!m_request->Finished()) return;
    switch (m_state) {
        case Validating:
            handleValidation();
            break;
        case WaitingForToken:
        case Refreshing: {
            // Noted before the handler sets the state to Idle. Only a refresh continues to play; a
            // token the caller waited for with awaitToken is just stored. A refresh whose reply
            // was rejected has cleared the tokens, so a pending play then ends as refused.
            const bool refreshing = m_state == Refreshing;
            handleTokenReply();
            if (refreshing && m_state == Idle) requestPlay();
            break;
        }
        case Cancelling:
            m_request.reset();
            clearTokens();
            m_state = Idle;
            break;
        case WaitingForPlay:
            handlePlayReply();
            break;
        default:
            break;
    }
}

void WebTokenLogin::handleValidation() {
    // Idle is set and the request moved out before anything else, because requestRefresh and
    // requestPlay below set both members anew; doing this last would wipe out the request they
    // started.
    m_state = Idle;
    const std::unique_ptr<HttpRequest> request = std::move(m_request);
    if (request->m_timedOut) {
        m_sessionToken = SignInTokenResult{std::string(), SignInCodeTimedOut};
    } else {
        // A 200 without a readable expiry is treated like a refused check.
        const std::optional<std::int64_t> expiry =
            request->m_httpCode == 200 ? ReadExpiry(BodyOf(*request)) : std::nullopt;
        // Taking the present time as expiry puts it inside the margin, so a failed check leads to
        // a refresh. After a time-out the earlier expiry stays and decides instead.
        m_expiry = expiry ? *expiry : now();
    }
    if (m_expiry < now() + RefreshMarginSeconds) {
        requestRefresh();
    } else {
        requestPlay();
    }
}

// A time-out keeps the tokens, since it says nothing about them; another status than 200 or an
// unreadable body clears them.
void WebTokenLogin::handleTokenReply() {
    const std::unique_ptr<HttpRequest> request = std::move(m_request);
    m_state = Idle;
    if (request->m_timedOut) {
        m_sessionToken = SignInTokenResult{std::string(), SignInCodeTimedOut};
        return;
    }
    const std::optional<TokenReply> reply =
        request->m_httpCode == 200 ? ReadTokenReply(BodyOf(*request)) : std::nullopt;
    if (!reply) {
        clearTokens();
        return;
    }
    // Turns the relative lifetime into a point in time: 3600 seconds received at 1000 are stored
    // as 4600.
    setTokens(reply->accessToken, reply->refreshToken, now() + reply->expiresInSeconds);
}

// Maps the HTTP status to a sign-in code; one not listed, such as 500, stays SignInCodeFailed. The
// token is filled only for a 200, and the previous result is replaced as a whole.
void WebTokenLogin::handlePlayReply() {
    const std::unique_ptr<HttpRequest> request = std::move(m_request);
    m_state = Idle;
    std::string token;
    std::int32_t code = SignInCodeFailed;
    if (request->m_timedOut) {
        code = SignInCodeTimedOut;
    } else if (request->m_httpCode == 200) {
        Cp1252ToUtf8(BodyOf(*request), token);
        code = SignInCodeReady;
    } else if (request->m_httpCode == 401) {
        code = SignInCodeRefused;
    } else if (request->m_httpCode == 404 || request->m_httpCode == 502) {
        code = SignInCodeUnavailable;
    }
    m_sessionToken = SignInTokenResult{std::move(token), code};
}

}  // namespace mrth::tarnwick
