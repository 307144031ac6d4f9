#include "localworld/LocalWorld.h"

#include <algorithm>
#include <chrono>

#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/SampleSongs.h"
#include "cachebuilder/SampleSoundEffects.h"
#include "cachebuilder/SignedMasterIndex.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "gameserver/SampleClans.h"
#include "gameserver/SampleHiscores.h"
#include "gameserver/SocialListRecords.h"
#include "httpserver/SocialAuthRoute.h"
#include "httpserver/worldlist/WorldListBody.h"
#include "localworld/DeploymentSettingsWriter.h"
#include "localworld/SampleTradingPost.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldPackets.h"
#include "tarnwick/morvith3/cache/ArchiveMasterTable.h"
#include "testsupport/TestRsaKey.h"
#include "zoneupdates/SampleNeighbours.h"

namespace mrth::test {
namespace {

constexpr std::int32_t IndexArchive = 255;
constexpr std::int32_t MasterIndexGroup = 255;
// A game server address the host check and the cache start accept.
constexpr const char* LocalHost = "127.0.0.1";
// The client's packet of a ground item's "Take".
constexpr int TakePacket = 67;
// The client's keep-alive, sent only while it loads a region.
constexpr int LoadingKeepAlivePacket = 36;

// The cache worker's master index over the cache's archive indexes: one
// entry per archive id up to the highest, versions from the plain table.
std::vector<SignedMasterEntry> MasterEntries(const SampleCache& cache) {
    std::int32_t highest = -1;
    for (const SampleArchive& archive : cache.archives) highest = std::max(highest, archive.id);
    std::vector<SignedMasterEntry> entries(static_cast<std::size_t>(highest + 1));
    for (const SampleArchive& archive : cache.archives) {
        tarnwick::ArchiveMasterEntry plain;
        const std::int32_t version =
            tarnwick::ArchiveMasterTable::readEntry(cache.masterIndex, archive.id, plain)
                ? static_cast<std::int32_t>(plain.version)
                : 0;
        const std::int32_t groupBound =
            archive.groups.empty() ? -1 : archive.groups.rbegin()->first;
        entries[static_cast<std::size_t>(archive.id)] =
            MasterEntryFor(archive.indexContainer, version, groupBound);
    }
    return entries;
}

}  // namespace

std::unique_ptr<LocalWorld> LocalWorld::Start(const Options& options, std::string& error) {
    std::unique_ptr<LocalWorld> world(new LocalWorld());
    world->m_revision = options.revision;
    if (!world->LoadCache(options, error)) return nullptr;
    if (!GenerateRsaKeyPair(MasterKeyBits, world->m_masterKey, error)) return nullptr;
    world->m_signedMasterIndex =
        BuildSignedMasterIndex(MasterEntries(world->m_cache), world->m_masterKey.privateExponent,
                               world->m_masterKey.modulus);
    if (world->m_signedMasterIndex.empty()) {
        error = "cannot sign the master index";
        return nullptr;
    }
    if (!world->StartCacheServer(0, error) || !world->StartWebServer(error) ||
        !world->StartGameServer(options, error) || !world->WriteSettings(error)) {
        return nullptr;
    }
    return world;
}

LocalWorld::~LocalWorld() {
    // The servers end before the work folder (the cache they serve) goes.
    if (m_cacheServer) m_cacheServer->Stop();
    if (m_web) m_web->Stop();
    if (m_gameServer) m_gameServer->stop();
}

bool LocalWorld::LoadCache(const Options& options, std::string& error) {
    m_cacheFolder = options.cacheFolder;
    if (m_cacheFolder.empty()) {
        m_cacheFolder = m_work / "cache";
        SampleCache built;
        if (options.content == Content::SampleWorld) {
            if (!BuildSampleWorldCache(built, error)) return false;
        } else {
            built = BuildLoadingCache();
        }
        if (!WriteSampleCache(built, m_cacheFolder, error)) return false;
    }
    // What is served is what the folder holds.
    if (!ReadSampleCache(m_cacheFolder, m_cache, error)) {
        error = m_cacheFolder + ": " + error;
        return false;
    }
    return true;
}

bool LocalWorld::StartCacheServer(std::uint16_t port, std::string& error) {
    DornTestServer::Options options;
    options.revision = m_revision;
    options.port = port;
    m_cacheServer = DornTestServer::Start(options, error);
    if (!m_cacheServer) return false;
    m_cacheServer->AddSampleCache(m_cache);
    m_cacheServer->SetEcho(m_echo);
    m_cachePort = m_cacheServer->Port();
    return true;
}

bool LocalWorld::StartGameServer(const Options& options, std::string& error) {
    FakeGameServer::Options game;
    // The world speaks every tick, so the client's silence limit never ends
    // a session that is only quiet.
    game.tickMilliseconds = FakeGameServer::GameTickMilliseconds;
    game.steppedTime = options.steppedGameTime;
    game.scripts[0].replies[0].fields.localPlayerIndex = 1;
    game.scripts[0].replies[0].fields.accountId = 1;
    game.scripts[0].replies[0].fields.rightsLevel = options.staffLevel;
    game.accounts.push_back({0, "", ""});
    if (options.steamAccountLinked) game.accounts.push_back({ProviderTokenKind, AuthCode, ""});
    // The player's friends, ignored name and channel, named for who logged
    // in (the account's name when the block carries none); then the
    // player's trading-post offers and an offer list, on the server's clock.
    game.afterLogin = [](const DecodedLoginBlock& block) {
        ServerPackets packets = SampleSocialLists(
            block.loginName.empty() ? AccountName : block.loginName, FriendWorld);
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        for (ServerPacket& packet : SampleTradingPostPackets(now.count()))
            packets.push_back(std::move(packet));
        return packets;
    };
    // Hiscore lookups of the player who logged in get a sample table.
    game.answers.push_back(SampleHiscoreAnswer(AccountName));
    // "logout" and "drop" at the console end the session; the client that
    // lost its connection reconnects.
    game.sessionCommands = true;
    game.answerReconnects = true;
    game.damagedRegionKeys = options.damagedRegionKeys;
    game.damageOneByteIn = options.damageOneByteIn;
    game.damageSeed = options.damageSeed;
    if (options.closeWhileLoading) game.closeOnClientPacket = LoadingKeepAlivePacket;
    if (options.content == Content::SampleWorld) {
        const std::shared_ptr<const SampleWorld> world = TheSampleWorld(error);
        if (!world) return false;
        game.scripts[0].packets.push_back(SampleWorldRootInterface());
        game.scripts[0].packets.push_back(SampleWorldMapWindow());
        for (ServerPacket& packet : SampleWorldLoginPackets())
            game.scripts[0].packets.push_back(std::move(packet));
        game.scripts[0].packets.push_back(SampleWorldWardenGreeting());
        game.scripts[0].packets.push_back(SampleWorldGreeting());
        game.localPlayerUpdate = SampleWorldAppearanceUpdate;
        // The world's server walks the player, moves the villager and
        // answers chat and actions; it sends the surroundings itself.
        SampleWorldServer::Options server;
        server.villagerStill = options.villagerStill;
        server.watch = m_sampleWorld;
        game.world = SampleWorldServer::Hook(world, server);
    } else {
        // In the world the sample interface is open, its input reaching the
        // server.
        game.scripts[0].packets.push_back(serverpacket::rootInterface(SampleInterface));
        // A guard and a coin beside the player, to talk to and to take.
        for (ServerPacket& packet : tarnwick::test::sampleNeighbours())
            game.afterRegionLoaded.push_back(std::move(packet));
    }
    // The chime once the region is there: the world's first sound.
    game.afterRegionLoaded.push_back(serverpacket::soundEffect(ChimeEffect, 1, 0));
    if (options.content == Content::SampleWorld) {
        // Then the village's song; a "Take" of an item on the ground
        // (client packet 67) plays the jingle in its place.
        game.afterRegionLoaded.push_back(serverpacket::song(InGameSongGroupId));
        game.answers.push_back([](const ClientPacketRecord& packet, const DecodedLoginBlock&) {
            return packet.type == TakePacket ? ServerPackets{serverpacket::jingle(JingleGroupId)}
                                             : ServerPackets{};
        });
    }
    // The player's clan: its channel and settings, then a member joining.
    for (ServerPacket& packet : SampleClanPackets())
        game.scripts[0].packets.push_back(std::move(packet));
    m_gameServer = FakeGameServer::Start(game, error);
    return m_gameServer != nullptr;
}

bool LocalWorld::StartWebServer(std::string& error) {
    m_web = HttpTestServer::Start({}, error);
    if (!m_web) return false;
    m_web->SetRoute(ConfigPath,
                    HttpRoute::Text(std::string("codebase=http://") + LocalHost +
                                    "/\nparam=17=" + m_web->Url(WorldListPath) +
                                    "\nparam=20=" + m_web->Url("/") +
                                    "\nparam=21=" + std::to_string(TermsVersion) +
                                    "\npricedigesturl=" + m_web->Url(PriceListPath) + "\n"));
    m_web->SetRoute(PriceListPath, HttpRoute::Text(EncodePriceCsv(SamplePrices()), PriceCsvType));
    SocialAuthAccount account;
    account.appId = SteamAppId;
    account.ticketHex = TicketHex(SteamToken);
    account.authCode = AuthCode;
    m_web->SetHandler(SocialAuthPath, [account](const RecordedHttpRequest& request) {
        return SocialAuthReply(account, request);
    });
    const std::vector<std::uint8_t> worlds =
        EncodeWorldList(SampleWorldList(SampleWorldCount, LocalHost));
    m_web->SetRoute(WorldListPath, HttpRoute::Text(std::string(worlds.begin(), worlds.end()),
                                                   "application/octet-stream"));
    m_web->SetGroup(IndexArchive, MasterIndexGroup, m_signedMasterIndex);
    for (const SampleArchive& archive : m_cache.archives) {
        m_web->SetGroup(IndexArchive, archive.id, archive.indexContainer);
        for (const auto& [group, container] : archive.groups) {
            m_web->SetGroup(archive.id, group, container);
        }
    }
    return true;
}

bool LocalWorld::WriteSettings(std::string& error) {
    DeploymentSettings settings;
    settings.webService.defaultConfigUrl = m_web->Url(ConfigPath);
    // The project's test key: the peers that read login blocks hold its
    // private half.
    settings.gameService.loginKeyExponent = HexFromDecimal(TestRsaExponent);
    settings.gameService.loginKeyModulus = HexFromDecimal(TestRsaModulus);
    settings.gameService.masterKeyExponent = m_masterKey.exponent;
    settings.gameService.masterKeyModulus = m_masterKey.modulus;
    settings.gameService.cacheHosts = {m_cacheServer->HostAndPort()};
    settings.gameService.clientRevision = m_revision;
    settings.gameService.windowModeValue = FakeGameServer::WindowModeValue;
    // The live worlds log in at the game server.
    const auto gamePort = static_cast<std::int32_t>(m_gameServer->port());
    settings.webService.liveGamePorts = {gamePort, gamePort};
    // The platform stand-in signs in with the account the web server knows.
    settings.steam.present = true;
    settings.steam.appId = SteamAppId;
    settings.steam.token = SteamToken;
    m_settings = settings;
    m_settingsFile = m_work / SettingsFileName;
    return WritePrivateFile(m_settingsFile, EncodeDeploymentSettings(m_settings), error);
}

void LocalWorld::StopCacheServer() {
    if (!m_cacheServer) return;
    m_cacheServer->Stop();
    m_cacheServer.reset();
}

bool LocalWorld::RestartCacheServer(std::string& error) {
    if (m_cacheServer) return true;
    return StartCacheServer(m_cachePort, error);
}

void LocalWorld::SetEcho(bool on) {
    m_echo = on;
    if (m_cacheServer) m_cacheServer->SetEcho(on);
    if (m_gameServer) m_gameServer->setEcho(on);
}

}  // namespace mrth::test
