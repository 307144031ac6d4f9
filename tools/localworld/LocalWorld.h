#pragma once
// The client's own peers on 127.0.0.1, for running it on a machine with no
// deployment: the web server (the configuration document, and the cache
// worker's HTTP downloads: every group and a master index signed with a key
// made at start), the cache-download server, both on ports the system picks,
// serving a sample cache, and a deployment settings file that points the
// client at them. Everything it made is removed when it goes.
//
// What it serves is its content: the cache builder's test content (the
// loading cache, the guard and the coins: the fixture of the tests) or the
// sample world (the village of tools/sampleworld), written into the work
// folder at start; or a builder cache folder the caller names.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/SampleCache.h"
#include "dornserver/DornTestServer.h"
#include "gameserver/FakeGameServer.h"
#include "gameserver/SocialListRecords.h"
#include "httpserver/HttpTestServer.h"
#include "localworld/RsaKeyPair.h"
#include "sampleworld/SampleWorldServer.h"
#include "testsupport/TempDir.h"
#include "vethraclient/deployment/DeploymentSettings.h"

namespace mrth::test {

class LocalWorld {
public:
    static constexpr const char* ConfigPath = "/client_config.ws";
    // The world list the configuration names (parameter 17): the sample
    // worlds, all on the local game server.
    static constexpr const char* WorldListPath = "/worldlist.ws";
    static constexpr std::int32_t SampleWorldCount = 169;
    static constexpr const char* SettingsFileName = "deployment.json";
    static constexpr int MasterKeyBits = 1024;
    // The interface the game server opens as root after a login: the
    // builder's sample (a button, a status text, an item and a drop target).
    static constexpr int SampleInterface = 0;
    // The sign-in service's social-auth endpoint (configuration parameter
    // 20 is the web server's own address, to which the path is joined).
    static constexpr const char* SocialAuthPath = "/v1/social/auth";
    // The trading-post price list the configuration names ("pricedigesturl"),
    // served as "text/csv".
    static constexpr const char* PriceListPath = "/tradingpost/prices.csv";
    // The terms version the configuration asks for (parameter 21).
    static constexpr std::int32_t TermsVersion = 1;
    // The platform stand-in's account: its app id and the bytes of its
    // tickets, which the social-auth endpoint exchanges for AuthCode; the
    // game server lets in a login block of credentials kind 7 carrying it.
    static constexpr std::uint32_t SteamAppId = 4100;
    static constexpr const char* SteamToken = "local world ticket";
    static constexpr const char* AuthCode = "local-world-auth-code";
    static constexpr int ProviderTokenKind = 7;
    // A name and password to log in with (kind 0): the game server lets in
    // any: the local world keeps no passwords.
    static constexpr const char* AccountName = "Local Player";
    static constexpr const char* AccountPassword = "local secret";
    // The world of the online friend the game server lists after a login.
    static constexpr std::int32_t FriendWorld = SampleSocialNames::FriendWorld;

    enum class Content {
        // The loading cache; after a login the sample interface is open
        // and a guard and a coin lie beside the player.
        TestContent,
        // The sample world: the player's body, the villager and the ground
        // items at their marks, and the game screen as root interface,
        // with what the player carries, the skills, the warden's ranked
        // greeting and a welcome line.
        SampleWorld,
    };

    struct Options {
        // A builder cache folder (cachebuilder --out, sampleworld --out);
        // empty: build the content's cache.
        std::string cacheFolder;
        // The revision the cache-download server accepts.
        std::uint32_t revision = tarnwick::GameServiceSettings{}.clientRevision;
        // False: the game server does not know the platform account, so
        // its sign-in ends as invalid credentials and the player logs in
        // with the name and password instead.
        bool steamAccountLinked = true;
        Content content = Content::TestContent;
        // The staff level every login reply reports (above 1: the console's
        // staff commands).
        std::uint8_t staffLevel = 0;
        // The sample world's villager stays on its post (a golden capture
        // of the screen); otherwise it strolls about the well.
        bool villagerStill = false;
        // The game server's ticks and world cycles come only when asked
        // (FakeGameServer::step), for a trial that steps the client.
        bool steppedGameTime = false;
        // A hostile game server (FakeGameServer::Options): the login's
        // region packet with damaged keys, one bit in about this many bytes
        // it sends flipped (0: none; which ones follows the seed), the
        // connection closed once the client
        // loads a region (its first keep-alive).
        bool damagedRegionKeys = false;
        std::uint32_t damageOneByteIn = 0;
        std::uint64_t damageSeed = 0;
        bool closeWhileLoading = false;
    };
    // The staff level of "localworld --staff".
    static constexpr std::uint8_t StaffLevel = 2;

    // Null, with the reason in error, when something cannot be made.
    static std::unique_ptr<LocalWorld> Start(const Options& options, std::string& error);
    ~LocalWorld();
    LocalWorld(const LocalWorld&) = delete;
    LocalWorld& operator=(const LocalWorld&) = delete;

    // The settings file to start the client with ("--settings <file>").
    const std::string& SettingsFile() const { return m_settingsFile; }
    const DeploymentSettings& Settings() const { return m_settings; }
    const std::string& WorkFolder() const { return m_work.Path(); }
    const std::string& CacheFolder() const { return m_cacheFolder; }
    const SampleCache& Cache() const { return m_cache; }
    // The master index the web server serves, and the key that signed it.
    const std::vector<std::uint8_t>& SignedMasterIndex() const { return m_signedMasterIndex; }
    const RsaKeyPair& MasterKey() const { return m_masterKey; }

    HttpTestServer& WebServer() { return *m_web; }
    // Null while stopped.
    DornTestServer* CacheServer() { return m_cacheServer.get(); }
    std::uint16_t CachePort() const { return m_cachePort; }
    // The game server: every login is answered as logged in.
    FakeGameServer& GameServer() { return *m_gameServer; }
    // What the sample world's game server holds (its latest connection's).
    SampleWorldView SampleWorldState() const { return m_sampleWorld->view(); }

    // Ends the cache-download server and every connection to it, as a
    // crashed or restarted service would.
    void StopCacheServer();
    // Serves the cache again on the port it had. False with the reason
    // (another program took the port meanwhile).
    [[nodiscard]] bool RestartCacheServer(std::string& error);
    // The cache-download server logs each handshake and request to
    // standard output (also after a restart).
    void SetEcho(bool on);

private:
    LocalWorld() = default;
    [[nodiscard]] bool LoadCache(const Options& options, std::string& error);
    [[nodiscard]] bool StartCacheServer(std::uint16_t port, std::string& error);
    [[nodiscard]] bool StartWebServer(std::string& error);
    [[nodiscard]] bool StartGameServer(const Options& options, std::string& error);
    [[nodiscard]] bool WriteSettings(std::string& error);

    TempDir m_work;
    std::string m_cacheFolder;
    std::string m_settingsFile;
    SampleCache m_cache;
    RsaKeyPair m_masterKey;
    std::vector<std::uint8_t> m_signedMasterIndex;
    std::uint32_t m_revision = 0;
    bool m_echo = false;
    DeploymentSettings m_settings;
    std::unique_ptr<HttpTestServer> m_web;
    std::unique_ptr<DornTestServer> m_cacheServer;
    std::uint16_t m_cachePort = 0;
    std::unique_ptr<FakeGameServer> m_gameServer;
    std::shared_ptr<SampleWorldWatch> m_sampleWorld = std::make_shared<SampleWorldWatch>();
};

}  // namespace mrth::test
