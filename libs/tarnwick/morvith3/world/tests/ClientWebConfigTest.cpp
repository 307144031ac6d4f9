/*
 * Drives the client's fetch of its web configuration against HTTP and HTTPS servers inside the
 * test process, and checks where each start ends. A test puts a document on a server route,
 * installs loopback and maker-domain settings, hands the client its start arguments, then ticks
 * until the first state is left. What the client applied, how many requests the servers counted
 * and what was logged show which path it took. Servers and scoped settings are set up before the
 * client ticks, since the fetch happens inside those ticks. The cases cover trust of the host,
 * redirects, failed downloads, the plain http retry and a start that needs no download.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "WorldTestSupport.h"
#include "httpserver/HttpTestServer.h"
#include "httpserver/TestCertificateAuthority.h"
#include "platform/FileLocations.h"
#include "tarnwick/morvith3/world/Client.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/TempDir.h"
#include "web/ErrorReporter.h"
#include "web/HttpTestSettings.h"
#include "web/WebConfigLoader.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::HttpRoute;
using mrth::test::HttpTestServer;
using worldtest::StartList;

// With the maker domains from TestDomains(), this host lies below mrth.test and the next one lies
// below neither domain. The pair therefore differs in trust alone.
constexpr const char* TrustedHost = "config.mrth.test";
constexpr const char* UntrustedHost = "config.elsewhere.test";

// A failed start is recorded but not fatal here, because a function that returns a value cannot
// use ASSERT. The caller gets null and has to check it before the first use.
std::unique_ptr<HttpTestServer> StartServer(HttpTestServer::Options options = {}) {
    std::string error;
    auto server = HttpTestServer::Start(std::move(options), error);
    EXPECT_NE(server, nullptr) << error;
    return server;
}

// An HTTPS server for the trusted test host, and the CA file that vouches
// for it.
struct SecureServer {
    // Declared first so that it is destroyed last: the server stops before the folder with its CA
    // file goes away.
    mrth::test::TempDir folder;
    std::string caFile;
    std::unique_ptr<HttpTestServer> server;

    SecureServer() {
        std::string error;
        const auto authority = mrth::test::TestCertificateAuthority::Create("world CA", error);
        EXPECT_NE(authority, nullptr) << error;
        // A constructor cannot use a fatal assertion, so it stops early and leaves server null.
        // Each test that builds a SecureServer asserts on that pointer before going on.
        if (!authority) return;
        caFile = folder / "ca.pem";
        mrth::test::TlsIdentity identity;
        EXPECT_TRUE(authority->WriteCertificate(caFile, error)) << error;
        // The certificate names both hosts. A refusal of the untrusted one then has to come from
        // the client's own rule and not from a certificate that fails to match.
        EXPECT_TRUE(authority->Issue({TrustedHost, UntrustedHost}, identity, error)) << error;
        HttpTestServer::Options options;
        options.tls = identity;
        server = StartServer(options);
    }
};

// The maker's domains are test names; the given names reach the server.
HttpTestSettings LoopbackTo(const HttpTestServer& server) {
    HttpTestSettings settings;
    // Each name is paired with the port of this one server. A test that needs two servers behind
    // the same names has to build its own list.
    for (const char* host : {TrustedHost, UntrustedHost, "game.mrth.test"}) {
        settings.loopbackHosts.push_back({host, server.Port()});
    }
    return settings;
}

WebServiceSettings TestDomains() {
    WebServiceSettings settings;
    settings.makerDomains = {"mrth.test", "mrth-games.test"};
    return settings;
}

// Ticks state 0 like the game shell (a few milliseconds apart) until the
// client leaves it; the number of ticks, or 0 when it never did.
int TickUntilLeavingStateZero(Client& client) {
    // Where the client's init puts it; the end of state 0 starts the cache.
    client.setGameState(Client::GameStateFetchConfig);
    // Has to be in place before the first tick, as the tick that ends the state is also the one
    // that starts the cache.
    client.setCacheNetworkFactory(worldtest::QuietNetworkFactory());
    // Counting starts at 1 so that 0 stays free for a timeout. The limit allows 14999 ticks with 2
    // ms between them, so a client that never moves on fails after about 30 seconds instead of
    // hanging the run.
    for (int ticks = 1; ticks < 15000; ++ticks) {
        client.tickWebConfig();
        if (client.gameState() != Client::GameStateFetchConfig) return ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

// The full path of a live start: the address is given as http, fetched over TLS, and the
// document's values are then read back through the client one by one.
TEST(ClientWebConfig, LiveStartOnATrustedAddressAppliesTheDocument) {
    SecureServer secure;
    const auto& server = secure.server;
    ASSERT_NE(server, nullptr);
    // Number 12 carries the world, 3 the members flag, 9 the session text, 6 the language and 25
    // the major version. Number 99 has no meaning of its own here and shows that such an entry
    // stays readable through getWebParam.
    server->SetRoute("/client_config.ws",
                     HttpRoute::Text("codebase=http://game.mrth.test:40001/\n"
                                     "pricedigesturl=http://prices.mrth.test/digest\n"
                                     "param=12=9\nparam=007=2\nparam=3=false\nparam=9=sess\n"
                                     "param=6=2\nparam=25=213\nparam=15=0\nparam=99=x\n"));
    HttpTestSettings settings = LoopbackTo(*server);
    // The test authority is made on the spot, so without its file the client would have no reason
    // to accept the server's certificate.
    settings.extraCaFile = secure.caFile;
    const ScopedHttpTestSettings loopback(settings);
    const worldtest::ScopedWebSettings domains(TestDomains());
    ErrorReporter reporter;
    Client client(reporter);
    // Given as plain http; a maker host is asked over https all the same.
    const std::string address = "http://" + std::string(TrustedHost) + ":" +
                                std::to_string(server->Port()) + "/client_config.ws";
    ASSERT_TRUE(client.parseStartupArguments(StartList({}, {"--configURI", address})));

    ASSERT_GT(TickUntilLeavingStateZero(client), 0);
    EXPECT_EQ(client.gameState(), Client::GameStateOpenArchives);
    EXPECT_EQ(client.loadingText(), "Reading server config...");
    EXPECT_EQ(client.configState(), Client::ConfigDone);
    EXPECT_EQ(client.worldId(), 9);
    EXPECT_EQ(client.contentMode(), 2);  // "007" reads as 7
    EXPECT_FALSE(client.members());
    EXPECT_EQ(client.sessionText(), "sess");
    EXPECT_STREQ(client.language().code, "fr");
    EXPECT_EQ(client.clientVersionMajor(), 213);
    // The document sets only the major version; the minor one keeps the value 1.
    EXPECT_EQ(client.clientVersionMinor(), 1);
    EXPECT_EQ(client.getWebParam("99"), "x");
    EXPECT_EQ(client.codebase(), "http://game.mrth.test:40001/");
    EXPECT_EQ(client.gameServerAddress(), "game.mrth.test");
    EXPECT_EQ(client.priceDigestUrl(), "");  // plain http from a document over TLS
    EXPECT_EQ(client.priceDatabase(), nullptr);  // nothing to fill it from
    // A trusted maker host turns reports on, below the document's folder.
    EXPECT_EQ(reporter.BaseUrl(), server->UrlFor(TrustedHost, "/"));
    // A single request, and it came over TLS although the start argument said http.
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_TRUE(server->Requests()[0].tls);
}

// Both servers hold the same usable document at both targets. A redirect that was wrongly followed
// would therefore succeed and set world 9, so a refusal cannot be mistaken for a missing page.
TEST(ClientWebConfig, RedirectThatLeavesTheTrustOfTheStartIsRefused) {
    SecureServer secure;
    ASSERT_NE(secure.server, nullptr);
    const auto plain = StartServer();
    ASSERT_NE(plain, nullptr);
    const std::string document = "codebase=http://game.mrth.test/\nparam=12=9\n";
    for (HttpTestServer* server : {secure.server.get(), plain.get()}) {
        server->SetRoute("/elsewhere.ws", HttpRoute::Text(document));
        server->SetRoute("/moved.ws", HttpRoute::Text(document));
    }
    HttpTestSettings settings;
    settings.extraCaFile = secure.caFile;
    // Both names lead to both servers and the port tells them apart, so every target in the table
    // can be reached if the client asks for it.
    for (const char* host : {TrustedHost, UntrustedHost}) {
        settings.loopbackHosts.push_back({host, secure.server->Port()});
        settings.loopbackHosts.push_back({host, plain->Port()});
    }
    const ScopedHttpTestSettings loopback(settings);
    const worldtest::ScopedWebSettings domains(TestDomains());

    struct Case {
        const char* name;
        HttpTestServer* server;
        // Either a full address or a bare path; a path stays on the server that sent the redirect.
        std::string redirect;
        bool followed;
    };
    const Case cases[] = {
        {"local host to a named host", plain.get(), plain->UrlFor(UntrustedHost, "/elsewhere.ws"),
         false},
        {"maker host to another host", secure.server.get(),
         secure.server->UrlFor(UntrustedHost, "/elsewhere.ws"), false},
        {"maker host to plain http on itself", secure.server.get(),
         plain->UrlFor(TrustedHost, "/moved.ws"), false},
        {"local host to itself", plain.get(), "/moved.ws", true},
        {"maker host to itself", secure.server.get(), "/moved.ws", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.server->SetRoute("/client_config.ws", HttpRoute::Redirect(c.redirect));
        // The servers live through all cases and their request lists keep growing, so only the
        // difference counts. The three refused cases leave 3 requests; the fourth starts at 3,
        // ends at 5 and has served 2.
        const std::size_t before = secure.server->Requests().size() + plain->Requests().size();
        const std::string address = c.server == plain.get()
                                        ? plain->Url("/client_config.ws")
                                        : c.server->UrlFor(TrustedHost, "/client_config.ws");
        // A new client for each case, so that no world id or state carries over from the one
        // before.
        ErrorReporter reporter;
        Client client(reporter);
        ASSERT_TRUE(client.parseStartupArguments(StartList({}, {"--configURI", address})));
        ASSERT_GT(TickUntilLeavingStateZero(client), 0);
        const std::size_t served =
            secure.server->Requests().size() + plain->Requests().size() - before;
        if (c.followed) {
            EXPECT_EQ(client.gameState(), Client::GameStateOpenArchives);
            EXPECT_EQ(client.worldId(), 9);
            // The redirect itself and the document it leads to.
            EXPECT_EQ(served, 2u);
        } else {
            // As a download that failed: nothing applied, nothing more asked.
            EXPECT_EQ(client.gameState(), Client::GameStateError);
            EXPECT_EQ(client.configState(), Client::ConfigFailed);
            EXPECT_EQ(client.loadingText(),
                      "Error connecting to server.<br>Please check your network connection and try "
                      "again");
            // The world id of a client that applied no document; the one on offer would have made
            // it 9.
            EXPECT_EQ(client.worldId(), 1);
            // Only the redirect was answered. The target was never asked, so the refusal comes
            // before the next request and not after its answer.
            EXPECT_EQ(served, 1u);
        }
    }
}

// The download succeeds here, yet a document without a codebase is treated as a failed
// configuration.
TEST(ClientWebConfig, DocumentWithoutCodebaseEndsInTheErrorState) {
    SecureServer secure;
    const auto& server = secure.server;
    ASSERT_NE(server, nullptr);
    server->SetRoute("/client_config.ws", HttpRoute::Text("param=3=true\n"));
    HttpTestSettings settings = LoopbackTo(*server);
    settings.extraCaFile = secure.caFile;
    const ScopedHttpTestSettings loopback(settings);
    const worldtest::ScopedWebSettings domains(TestDomains());
    ErrorReporter reporter;
    Client client(reporter);
    ASSERT_TRUE(client.parseStartupArguments(
        StartList({}, {"--configURI", server->UrlFor(TrustedHost, "/client_config.ws")})));
    // Attached just before the ticks and detached right after them, so the count below covers the
    // fetch alone. The lines stay readable after detaching.
    const auto log = test::CapturedLog::Attach();
    ASSERT_GT(TickUntilLeavingStateZero(client), 0);
    test::CapturedLog::Detach(log);
    EXPECT_EQ(client.gameState(), Client::GameStateError);
    EXPECT_EQ(client.configState(), Client::ConfigFailed);
    EXPECT_EQ(client.loadingText(),
              "Error connecting to server.<br>Please check your network connection and try again");
    EXPECT_EQ(client.getWebParam("3"), "true");  // copied all the same
    // The screen gives the Part's text; the log the cause.
    EXPECT_EQ(log->Count("cannot be used: the answer has no codebase"), 1u)
        << testing::PrintToString(log->lines);
}

// Nothing listens where the configuration should be: the log says the
// download failed and why.
TEST(ClientWebConfig, AConfigurationNobodyServesSaysWhyInTheLog) {
    std::string address;
    {
        // Started only to obtain an address with a real port. The block ends its life before the
        // client exists, so nothing answers there any more.
        const auto server = StartServer();
        ASSERT_NE(server, nullptr);
        address = server->Url("/client_config.ws");
    }
    ErrorReporter reporter;
    Client client(reporter);
    ASSERT_TRUE(client.parseStartupArguments(StartList({}, {"--configURI", address})));
    const auto log = test::CapturedLog::Attach();
    ASSERT_GT(TickUntilLeavingStateZero(client), 0);
    test::CapturedLog::Detach(log);
    EXPECT_EQ(client.gameState(), Client::GameStateError);
    // Only the fixed start of the message is compared; the reason after the colon is left open.
    EXPECT_EQ(log->Count("cannot be used: the download failed: "), 1u)
        << testing::PrintToString(log->lines);
}

// Two clients ask for the same address and document and differ only in the start list. What the
// document says about its environment must not decide whether its host is accepted.
TEST(ClientWebConfig, UntrustedHostIsRejectedWhenTheStartIsLive) {
    const auto server = StartServer();
    ASSERT_NE(server, nullptr);
    // The document claims a test environment to escape the check.
    server->SetRoute("/client_config.ws",
                     HttpRoute::Text("codebase=http://game.mrth.test/\nparam=15=1\nparam=12=4\n"));
    const ScopedHttpTestSettings loopback(LoopbackTo(*server));
    const worldtest::ScopedWebSettings domains(TestDomains());
    const std::string address = server->UrlFor(UntrustedHost, "/client_config.ws");
    {
        ErrorReporter reporter;
        Client client(reporter);
        ASSERT_TRUE(client.parseStartupArguments(StartList({}, {"--configURI", address})));
        ASSERT_GT(TickUntilLeavingStateZero(client), 0);
        EXPECT_EQ(client.gameState(), Client::GameStateError);
        // Shorter than the text for a failed download, which goes on about the network connection;
        // this tells a rejected host from an unreachable one.
        EXPECT_EQ(client.loadingText(), "Error connecting to server.");
        EXPECT_EQ(client.worldId(), 1);  // nothing applied
        EXPECT_EQ(reporter.BaseUrl(), "");
    }
    {
        // A test environment may use its own host, without reports.
        ErrorReporter reporter;
        Client client(reporter);
        ASSERT_TRUE(client.parseStartupArguments(StartList({"1", "wtqa"}, {"--configURI", address})));
        ASSERT_GT(TickUntilLeavingStateZero(client), 0);
        EXPECT_EQ(client.gameState(), Client::GameStateOpenArchives);
        // The document's world replaces world 1 from the start list.
        EXPECT_EQ(client.worldId(), 4);
        EXPECT_EQ(reporter.BaseUrl(), "");
    }
}

TEST(ClientWebConfig, TestEnvironmentRetriesOnceOverPlainHttp) {
    // No HTTPS listener: the port of a server that has gone.
    std::uint16_t closedPort = 0;
    {
        // Lends its port number and is gone at the end of the block, so the https attempt finds no
        // listener.
        const auto gone = StartServer();
        ASSERT_NE(gone, nullptr);
        closedPort = gone->Port();
    }
    const auto server = StartServer();
    ASSERT_NE(server, nullptr);
    server->SetRoute("/client_config.ws",
                     HttpRoute::Text("codebase=http://elsewhere.test/\nparam=14=3\n"
                                     "pricedigesturl=https://prices.test/digest\n"));
    // Must equal the first entry of the start lists below, because the client adds its world to
    // the port bases.
    constexpr std::int32_t World = 5;
    WebServiceSettings settings = TestDomains();
    // The base is chosen so that adding the world gives the wanted port: for port 50000 the base
    // is 49995, and 49995 + 5 is 50000 again.
    settings.configHttpsPortBase = closedPort - World;
    settings.configHttpPortBase = server->Port() - World;
    const worldtest::ScopedWebSettings scoped(settings);
    HttpTestSettings loopback;
    loopback.loopbackHosts = {{"cfg.test", closedPort}, {"cfg.test", server->Port()}};
    const ScopedHttpTestSettings resolved(loopback);

    ErrorReporter reporter;
    Client client(reporter);
    // No configuration address is given, so the client builds one from the game address, the port
    // base and the world.
    ASSERT_TRUE(client.parseStartupArguments(StartList({"5", "wtqa"}, {"--gameaddress", "cfg.test"})));
    ASSERT_GT(TickUntilLeavingStateZero(client), 0);
    EXPECT_EQ(client.gameState(), Client::GameStateOpenArchives);
    EXPECT_EQ(client.fetchStage(), 2);
    ASSERT_NE(client.webConfigLoader(), nullptr);
    EXPECT_EQ(client.webConfigLoader()->url(),
              "http://cfg.test:" + std::to_string(server->Port()) + "/client_config.ws");
    EXPECT_EQ(client.websiteNumber(), 3);
    EXPECT_EQ(client.gameServerAddress(), "cfg.test");  // given at start
    // Kept although the document came over plain http, since the address itself is https. The live
    // test above shows the opposite pair, where a plain address is dropped.
    EXPECT_EQ(client.priceDigestUrl(), "https://prices.test/digest");
    // The price table, made at set-up in the product's folder; no query
    // has asked it for a price yet.
    ASSERT_NE(client.priceDatabase(), nullptr);
    EXPECT_TRUE(client.priceDatabase()->isOpen());
    EXPECT_EQ(client.priceDatabase()->address(), "https://prices.test/digest");
    EXPECT_EQ(client.priceDatabase()->path(),
              FilePath::Combine(GetProductDataFolder(), PriceDatabase::FileName).CStr());
    EXPECT_FALSE(client.priceDatabase()->hasDownload());
    // The https attempt never reached a server, so the retry is the only request counted.
    EXPECT_EQ(server->Requests().size(), 1u);

    // A retry that fails as well still moves on.
    server->SetRoute("/client_config.ws", HttpRoute::Status(500, "down"));
    // Now both attempts fail, one on the closed port and one on status 500. Unlike a live start,
    // which ends in the error state, a test environment goes on to open the archives and only
    // configState tells of the failure.
    Client failing(reporter);
    ASSERT_TRUE(failing.parseStartupArguments(StartList({"5", "wtqa"}, {"--gameaddress", "cfg.test"})));
    ASSERT_GT(TickUntilLeavingStateZero(failing), 0);
    EXPECT_EQ(failing.gameState(), Client::GameStateOpenArchives);
    EXPECT_EQ(failing.configState(), Client::ConfigFailed);
}

TEST(ClientWebConfig, LocalStartFetchesNothing) {
    ErrorReporter reporter;
    Client client(reporter);
    ASSERT_TRUE(client.parseStartupArguments(StartList({"1", "local"})));
    // One tick is enough, as there is no download to wait for; the null loader below shows that
    // none was begun.
    EXPECT_EQ(TickUntilLeavingStateZero(client), 1);
    EXPECT_EQ(client.gameState(), Client::GameStateOpenArchives);
    EXPECT_EQ(client.webConfigLoader(), nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
