/*
 * Runs the Steam sign-in against a fake Steam and a local HTTP server: the fake supplies a session
 * ticket, the platform services post it, and the reply turns into a state, a code and a token. The
 * fixture starts the server first, because the services are created with its address, and puts a
 * started bridge in the slot before creating them. After beginSignIn a test drives the attempt by
 * calling runSteamCallbacks and then updateSignIn, again and again, until the state settles. The
 * address rule and the reading of reply bodies are also checked directly through SteamSignIn's
 * static functions, without a server.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "httpserver/TestCertificateAuthority.h"
#include "platform/AppContext.h"
#include "platform/SteamPlatformServices.h"
#include "platform/tests/FakeSteam.h"
#include "tarnwick/morvith3/login/SignInServices.h"
#include "tarnwick/morvith3/login/SteamSignIn.h"
#include "testsupport/TempDir.h"
#include "web/HttpTestSettings.h"
#include "web/tests/HttpTestUtil.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::HttpRoute;
using mrth::test::HttpTestServer;

// The client gets this path by appending "v1/social/auth" to the base given to
// createPlatformServices, which is why the bases in these tests end in a slash.
constexpr const char* AuthPath = "/v1/social/auth";
// Hex of the stand-in's token "tok".
constexpr const char* StandInTicketHex = "746F6B";

// Text builds the route and its status is then overwritten, so a JSON body can accompany a refusal
// such as 422 as well as a 200.
HttpRoute JsonReply(int status, const std::string& body) {
    HttpRoute route = HttpRoute::Text(body, "application/json");
    route.status = status;
    return route;
}

// A started stand-in under Steam platform services whose sign-in address is
// the local server, with the client's sign-in steps installed.
class SteamSignInTest : public ::testing::Test {
protected:
    // A fatal failure here, or inside StartServices, makes gtest skip the test body, so no test
    // goes on to use a null server or a bridge that did not start.
    void SetUp() override {
        m_server = webtest::StartServer();
        ASSERT_NE(m_server, nullptr);
        StartServices(m_server->Url("/"));
    }

    void StartServices(const std::string& serviceBase) {
        // The bridge goes into the same slot m_context was built over, and is started before the
        // services are created. The last assertion confirms that the services then offer the
        // platform sign-in rather than the default one.
        m_slot = std::make_unique<SteamBridge>(m_steam, mrth::test::TestSteamAppId, m_launcher);
        ASSERT_TRUE(m_slot->startSteam());
        m_context.createPlatformServices(serviceBase, "second", "https://store.example.test/",
                                         "https://www.example.test/");
        ASSERT_TRUE(m_context.getPlatformServices()->isPlatformSignIn());
    }

    // Looked up on each call, because some tests call createPlatformServices again; a reference
    // kept from before that would not be to the new services.
    PlatformServices& Services() { return *m_context.getPlatformServices(); }

    // Ticks like the login screen (the frame loop runs the callbacks) until
    // the attempt has finished or waits on the overlay or browser.
    std::int32_t RunUntilSettled() {
        // Bounds the wait, so that an attempt that hangs ends the test. The -100 returned then
        // matches no state expected here and shows up as a plain mismatch in the caller.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            // Callbacks run before the update, so that whatever they deliver, such as an overlay
            // event, is already in place when updateSignIn looks.
            runSteamCallbacks(m_slot);
            Services().updateSignIn();
            const std::int32_t state = Services().getSignInState();
            // States from 20 up are results, good or bad: 22, for instance, is the answer to a
            // challenge. The two waiting states must end the loop as well, since they last until a
            // page is dealt with and nothing in this loop does that.
            if (state >= 20 || state == SteamSignIn::WaitingForOverlay ||
                state == SteamSignIn::PageInBrowser) {
                return state;
            }
            if (std::chrono::steady_clock::now() > deadline) return -100;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Needs the bridge that StartServices puts in the slot; before that the slot is empty.
    SteamSessionTicket& Ticket() { return *m_slot->sessionTicket(); }

    // The order of these members matters, as they are destroyed in reverse: the installed steps go
    // before m_steps, the context before the slot it refers to, and the bridge in the slot before
    // the launcher and the fake Steam it was given.
    std::unique_ptr<HttpTestServer> m_server;
    mrth::test::FakeSteam m_steam{mrth::test::PresentSteamSettings("tok")};
    mrth::test::RecordingLauncher m_launcher;
    SteamBridgeSlot m_slot;
    AppContext m_context{m_slot, {}, m_launcher};
    SignInServices m_steps;
    ScopedSignInSteps m_installed{m_steps};
};

TEST_F(SteamSignInTest, RepliesGiveTheStateAndTheToken) {
    struct Case {
        const char* name;
        HttpRoute reply;
        std::int32_t state;  // getSignInState once settled
        std::int32_t code;
        const char* token;
    };
    // Code 0 comes with a token, 1401 with the two refusals that concern the player's account
    // link, and -1 with the other failures. A 422 is told apart by the "code" in its body, so an
    // unknown code and a body that is not JSON both end in 24. A 200 without an auth code is no
    // success and ends in 26, like the 404.
    const Case cases[] = {
        {"auth code", JsonReply(200, R"({"authCode":"ac-123"})"), SignInStateTokenReady, 0,
         "ac-123"},
        {"challenge", JsonReply(422, R"({"code":"SOCIAL_CHALLENGE_ERROR"})"), 22, 1401, ""},
        {"not linked", JsonReply(422, R"({"code":"SOCIAL_ACCOUNT_NOT_LINKED"})"), 22, 1401, ""},
        {"provider", JsonReply(422, R"({"code":"SOCIAL_PROVIDER_NOT_SUPPORTED"})"), 23, -1, ""},
        {"other 422", JsonReply(422, R"({"code":"SOMETHING_ELSE"})"), 24, -1, ""},
        {"422 not json", JsonReply(422, "<html>"), 24, -1, ""},
        {"500", HttpRoute::Status(500), 25, -1, ""},
        {"404", HttpRoute::Status(404), 26, -1, ""},
        {"200 without code", JsonReply(200, R"({"other":1})"), 26, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server->SetRoute(AuthPath, c.reply);
        // The rows share one set of services, so the last row's result is cleared first. Otherwise
        // "ac-123" from the first row could still be there when the next one expects an empty
        // token.
        Services().resetSignInToken();
        Services().beginSignIn(SteamSignIn::Check, 10);
        EXPECT_EQ(RunUntilSettled(), c.state);
        EXPECT_EQ(Services().getSignInToken().code, c.code);
        EXPECT_EQ(Services().getSignInToken().token, c.token);
        // The ticket goes back after every reply.
        EXPECT_EQ(Ticket().state(), SteamSessionTicket::Idle);
        // A later poll keeps the result.
        Services().updateSignIn();
        // Checked again because the login screen goes on polling after the end: an extra update
        // must neither clear the token nor start another attempt that changes the code.
        EXPECT_EQ(Services().getSignInToken().token, c.token);
        EXPECT_EQ(Services().getSignInToken().code, c.code);
    }
}

TEST_F(SteamSignInTest, PostsTheTicketAsJson) {
    m_server->SetRoute(AuthPath, JsonReply(200, R"({"authCode":"x"})"));
    // Pairs the mode number given to beginSignIn with the account hint expected in the posted
    // body.
    const struct {
        std::int32_t mode;
        const char* hint;
    } modes[] = {{0, "CHECK"}, {1, "NEW"}, {2, "EXISTING"}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.hint);
        Services().resetSignInToken();
        Services().beginSignIn(mode.mode, 10);
        ASSERT_EQ(RunUntilSettled(), SignInStateTokenReady);
        // The server keeps the requests of earlier modes too, so the last entry is the one this
        // pass sent. The emptiness check has to be fatal, because back() on an empty list is
        // undefined.
        const auto requests = m_server->Requests();
        ASSERT_FALSE(requests.empty());
        const auto& request = requests.back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, AuthPath);
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        EXPECT_EQ(request.Header("Accept"), "application/json");
        Json::Value body;
        std::string errors;
        // newCharReader hands over ownership of a raw pointer, hence the unique_ptr.
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        ASSERT_TRUE(reader->parse(request.body.data(), request.body.data() + request.body.size(),
                                  &body, &errors))
            << errors;
        EXPECT_EQ(body["socialProvider"].asString(), "steam");
        EXPECT_EQ(body["accountHint"].asString(), mode.hint);
        // The ticket travels as upper-case hex, two digits for each byte: t, o and k are 74, 6F
        // and 6B.
        EXPECT_EQ(body["parameters"]["sessionTicket"].asString(), StandInTicketHex);
        EXPECT_EQ(body["parameters"]["appId"].asUInt(), mrth::test::TestSteamAppId);
        EXPECT_EQ(body["parameters"]["clientLanguageCode"].asString(), "en");
    }
}

TEST_F(SteamSignInTest, RedirectOpensTheBrowserWithoutOverlay) {
    m_server->SetRoute(AuthPath, HttpRoute::Redirect("https://link.example.test/page"));
    m_server->SetRoute("/page", JsonReply(200, R"({"authCode":"followed"})"));
    Services().beginSignIn(SteamSignIn::ExistingAccount, 10);
    // The overlay has not been switched on here, so the page goes to the launcher instead. The
    // address is the last element of the recorded launch.
    EXPECT_EQ(RunUntilSettled(), SteamSignIn::PageInBrowser);
    ASSERT_EQ(m_launcher.launches.size(), 1u);
    EXPECT_EQ(m_launcher.launches[0].back(), "https://link.example.test/page");
    // Mode 2 does not follow the redirect.
    EXPECT_EQ(m_server->Requests().size(), 1u);
    // Opening the page is not a result: the code still says that there is none. The ticket is
    // nevertheless back already, as the service has replied.
    EXPECT_EQ(Services().getSignInToken().code, SignInCodeNone);
    EXPECT_EQ(Ticket().state(), SteamSessionTicket::Idle);
}

TEST_F(SteamSignInTest, RedirectInTheOverlayChecksAgainOncePageCloses) {
    // Set before the attempt begins, as the choice between overlay and browser is made once the
    // redirect arrives.
    m_steam.overlayEnabled = true;
    m_server->SetRoute(AuthPath, HttpRoute::Redirect("https://link.example.test/page"));
    Services().beginSignIn(SteamSignIn::ExistingAccount, 10);
    EXPECT_EQ(RunUntilSettled(), SteamSignIn::WaitingForOverlay);
    ASSERT_EQ(m_steam.overlayPages.size(), 1u);
    EXPECT_EQ(m_steam.overlayPages[0], "https://link.example.test/page");
    EXPECT_TRUE(m_launcher.launches.empty());

    // The page stays open: still waiting.
    m_steam.PostOverlay(true);
    runSteamCallbacks(m_slot);
    Services().updateSignIn();
    EXPECT_EQ(Services().getSignInState(), SteamSignIn::WaitingForOverlay);

    // Closed: a fresh check, which now succeeds.
    m_server->SetRoute(AuthPath, JsonReply(200, R"({"authCode":"after-link"})"));
    // The route was replaced before the close is posted, because the close sets off the next
    // request and that one must already meet the new reply.
    m_steam.PostOverlay(false);
    runSteamCallbacks(m_slot);
    EXPECT_EQ(RunUntilSettled(), SignInStateTokenReady);
    EXPECT_EQ(Services().getSignInToken().token, "after-link");
    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The attempt began as ExistingAccount, whose hint is EXISTING, but the request after the page
    // closes asks with CHECK. The quotes in the pattern make it match the whole JSON string.
    EXPECT_NE(requests[1].body.find("\"CHECK\""), std::string::npos);
}

TEST_F(SteamSignInTest, TicketFailureIsRefused) {
    m_steam.failTickets = true;
    Services().beginSignIn(SteamSignIn::Check, 10);
    EXPECT_EQ(RunUntilSettled(), SteamSignIn::TicketFailed);
    EXPECT_EQ(Services().getSignInToken().code, 1401);
    // Without a ticket there is nothing to post, so the attempt ends before any request. The code
    // is the same 1401 that a refused account gives.
    EXPECT_TRUE(m_server->Requests().empty());
}

TEST_F(SteamSignInTest, NewAttemptAbortsTheRunningRequest) {
    // This route never answers, which keeps the first request in flight for as long as the test
    // needs.
    m_server->SetRoute(AuthPath, HttpRoute::Silence());
    Services().beginSignIn(SteamSignIn::Check, 10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits until the server has seen the request. Replacing the attempt earlier might only cancel
    // one that had sent nothing yet, which would not test the abort.
    while (m_server->Requests().empty() && std::chrono::steady_clock::now() < deadline) {
        runSteamCallbacks(m_slot);
        Services().updateSignIn();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(Services().getSignInState(), SteamSignIn::WaitingForReply);
    // Replacing the attempt must not wait for the silent peer.
    const auto before = std::chrono::steady_clock::now();
    m_server->SetRoute(AuthPath, JsonReply(200, R"({"authCode":"second"})"));
    // No reply came that would have sent the first attempt's ticket back, so it is cancelled
    // before the next attempt begins.
    Ticket().Cancel();
    Services().beginSignIn(SteamSignIn::Check, 10);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(RunUntilSettled(), SignInStateTokenReady);
    // The first request was never answered, so this token can only come from the second.
    EXPECT_EQ(Services().getSignInToken().token, "second");
}

TEST_F(SteamSignInTest, FailedTransferFails) {
    // Nothing listens on port 1 of the loopback: refused at once.
    m_context.createPlatformServices("http://127.0.0.1:1/", "second", "", "");
    // The services were just created anew with this base, so the fixture's server plays no part in
    // the attempt.
    Services().beginSignIn(SteamSignIn::Check, 10);
    EXPECT_EQ(RunUntilSettled(), SteamSignIn::TransferFailed);
    EXPECT_EQ(Services().getSignInToken().code, -1);
}

TEST_F(SteamSignInTest, PlainHttpAcrossTheNetworkGetsNoTicket) {
    // Named by the configuration, a plain-http address elsewhere would show
    // the ticket and the code to the path: refused before anything is sent.
    m_context.createPlatformServices("http://signin.example.test/", "second", "", "");
    Services().beginSignIn(SteamSignIn::Check, 10);
    // The state is the same as for a failed connection; the address rule by itself is checked in
    // the next test. The idle ticket below shows that the refusal leaves none held.
    EXPECT_EQ(RunUntilSettled(), SteamSignIn::TransferFailed);
    EXPECT_EQ(Services().getSignInToken().code, -1);
    EXPECT_EQ(Ticket().state(), SteamSessionTicket::Idle);
}

TEST(SteamSignInAddress, TheTicketGoesOverHttpsOrToThisMachine) {
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://signin.example.test/v1/social/auth", true},
        {"HTTPS://signin.example.test/v1/social/auth", true},
        {"http://127.0.0.1:8080/v1/social/auth", true},
        {"http://localhost/v1/social/auth", true},
        {"http://[::1]:80/v1/social/auth", true},
        {"http://signin.example.test/v1/social/auth", false},
        {"http://127.0.0.1.example.test/v1/social/auth", false},
        {"http://127.0.0.1@signin.example.test/v1/social/auth", false},
        {"http://10.0.0.2/v1/social/auth", false},
        {"v1/social/auth", false},  // no base configured
        {"ftp://127.0.0.1/v1/social/auth", false},
        {"https://", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(SteamSignIn::MayCarryTicket(c.address), c.allowed);
    }
}

TEST_F(SteamSignInTest, MembershipPageUsesTheObtainedAuthCodeOnce) {
    m_server->SetRoute(AuthPath, JsonReply(200, R"({"authCode":"otl-9"})"));
    Services().beginSignIn(SteamSignIn::Check, 10);
    ASSERT_EQ(RunUntilSettled(), SignInStateTokenReady);
    ASSERT_TRUE(Services().openMembershipPage(0, ""));
    ASSERT_EQ(m_launcher.launches.size(), 1u);
    EXPECT_NE(m_launcher.launches[0].back().find("otlToken=otl-9"), std::string::npos);
    // Opening the page uses up the auth code: the code returns to SignInCodeNone and the state to
    // 0. The second call then has no code to pass on and returns false.
    EXPECT_EQ(Services().getSignInToken().code, SignInCodeNone);
    EXPECT_EQ(Services().getSignInState(), 0);
    EXPECT_FALSE(Services().openMembershipPage(0, ""));
}

// Over HTTPS with verification on, as a new user's sign-in runs.
TEST(SteamSignInTls, TokenEqualsThePeersAuthCode) {
    std::string error;
    const auto authority = mrth::test::TestCertificateAuthority::Create("sign-in CA", error);
    ASSERT_NE(authority, nullptr) << error;
    mrth::test::TempDir folder;
    // The HTTP settings take the authority as a file path, so the certificate is written to a
    // temporary folder, which must outlive the requests.
    const std::string caFile = folder / "ca.pem";
    ASSERT_TRUE(authority->WriteCertificate(caFile, error)) << error;
    mrth::test::TlsIdentity identity;
    // The certificate is issued for this name, so the service address below has to use the same
    // name for verification to succeed.
    ASSERT_TRUE(authority->Issue({"auth.mrth.test"}, identity, error)) << error;
    HttpTestServer::Options options;
    options.tls = identity;
    const auto server = webtest::StartServer(options);
    ASSERT_NE(server, nullptr);
    server->SetRoute(AuthPath, JsonReply(200, R"({"authCode":"tls-code"})"));
    HttpTestSettings settings;
    settings.extraCaFile = caFile;
    // Leads the name to the local server's port, so the test needs no name lookup.
    settings.loopbackHosts.push_back({"auth.mrth.test", server->Port()});
    // Has to be in force before the sign-in sends its request, and stays so until the end of the
    // test.
    const ScopedHttpTestSettings scoped(settings);

    mrth::test::FakeSteam steam{mrth::test::PresentSteamSettings("tok")};
    mrth::test::RecordingLauncher launcher;
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, 4711, launcher);
    ASSERT_TRUE(slot->startSteam());
    AppContext context{slot, {}, launcher};
    context.createPlatformServices(server->UrlFor("auth.mrth.test", "/"), "", "", "");
    SignInServices steps;
    const ScopedSignInSteps installed(steps);
    PlatformServices& services = *context.getPlatformServices();
    services.beginSignIn(0, 10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The waiting states for overlay and browser need no exit here, as the only reply is a 200. On
    // a timeout the loop just ends and the state check below fails.
    while (services.getSignInState() < 20 && std::chrono::steady_clock::now() < deadline) {
        runSteamCallbacks(slot);
        services.updateSignIn();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(services.getSignInState(), SignInStateTokenReady);
    EXPECT_EQ(services.getSignInToken().token, "tls-code");
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_TRUE(server->Requests()[0].tls);
}

TEST(SteamSignInReply, BodiesOfEveryStatus) {
    struct Case {
        std::int32_t status;
        const char* body;
        SteamSignIn::State state;
        const char* authCode;
    };
    // Both accented rows must give the same two UTF-8 bytes: one spells the letter as a JSON
    // escape, the other as the single byte E9, which is not valid UTF-8 by itself. Values of the
    // wrong type, like a numeric authCode or code, count as absent and must not throw.
    const Case cases[] = {
        {200, R"({"authCode":"a\u00e9"})", SteamSignIn::AuthCodeReceived, "a\xc3\xa9"},
        {200, "\x7b\"authCode\":\"\xe9\"}", SteamSignIn::AuthCodeReceived, "\xc3\xa9"},  // cp1252
        {200, "[1]", SteamSignIn::TransferFailed, ""},
        {200, R"({"authCode":5})", SteamSignIn::TransferFailed, ""},
        {200, "", SteamSignIn::TransferFailed, ""},
        {422, R"({"code":7})", SteamSignIn::OtherRefusal, ""},
        {500, "", SteamSignIn::ServiceError, ""},
        {204, "", SteamSignIn::TransferFailed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Fresh for each row, so a code from an earlier row cannot pass as this row's.
        std::string authCode;
        EXPECT_EQ(SteamSignIn::StateForReply(c.status, c.body, authCode), c.state);
        EXPECT_EQ(authCode, c.authCode);
    }
    // Nesting past the reader's limit is refused like any other broken body.
    const std::string deep = "{\"a\":" + std::string(100, '[') + std::string(100, ']') +
                             ",\"authCode\":\"x\"}";
    // The body is well-formed JSON, so only its depth of 100 arrays can fail it. The authCode
    // after the nesting must not be picked up.
    std::string authCode;
    EXPECT_EQ(SteamSignIn::StateForReply(200, deep, authCode), SteamSignIn::TransferFailed);
    EXPECT_EQ(authCode, "");
}

}  // namespace
}  // namespace mrth::tarnwick
