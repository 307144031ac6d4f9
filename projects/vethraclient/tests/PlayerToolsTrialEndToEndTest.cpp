// Scripts' player tools as a player meets them, in process under Xvfb: the
// local world's peers on loopback, the program started with their settings
// file, a login to the world's game server, then assembled scripts run on
// the logic thread. A persistent string list and the loot a script records
// outlive a restart of the program (preferences2.dat and "LootTracker.db"
// in the account's folder); the platform-stats ops write the Steam
// stand-in's file; the friend, channel and clan-member ops reach the game
// server's capture over the lists it sent; a highlight of a saved slot
// outlives the restart too (the account's "Highlights" folder). The
// trading-post ops read the offers the game server sent and
// the prices of the web server's list ("pricedigest.sql" in the product
// folder). After each run every file the program wrote below the user's
// folders is listed with its mode: all are private to the user.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "cachebuilder/ScriptAssembler.h"
#include "gameserver/ClientPacketFields.h"
#include "localworld/LocalWorld.h"
#include "localworld/SampleTradingPost.h"
#include "platform/SteamSettings.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "platform/tests/SdlTestEvents.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/LootTrackerDb.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/social/SocialModels.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "web/ErrorReporter.h"
#include "web/PersistentClientVars.h"

namespace mrth {
namespace {

using namespace std::chrono_literals;

constexpr auto ToolsPatience = 60s;
// The scripts use the sample cache's list definitions: list 2 is the
// persistent one, list 0 is not.
constexpr std::int32_t ToolsScriptKey = 9400;

// One script run on the logic thread and what the VM held after it.
struct ToolsRun {
    std::int32_t code = -1;
    std::string message;
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings;
};

// Shared between the test's watcher and the logic thread.
struct ToolsObserved {
    std::mutex mutex;
    bool inGame = false;
    // The game server's friend list and friend channel have come.
    bool socialLists = false;
    // Its offer in slot 0 and its offer list have come.
    bool tradingPost = false;
    std::string priceFile;
    std::string script;  // waiting to run; taken by the logic thread
    // The world's clan packets are in: both channels with the member the
    // delta added, and the settings.
    bool clansArrived = false;
    bool ran = false;
    ToolsRun run;
    std::string preferencesFile;
    std::string lootFile;
};

class ToolsClient final : public tarnwick::Client {
public:
    ToolsClient(ErrorReporter& reporter, ToolsObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        Client::tick();
        if (!m_loginStarted && gameState() == GameStateTitleScreen && loadingStage() == 160 &&
            loginCredentials() != nullptr) {
            loginInput().loginName = "Tools Player";
            loginInput().password = "tools secret";
            (void)loginCredentials()->setKind(tarnwick::LoginCredentials::KindPassword,
                                              "Tools Player", "tools secret");
            setGameState(GameStateLoggingIn);
            m_loginStarted = true;
        }
        const bool inGame = gameState() == GameStateInGame;
        std::string text;
        const tarnwick::SocialModels& clans = socialModels();
        const bool clansArrived = clans.listenedClanSettings && clans.listenedClanChannel &&
                                  clans.listenedClanChannel->getMemberCount() == 2 &&
                                  clans.clanChannelSlots[1] &&
                                  clans.clanChannelSlots[1]->getMemberCount() == 2;
        {
            const std::lock_guard lock(m_observed.mutex);
            m_observed.inGame = inGame;
            m_observed.socialLists =
                inGame && friendSystem().friendListState() == tarnwick::FriendSystem::Loaded &&
                friendChannel() != nullptr;
            m_observed.clansArrived = clansArrived;
            m_observed.tradingPost = inGame && socialModels().offers[0].value_or(tarnwick::StockMarketOffer{}).status != 0 &&
                                     socialModels().offerList != nullptr;
            if (priceDatabase() != nullptr) m_observed.priceFile = priceDatabase()->path();
            if (inGame) {
                if (persistentClientVars() != nullptr)
                    m_observed.preferencesFile = persistentClientVars()->filePath().CStr();
                m_observed.lootFile = lootTracker().path();
                text.swap(m_observed.script);
            }
        }
        if (text.empty()) return;
        ToolsRun run;
        std::string error;
        std::shared_ptr<tarnwick::ClientScript> script =
            tarnwick::ClientScript::decode(test::AssembleScriptOrDie(text), error);
        if (script) {
            script->key = ToolsScriptKey;
            scriptLoader().cache().put(ToolsScriptKey, std::move(script));
            tarnwick::ScriptEvent event;
            event.args.emplace_back(ToolsScriptKey);
            runScriptEvent(event);
            const tarnwick::ScriptVM& vm = scriptVM();
            run.code = vm.status.Code();
            run.message = vm.status.Message();
            run.ints.assign(vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize);
            run.strings.assign(vm.stringStack.begin(), vm.stringStack.begin() + vm.stringStackSize);
        } else {
            run.message = error;
        }
        const std::lock_guard lock(m_observed.mutex);
        m_observed.run = std::move(run);
        m_observed.ran = true;
    }

private:
    ToolsObserved& m_observed;
    bool m_loginStarted = false;
};

std::atomic<VethraClient*> s_toolsApp{nullptr};
ErrorReporter* s_toolsReporter = nullptr;
ToolsObserved* s_toolsObserved = nullptr;

std::unique_ptr<tarnwick::Client> MakeToolsClient() {
    return std::make_unique<ToolsClient>(*s_toolsReporter, *s_toolsObserved);
}

// Runs the program on the world's settings until watch has closed its
// window; the exit code.
int RunToolsProgram(test::LocalWorld& world, ToolsObserved& observed,
                    const std::function<void()>& watch) {
    ErrorReporter reporter;
    s_toolsReporter = &reporter;
    s_toolsObserved = &observed;
    std::thread watcher([&] {
        EXPECT_TRUE(test::WaitUntil(ToolsPatience, [&] {
            const std::lock_guard lock(observed.mutex);
            return observed.inGame;
        })) << "never in game";
        watch();
        test::PostWindowEvent(s_toolsApp, test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });
    const int code = test::RunTrialProgram<s_toolsApp, MakeToolsClient>(world.SettingsFile());
    watcher.join();
    return code;
}

// Hands text to the logic thread and waits for its run.
ToolsRun RunScript(ToolsObserved& observed, const std::string& text) {
    {
        const std::lock_guard lock(observed.mutex);
        observed.ran = false;
        observed.script = text;
    }
    EXPECT_TRUE(test::WaitUntil(ToolsPatience, [&] {
        const std::lock_guard lock(observed.mutex);
        return observed.ran;
    })) << "the script never ran";
    const std::lock_guard lock(observed.mutex);
    return observed.run;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a query on the file, opened apart, and hands each row to take.
void ForEachRow(const std::string& path, const char* sql,
                const std::function<void(sqlite3_stmt*)>& take) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) take(statement);
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// Each loot row of the file as (source, object, count, the source's kill
// count), in source and object order.
std::vector<std::tuple<std::string, int, int, int>> LootRows(const std::string& path) {
    std::vector<std::tuple<std::string, int, int, int>> rows;
    ForEachRow(path,
               "SELECT loot.sourceName, loot.objectId, loot.count, source.count FROM loot JOIN "
               "source USING(sourceName) ORDER BY 1, 2",
               [&](sqlite3_stmt* row) {
                   rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                                     sqlite3_column_int(row, 1), sqlite3_column_int(row, 2),
                                     sqlite3_column_int(row, 3));
               });
    return rows;
}

// Every entry the runs left below the user's folders is the user's alone:
// regular files 0600 and folders 0700, and nothing else (no link, no FIFO).
// Each named file is among them. The GL driver's shader cache is its own,
// made under the umask as for any program; it lies in the cache folder the
// program made 0700, so it is listed but its modes are not the program's.
void ExpectPrivateFolders(const test::ApplicationEnvironment& environment,
                          const std::vector<std::string>& named) {
    constexpr std::string_view DriverCache = "cache/mesa_shader_cache";
    const std::vector<test::KeptEntry> entries = test::ListKeptEntries(environment.Home());
    for (const test::KeptEntry& entry : entries) {
        if (entry.path.rfind(DriverCache, 0) == 0) continue;
        SCOPED_TRACE(entry.path);
        EXPECT_TRUE(entry.folder || entry.regular) << "neither a file nor a folder";
        EXPECT_EQ(entry.mode, entry.folder ? 0700u : 0600u);
    }
    for (const std::string& name : named) {
        const bool listed = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
            const std::size_t slash = entry.path.rfind('/');
            return entry.path.substr(slash == std::string::npos ? 0 : slash + 1) == name;
        });
        EXPECT_TRUE(listed) << name << " was not written";
    }
}

