/*
 * Drives the token sign-in against a local HTTP server: a check of the access token's expiry leads
 * either to a refresh or straight to the play endpoint, whose reply becomes the session token. The
 * login moves on when poll() is called, so the tests start a step, poll until it is idle and then
 * read its tokens and the requests the server recorded. The clock is a constant, which makes the
 * expiry limits exact. Routes must be set before the step that calls them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "tarnwick/morvith3/login/SignInReplyJson.h"
#include "tarnwick/morvith3/login/WebTokenLogin.h"
#include "web/tests/HttpTestUtil.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::HttpRoute;
using mrth::test::HttpTestServer;

constexpr std::int64_t NowSeconds = 1'700'000'000;
constexpr const char* TokenPath = "/vallor/oauth/token";
constexpr const char* PlayPath = "/public/v1/games/g7/play";

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "%3D" gives 3 * 16 + 13 = 61, '='. An escape that is cut short or has a character that isn't a
// hex digit is copied unchanged, where std::stoi would throw.
std::string FormDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() + 0 && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The peer's reading of a form body.
std::map<std::string, std::string> ParseForm(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    // With no further '&', end is the body's size and start becomes size + 1, which ends the loop.
    // An empty body takes one pass and adds nothing.
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (!pair.empty() && equals != std::string::npos) {
            // Split at the first '=' and decoded afterwards, so an escaped '&' or '=' stays inside
            // its value. A field given twice keeps the later value.
            fields[FormDecode(pair.substr(0, equals))] = FormDecode(pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return fields;
}

HttpRoute Json(int status, const std::string& body) {
    HttpRoute route = HttpRoute::Text(body, "application/json");
    route.status = status;
    return route;
}

class WebTokenLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server = webtest::StartServer();
        ASSERT_NE(m_server, nullptr);
        // The base ends with a slash and webPlayPath has none in front; with the game id and
        // "play" they make up PlayPath.
        m_settings.webServiceBase = m_server->Url("/");
        m_settings.webClientId = "client-1";
        m_settings.webClientSecret = "s3cret";
        m_settings.webScope = "play";
        m_settings.webRedirect = "https://back.example.test/";
        m_settings.webGameId = "g7";
        m_settings.webPlayPath = "public/v1/games/";
    }

    std::unique_ptr<WebTokenLogin> Make() {
        return std::make_unique<WebTokenLogin>(m_settings, [] { return NowSeconds; });
    }

    // Stands in for the token check that awaitValidation takes over. Its request reaches the
    // server first and so counts as the first one of a test row.
    std::unique_ptr<HttpRequest> Validation(std::int64_t expiry, int status = 200) {
        m_server->SetRoute("/validate", Json(status, "{\"exp\":" + std::to_string(expiry) + "}"));
        auto request = std::make_unique<HttpRequest>();
        request->Get(m_server->Url("/validate"));
        return request;
    }

    // Polls until idle; false when it has not settled in time.
    static bool PollUntilIdle(WebTokenLogin& login) {
        // The limit runs on the real steady clock, not the login's constant one, so a login that
        // never settles fails the test and doesn't hang it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (login.state() != WebTokenLogin::Idle) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            login.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::unique_ptr<HttpTestServer> m_server;
    SignInSettings m_settings;
};

TEST_F(WebTokenLoginTest, ExpiryDecidesBetweenRefreshAndPlay) {
    struct Case {
        const char* name;
        std::int64_t expiry;
        int status;
        const char* nextPath;
    };
    // A token is used for play with at least 60 seconds left and refreshed at 59. An error status
    // leads to a refresh even though the body promises an hour.
    const Case cases[] = {
        {"59 s ahead", NowSeconds + 59, 200, TokenPath},
        {"60 s ahead", NowSeconds + 60, 200, PlayPath},
        {"refused check", NowSeconds + 3600, 400, TokenPath},
        {"service error", NowSeconds + 3600, 500, TokenPath},
    };
    m_server->SetRoute(TokenPath,
                       Json(200, R"({"access_token":"a","refresh_token":"r","expires_in":600})"));
    m_server->SetRoute(PlayPath, HttpRoute::Text("session"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's list grows across the rows, so each row counts from here: before is the
        // check itself and before + 1 is what followed it.
        const std::size_t before = m_server->Requests().size();
        auto login = Make();
        login->setTokens("access", "refresh", 0);
        login->setPlayPending(true);
        login->awaitValidation(Validation(c.expiry, c.status));
        // The first settled step is the check's follower.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Leaves as soon as the check has been answered; the steps after it are polled below.
        while (login->state() == WebTokenLogin::Validating &&
               std::chrono::steady_clock::now() < deadline) {
            login->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(PollUntilIdle(*login));
        const auto requests = m_server->Requests();
        ASSERT_GE(requests.size(), before + 2);
        EXPECT_EQ(requests[before + 1].path, c.nextPath);
        // Either way the sign-in ends with the play endpoint's token.
        EXPECT_EQ(login->sessionToken().code, SignInCodeReady);
        EXPECT_EQ(login->sessionToken().token, "session");
    }
}

TEST_F(WebTokenLoginTest, RefreshSendsEncodedFormWithBasicCredentials) {
    m_server->SetRoute(
        TokenPath,
        Json(200, R"({"access_token":"new-a","refresh_token":"new-r","expires_in":600})"));
    auto login = Make();
    // Holds the characters that would break a form. Sent without escapes, the peer would read
    // refresh_token as "r" and find a second grant_type.
    const std::string refresh = "r&grant_type=password=x y";
    login->setTokens("", refresh, 0);
    login->requestRefresh();
    ASSERT_TRUE(PollUntilIdle(*login));
    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header("Authorization"),
              "Basic Y2xpZW50LTE6czNjcmV0");  // client-1:s3cret
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    const auto form = ParseForm(requests[0].body);
    ASSERT_EQ(form.size(), 4u);
    EXPECT_EQ(form.at("refresh_token"), refresh);
    EXPECT_EQ(form.at("grant_type"), "refresh_token");
    EXPECT_EQ(form.at("scope"), "play");
    EXPECT_EQ(form.at("redirTo"), "https://back.example.test/");
    EXPECT_EQ(login->accessToken(), "new-a");
    EXPECT_EQ(login->refreshToken(), "new-r");
    // The reply's expires_in is relative, so the stored expiry is the clock's time plus 600.
    EXPECT_EQ(login->expiry(), NowSeconds + 600);
}

TEST_F(WebTokenLoginTest, RefusedRefreshEmptiesTheTokens) {
    for (const int status : {400, 500}) {
        SCOPED_TRACE(status);
        m_server->SetRoute(TokenPath, Json(status, R"({"error":"invalid_grant"})"));
        auto login = Make();
        // The login starts with a full set of tokens, so the empty values below show that a
        // refusal clears them and doesn't just leave them unset.
        login->setTokens("a", "r", NowSeconds);
        login->requestRefresh();
        ASSERT_TRUE(PollUntilIdle(*login));
        EXPECT_EQ(login->accessToken(), "");
        EXPECT_EQ(login->refreshToken(), "");
        EXPECT_EQ(login->expiry(), 0);
    }
}

TEST_F(WebTokenLoginTest, PlayRepliesGiveTheSessionCode) {
    struct Case {
        HttpRoute reply;
        std::int32_t code;
        const char* token;
    };
    // The token's single byte 0xE9 comes out as the two UTF-8 bytes C3 A9. Status 500 has its own
    // code, apart from 404 and 502, which share one.
    const Case cases[] = {
        {HttpRoute::Text("tok-\xe9"), SignInCodeReady, "tok-\xc3\xa9"},
        {HttpRoute::Status(401), SignInCodeRefused, ""},
        {HttpRoute::Status(404), SignInCodeUnavailable, ""},
        {HttpRoute::Status(502), SignInCodeUnavailable, ""},
        {HttpRoute::Status(500), SignInCodeFailed, ""},
        {HttpRoute::Silence(), SignInCodeTimedOut, ""},
    };
    // Set before any login is made; it keeps the silent row down to about a second.
    m_settings.webTimeoutSeconds = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m_server->SetRoute(PlayPath, c.reply);
        auto login = Make();
        login->setTokens("acc", "ref", NowSeconds + 3600);
        login->setPlayPending(true);
        login->requestPlay();
        // The pending mark goes when the request starts, before any reply, so a second call can't
        // ask for another session.
        EXPECT_FALSE(login->playPending());
        ASSERT_TRUE(PollUntilIdle(*login));
        EXPECT_EQ(login->sessionToken().code, c.code);
        EXPECT_EQ(login->sessionToken().token, c.token);
        // Requests of earlier rows are still listed, so the latest one is checked.
        const auto requests = m_server->Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().Header("Authorization"), "Bearer acc");
    }
}

TEST_F(WebTokenLoginTest, PlayWithoutAccessTokenIsRefusedWithoutRequest) {
    auto login = Make();
    login->setPlayPending(true);
    login->requestPlay();
    // With no access token the refusal is immediate: the state never leaves Idle and no polling is
    // needed.
    EXPECT_EQ(login->state(), WebTokenLogin::Idle);
    EXPECT_EQ(login->sessionToken().code, SignInCodeRefused);
    EXPECT_FALSE(login->playPending());
    // Without a pending play nothing happens at all.
    login->setTokens("acc", "", 0);
    // The refused call used up the pending mark, so this one does nothing even though there is a
    // token now.
    login->requestPlay();
    EXPECT_EQ(login->state(), WebTokenLogin::Idle);
    EXPECT_TRUE(m_server->Requests().empty());
}

TEST_F(WebTokenLoginTest, CancelEmptiesTheTokensOnceTheRequestEnds) {
    m_server->SetRoute(TokenPath,
                       Json(200, R"({"access_token":"a","refresh_token":"r","expires_in":6})"));
    auto login = Make();
    login->setTokens("old-a", "old-r", NowSeconds);
    login->requestRefresh();
    // Cancelling doesn't end the request at once: the login stays in Cancelling until the request
    // is over. The reply offers fresh tokens, but neither those nor the old access token may
    // remain.
    login->cancel();
    EXPECT_EQ(login->state(), WebTokenLogin::Cancelling);
    ASSERT_TRUE(PollUntilIdle(*login));
    EXPECT_EQ(login->accessToken(), "");
    EXPECT_EQ(login->expiry(), 0);
}

TEST(WebTokenReplies, ReadsOrRefusesBodies) {
    // The expiry must be a JSON number in an object: the same digits in quotes, an array and an
    // empty body all give no value.
    EXPECT_EQ(WebTokenLogin::ReadExpiry(R"({"exp":123})"), 123);
    EXPECT_EQ(WebTokenLogin::ReadExpiry(R"({"exp":"123"})"), std::nullopt);
    EXPECT_EQ(WebTokenLogin::ReadExpiry("[]"), std::nullopt);
    EXPECT_EQ(WebTokenLogin::ReadExpiry(""), std::nullopt);
    EXPECT_TRUE(WebTokenLogin::ReadTokenReply(
        R"({"access_token":"a","refresh_token":"r","expires_in":1})"));
    // A reply is refused whole when the refresh token is missing or the lifetime is negative.
    EXPECT_FALSE(WebTokenLogin::ReadTokenReply(R"({"access_token":"a","expires_in":1})"));
    EXPECT_FALSE(WebTokenLogin::ReadTokenReply(
        R"({"access_token":"a","refresh_token":"r","expires_in":-1})"));
    // The largest 64-bit value is refused because adding it to the current time would overflow the
    // expiry.
    EXPECT_FALSE(WebTokenLogin::ReadTokenReply(
        R"({"access_token":"a","refresh_token":"r","expires_in":9223372036854775807})"));
}

}  // namespace
}  // namespace mrth::tarnwick
