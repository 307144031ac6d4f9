/*
 * Starts local worlds in the test process and checks them from the client's side, through real
 * HTTP requests and the client's own decoders. The first test follows the settings file to the
 * configuration document, the price list, the world list and the signed master index, then
 * restarts the cache server and checks what is removed at the end. The second posts sign-in bodies
 * to the social-auth address, and the third compares served master indexes with freshly built
 * ones. Start returns null and fills the error string on failure, so each world is asserted
 * non-null before use.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/SignedMasterIndex.h"
#include "localworld/LocalWorld.h"
#include "localworld/SampleTradingPost.h"
#include "httpserver/SocialAuthRoute.h"
#include "sampleworld/SampleWorld.h"
#include "tarnwick/morvith3/cache/MasterIndex.h"
#include "tarnwick/morvith3/login/SteamSignIn.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "tarnwick/morvith3/net/RsaPublicKey.h"
#include "vethraclient/deployment/DeploymentSettingsFile.h"
#include "web/HttpRequest.h"

namespace mrth::test {
namespace {

namespace fs = std::filesystem;
using tarnwick::MasterIndex;
using tarnwick::RsaPublicKey;

// Runs one GET on the calling thread. The state is set to Running by hand because Perform is
// called directly here. A failed transfer is only a non-fatal expectation that names the address;
// the body gathered so far is still returned, and the caller's own comparison then judges it.
std::vector<std::uint8_t> Fetch(const std::string& url) {
    tarnwick::HttpRequest request;
    request.m_state.store(tarnwick::HttpRequest::Running);
    request.m_url = url;
    request.Perform();
    EXPECT_EQ(request.CurrentState(), tarnwick::HttpRequest::Done) << url;
    return request.m_body;
}

// One world serves all of these checks, and later steps lean on earlier ones: the addresses and
// the key come from the decoded file, not from the world object, so a wrong value in the file
// shows up as a failed fetch or signature.
TEST(LocalWorld, ServesWhatItsSettingsFileNames) {
    std::string error;
    auto world = LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;
    // Copied now because the last check needs the path after the world is gone.
    const std::string folder = world->WorkFolder();

    // The file the client gets: private, decodable, the world's own values.
    DeploymentSettings read;
    // Fatal on failure, since everything below reads from the decoded settings.
    ASSERT_TRUE(ReadDeploymentSettingsFile(world->SettingsFile(), read, error)) << error;
    EXPECT_EQ(read, world->Settings());
    // Equality, not a mask test: one extra bit for group or others fails it.
    EXPECT_EQ(fs::status(world->SettingsFile()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read.gameService.cacheHosts,
              std::vector<std::string>{world->CacheServer()->HostAndPort()});
    EXPECT_EQ(read.webService.defaultConfigUrl, world->WebServer().Url(LocalWorld::ConfigPath));
    const std::vector<std::uint8_t> document = Fetch(read.webService.defaultConfigUrl);
    // The whole document is compared, so an added, dropped or reordered line fails as well as a
    // wrong address.
    EXPECT_EQ(std::string(document.begin(), document.end()),
              "codebase=http://127.0.0.1/\nparam=17=" +
                  world->WebServer().Url(LocalWorld::WorldListPath) +
                  "\nparam=20=" + world->WebServer().Url("/") + "\nparam=21=1\npricedigesturl=" +
                  world->WebServer().Url(LocalWorld::PriceListPath) + "\n");
    // The price list it names, of the sample objects, as the client takes it.
    tarnwick::HttpRequest prices;
    // Not done through Fetch, which hands back only the body, while the content type is checked
    // here too.
    prices.m_state.store(tarnwick::HttpRequest::Running);
    prices.m_url = world->WebServer().Url(LocalWorld::PriceListPath);
    prices.Perform();
    EXPECT_EQ(prices.m_contentType, "text/csv");
    using Post = SampleTradingPost;
    EXPECT_EQ(std::string(prices.m_body.begin(), prices.m_body.end()),
              "id,price\n" + std::to_string(Post::OtherItem) + "," +
                  std::to_string(Post::OtherItemPrice) + "\n" + std::to_string(Post::TradedItem) +
                  "," + std::to_string(Post::TradedItemPrice) + "\n");
    // The world list it names: the sample worlds on the local game server.
    tarnwick::WorldList worlds;
    // Fatal, because first() is dereferenced just below.
    ASSERT_TRUE(worlds.applyBody(Fetch(world->WebServer().Url(LocalWorld::WorldListPath))));
    EXPECT_EQ(worlds.worldCount(), LocalWorld::SampleWorldCount);
    EXPECT_EQ(worlds.first()->address, "127.0.0.1");

    // The master index the web server hands the cache worker is signed with
    // the key in the settings, and with no other.
    const std::vector<std::uint8_t> served = Fetch(world->WebServer().Url("/group?a=255&g=255"));
    EXPECT_EQ(served, world->SignedMasterIndex());
    const auto key = RsaPublicKey::fromHex(read.gameService.masterKeyExponent,
                                           read.gameService.masterKeyModulus);
    ASSERT_NE(key, nullptr);
    // 128 bytes is a 1024-bit modulus.
    EXPECT_EQ(key->modulusBytes(), 128u);
    // Starts as a failure value, so Accepted can only come from decode itself.
    MasterIndex::Status status = MasterIndex::Status::Malformed;
    const auto index = MasterIndex::decode(served, key.get(), status);
    EXPECT_EQ(status, MasterIndex::Status::Accepted);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->lastArchive(), 21);
    // The same bytes are decoded again with a different key. BadSignature, not Malformed, shows
    // that the key alone made the difference.
    const auto testKey = RsaPublicKey::fromDecimal(MasterTestKeyExponent, MasterTestKeyModulus);
    EXPECT_EQ(MasterIndex::decode(served, testKey.get(), status), nullptr);
    EXPECT_EQ(status, MasterIndex::Status::BadSignature);
    // Each start signs with a key of its own.
    auto second = LocalWorld::Start({world->CacheFolder()}, error);
    // The second world was given the first one's cache folder through positional initialisation,
    // which relies on the folder being the first member of Options. Both run at once over the same
    // files, yet their moduli must differ.
    ASSERT_NE(second, nullptr) << error;
    EXPECT_NE(second->MasterKey().modulus, world->MasterKey().modulus);
    EXPECT_EQ(second->Cache().archives.size(), world->Cache().archives.size());

    // The cache server comes back on its port.
    const std::uint16_t port = world->CachePort();
    world->StopCacheServer();
    EXPECT_EQ(world->CacheServer(), nullptr);
    ASSERT_TRUE(world->RestartCacheServer(error)) << error;
    ASSERT_NE(world->CacheServer(), nullptr);
    EXPECT_EQ(world->CacheServer()->Port(), port);

    // Everything it made goes with it; a folder it was given stays.
    second.reset();
    EXPECT_TRUE(fs::exists(world->CacheFolder()));
    world.reset();
    EXPECT_FALSE(fs::exists(folder));
}

// The sign-in road's peers: the social-auth endpoint the configuration
// names trades the stand-in's ticket, and only that ticket, for the code
// the game server lets in.
TEST(LocalWorld, SocialAuthTradesTheStandInsTicketForTheAuthCode) {
    std::string error;
    auto world = LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;
    const DeploymentSettings& settings = world->Settings();
    EXPECT_TRUE(settings.steam.present);
    // The ticket goes over the wire as hex text, so the settings' token is converted before it can
    // match.
    const std::string ticket = TicketHex(settings.steam.token);
    const std::uint32_t appId = settings.steam.appId;
    using tarnwick::SteamSignIn;
    // One request and what it must lead to: status is the HTTP code expected from the server,
    // state is what the client makes of that reply.
    struct Case {
        const char* name;
        std::int32_t mode;
        std::string ticket;
        std::uint32_t appId;
        std::string language;
        bool post;
        std::int32_t status;
        SteamSignIn::State state;
    };
    // The first row is the accepted request; each later row changes one thing in it, so a wrong
    // result points at that field. A 422 counts as Refused, while the 405 for a GET counts as
    // TransferFailed.
    const Case cases[] = {
        {"the stand-in's own check", SteamSignIn::Check, ticket, appId, "en", true, 200,
         SteamSignIn::AuthCodeReceived},
        {"another ticket", SteamSignIn::Check, TicketHex("other"), appId, "en", true, 422,
         SteamSignIn::Refused},
        {"another hint", SteamSignIn::NewAccount, ticket, appId, "en", true, 422,
         SteamSignIn::Refused},
        {"another app", SteamSignIn::Check, ticket, appId + 1, "en", true, 422,
         SteamSignIn::Refused},
        {"another language", SteamSignIn::Check, ticket, appId, "de", true, 422,
         SteamSignIn::Refused},
        {"a GET", SteamSignIn::Check, ticket, appId, "en", false, 405,
         SteamSignIn::TransferFailed},
    };
    const std::string address = world->WebServer().Url(LocalWorld::SocialAuthPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarnwick::SignInSettings signIn;
        signIn.languageCode = c.language;
        tarnwick::HttpRequest request;
        request.m_state.store(tarnwick::HttpRequest::Running);
        request.m_url = address;
        request.AddHeader("Content-Type", "application/json");
        // Without a body the request goes out as a GET, which is how the last row is made.
        if (c.post) {
            request.m_postBody = SteamSignIn::SocialAuthBody(signIn, c.mode, c.ticket, c.appId);
        }
        request.Perform();
        EXPECT_EQ(request.m_httpCode, c.status);
        // Fresh and empty for each case: a refused reply must leave it empty, so a code left from
        // the first row cannot slip through.
        std::string code;
        const std::string body(request.m_body.begin(), request.m_body.end());
        EXPECT_EQ(SteamSignIn::StateForReply(request.m_httpCode, body, code), c.state) << body;
        EXPECT_EQ(code, c.state == SteamSignIn::AuthCodeReceived ? LocalWorld::AuthCode : "");
    }
}

// The content chosen is what it serves: the sample world's cache, the
// builder's test content by default.
TEST(LocalWorld, ServesTheContentItIsGiven) {
    std::string error;
    // Built separately from the world under test, so the comparison also needs two builds of the
    // same content to give identical master index bytes.
    SampleCache sample;
    ASSERT_TRUE(BuildSampleWorldCache(sample, error)) << error;
    LocalWorld::Options options;
    options.content = LocalWorld::Content::SampleWorld;
    auto village = LocalWorld::Start(options, error);
    ASSERT_NE(village, nullptr) << error;
    EXPECT_TRUE(village->Cache().masterIndex == sample.masterIndex);
    // Empty options, unlike the localworld program, which selects the sample world itself before
    // reading its arguments.
    auto tests = LocalWorld::Start({}, error);
    ASSERT_NE(tests, nullptr) << error;
    EXPECT_TRUE(tests->Cache().masterIndex == BuildLoadingCache().masterIndex);
}

}  // namespace
}  // namespace mrth::test