// A list filled and loot recorded in one run of the program are there in
// the next: the persistent list from preferences2.dat, the loot from the
// tracker's file; the list that is not persistent comes back empty.
TEST(PlayerToolsTrialEndToEnd, ListsAndLootOutliveARestart) {
    test::ApplicationEnvironment environment;
    std::string error;
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;

    ToolsObserved first;
    EXPECT_EQ(RunToolsProgram(*world, first,
                              [&] {
                                  const ToolsRun run = RunScript(first, R"(push_int 2
push_string "alpha"
op 7400 0
push_int 2
push_string "Beta"
op 7400 0
push_int 2
push_int 0
push_string "BETA"
op 7401 0
push_int 2
push_int 1
push_string "gamma"
op 7402 0
push_int 0
push_string "left behind"
op 7400 0
push_string "Goblin"
op 7600 0
push_string "Goblin"
op 7615 0
push_int 995
push_int 12
push_string "Goblin"
op 7616 0
push_int 1043
push_int 3
push_string "Goblin"
op 7616 0
push_int 995
push_int 8
push_string "Goblin"
op 7616 0
push_int 2
op 7407 0
op 7602 0
push_int 0
push_int 16711680
push_int 2
push_int 0
push_int 66
op 7005 0
push_int 12
push_int 0
op 7006 0
return)");
                                  EXPECT_EQ(run.code, 0) << run.message;
                                  EXPECT_EQ(run.ints, (std::vector<std::int32_t>{3, 1}));
                              }),
              0);
    std::string preferencesFile;
    std::string lootFile;
    {
        const std::lock_guard lock(first.mutex);
        preferencesFile = first.preferencesFile;
        lootFile = first.lootFile;
    }
    ASSERT_FALSE(preferencesFile.empty());
    ASSERT_FALSE(lootFile.empty());
    EXPECT_NE(ReadText(preferencesFile).find("gamma"), std::string::npos) << preferencesFile;
    // The tracker's file, opened apart once the program has closed it.
    EXPECT_EQ(LootRows(lootFile), (std::vector<std::tuple<std::string, int, int, int>>{
                                      {"Goblin", 995, 20, 1}, {"Goblin", 1043, 3, 1}}));
    // The NPC type highlight of the saved slot, in the account's folder.
    const std::string highlights =
        lootFile.substr(0, lootFile.rfind('/')) + "/Highlights/npc.hl";
    EXPECT_EQ(ReadText(highlights), "0\n{\n    12\n}\n") << highlights;

    ToolsObserved second;
    EXPECT_EQ(RunToolsProgram(*world, second,
                              [&] {
                                  const ToolsRun run = RunScript(second, R"(push_int 2
op 7407 0
push_int 2
push_int 0
op 7406 0
push_int 2
push_int 1
op 7406 0
push_int 2
push_int 2
op 7406 0
push_int 0
op 7407 0
push_string "Goblin"
op 7617 0
push_string "Goblin"
op 7604 0
op 7605 0
push_int 12
push_int 0
op 7008 0
return)");
                                  EXPECT_EQ(run.code, 0) << run.message;
                                  EXPECT_EQ(run.ints, (std::vector<std::int32_t>{3, 0, 1, 2, 1}));
                                  EXPECT_EQ(run.strings,
                                            (std::vector<std::string>{"alpha", "gamma", "Beta"}));
                              }),
              0);
    {
        const std::lock_guard lock(second.mutex);
        EXPECT_EQ(second.preferencesFile, preferencesFile);
        EXPECT_EQ(second.lootFile, lootFile);
    }
    ExpectPrivateFolders(environment, {"LootTracker.db", "preferences2.dat", "npc.hl"});
}

// The platform-stats ops store in the Steam stand-in's file; once the game
// server's lists have come (two friends, a channel of two) the friend and
// channel ops send 6, 47 to join, 33 to kick and 47 with no name to leave;
// over the clan the world's game server sent (a channel, its settings and a
// delta adding a member) the member ops send 27, 88 and 89; the highlight
// ops style, add, test and remove on the client's store.
TEST(PlatformToolsTrialEndToEnd, StatsFileAndSocialPacketsReachTheirPeers) {
    test::ApplicationEnvironment environment;
    std::string error;
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;

    ToolsObserved observed;
    EXPECT_EQ(RunToolsProgram(*world, observed,
                              [&] {
                                  EXPECT_TRUE(test::WaitUntil(ToolsPatience, [&] {
                                      const std::lock_guard lock(observed.mutex);
                                      return observed.socialLists && observed.clansArrived;
                                  })) << "the social lists or the clan never came";
                                  const ToolsRun run = RunScript(observed,
                                                                 R"(push_string "first_catch"
push_int 1
push_int 1
op 3700 0
push_string "first_catch"
push_int 1
push_int 0
op 3700 0
push_string "fish_caught"
push_int 12
push_int 1
op 3701 0
op 3702 0
op 3600 0
op 3612 0
push_string "Bob"
push_int 3
op 3604 0
push_string "Owner"
op 3619 0
push_string "Bob"
op 3617 0
op 3620 0
op 3800 0
op 3850 0
op 3855 0
push_int 1
op 3856 0
push_int 0
op 3859 0
push_int 0
push_int 1
op 3819 0
push_int 0
push_int 1
push_int 1
op 3821 0
return)");
                                  EXPECT_EQ(run.code, 0) << run.message;
                                  EXPECT_EQ(run.ints, (std::vector<std::int32_t>{1, 1, 1, 1, 2, 2,
                                                                                 1, 1, 2}));
                                  // The member the channel delta added.
                                  EXPECT_EQ(run.strings, (std::vector<std::string>{"Bram"}));
                                  EXPECT_TRUE(world->GameServer().waitForClientPacket(89, 60000));

                                  // The highlight ops run on the client's store.
                                  const ToolsRun highlight = RunScript(observed, R"(push_int 1
push_int 16711680
push_int 2
push_int 0
push_int 3
op 7005 0
push_int 12
push_int 1
op 7006 0
push_int 12
push_int 1
op 7008 0
push_int 12
push_int 1
op 7007 0
push_int 12
push_int 1
op 7008 0
return)");
                                  EXPECT_EQ(highlight.code, 0) << highlight.message;
                                  EXPECT_EQ(highlight.ints, (std::vector<std::int32_t>{1, 0}));
                              }),
              0);

    os::SteamStandInSettings steam = GetSteamSettings();
    const std::string statsFile = steam.statsFilePath.empty()
                                      ? std::string(DefaultSteamStatsFile().View())
                                      : steam.statsFilePath;
    const std::string stats = ReadText(statsFile);
    EXPECT_NE(stats.find("achievement first_catch 1\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("stat fish_caught 12\n"), std::string::npos) << stats;
    ExpectPrivateFolders(environment, {"steam_stats.txt"});

    std::vector<test::DecodedClientPacket> social;
    for (const test::ClientPacketRecord& packet : world->GameServer().clientPackets()) {
        if (packet.type == 6 || packet.type == 27 || packet.type == 33 || packet.type == 47 ||
            packet.type == 88 || packet.type == 89)
            social.push_back(test::DecodeClientPacket(packet.type, packet.body));
    }
    ASSERT_EQ(social.size(), 7u);
    for (const test::DecodedClientPacket& packet : social) EXPECT_EQ(packet.error, "");
    EXPECT_EQ(social[0].type, 6);
    EXPECT_EQ(social[0].number("rank"), 3);
    EXPECT_EQ(social[0].text("name"), "Bob");
    EXPECT_EQ(social[1].type, 47);
    EXPECT_EQ(social[1].text("name"), "Owner");
    EXPECT_EQ(social[2].type, 33);
    EXPECT_EQ(social[2].text("name"), "Bob");
    EXPECT_EQ(social[3].type, 47);
    EXPECT_TRUE(social[3].fields.empty());
    const std::int64_t memberTypes[] = {27, 88, 89};
    const std::int64_t memberSlots[] = {255, 1, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(social[4 + i].type, memberTypes[i]);
        EXPECT_EQ(social[4 + i].number("slot"), memberSlots[i]);
        EXPECT_EQ(social[4 + i].text("name"), "Ann");
    }
}

// Each price query of the tracked item, until it is found (the first one
// starts the download, a later one imports it); the last answer.
std::vector<std::int32_t> PriceOnceKnown(ToolsObserved& observed, std::int32_t item) {
    std::vector<std::int32_t> answer;
    const std::string query = "push_int " + std::to_string(item) + "\nop 3932 0\nreturn";
    EXPECT_TRUE(test::WaitUntil(ToolsPatience, [&] {
        answer = RunScript(observed, query).ints;
        return answer != std::vector<std::int32_t>{1, -1};
    })) << "the price never came";
    return answer;
}

// The game server's two offer slots and offer list reach the scripts, which
// sort the list; the first price query answers "not current" and starts
// the one download of the web server's price list, and a later one the
// list's price; the table's file holds the rows.
TEST(TradingPostTrialEndToEnd, OffersAndPricesFromTheLocalWorld) {
    test::ApplicationEnvironment environment;
    std::string error;
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;
    using Post = test::SampleTradingPost;

    ToolsObserved observed;
    EXPECT_EQ(RunToolsProgram(*world, observed,
                              [&] {
                                  EXPECT_TRUE(test::WaitUntil(ToolsPatience, [&] {
                                      const std::lock_guard lock(observed.mutex);
                                      return observed.tradingPost;
                                  })) << "the offers never came";
                                  const ToolsRun run = RunScript(observed, R"(push_int 0
op 3904 0
push_int 0
op 3911 0
push_int 0
op 3906 0
push_int 1
op 3912 0
push_int 1
op 3903 0
push_int 2
op 3910 0
op 3919 0
push_int 0
op 3926 0
push_int 1
op 3915 0
push_int 0
op 3925 0
push_int 3
op 3925 0
push_int 0
op 3921 0
push_int )" + std::to_string(Post::TradedItem) + R"(
op 3932 0
return)");
                                  EXPECT_EQ(run.code, 0) << run.message;
                                  EXPECT_EQ(run.ints, (std::vector<std::int32_t>{
                                                          Post::TradedItem, 1, 3, 1, 1, 1, 4,
                                                          Post::TradedItem, 499, 540, 1, -1}));
                                  EXPECT_EQ(run.strings, std::vector<std::string>{"Sorrel"});

                                  EXPECT_EQ(PriceOnceKnown(observed, Post::TradedItem),
                                            (std::vector<std::int32_t>{2, 520}));
                                  EXPECT_EQ(RunScript(observed, "push_int " + std::to_string(Post::OtherItem) + R"(
op 3932 0
push_int 1
op 3932 0
return)")
                                                .ints,
                                            (std::vector<std::int32_t>{2, 31, 0, -1}));
                              }),
              0);

    std::size_t priceRequests = 0;
    for (const test::RecordedHttpRequest& request : world->WebServer().Requests()) {
        if (request.path != test::LocalWorld::PriceListPath) continue;
        EXPECT_EQ(request.method, "GET");
        ++priceRequests;
    }
    EXPECT_EQ(priceRequests, 1u);
    std::string priceFile;
    {
        const std::lock_guard lock(observed.mutex);
        priceFile = observed.priceFile;
    }
    ASSERT_FALSE(priceFile.empty());
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;
    ForEachRow(priceFile, "SELECT KEY, PRICE FROM curPrice ORDER BY KEY", [&](sqlite3_stmt* row) {
        rows.emplace_back(sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1));
    });
    static_assert(Post::OtherItem < Post::TradedItem, "rows in key order");
    EXPECT_EQ(rows, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                        {Post::OtherItem, Post::OtherItemPrice},
                        {Post::TradedItem, Post::TradedItemPrice}}));
    // Before, the price table alone was made under the umask (0644).
    ExpectPrivateFolders(environment, {"pricedigest.sql"});
}

}  // namespace
}  // namespace mrth
