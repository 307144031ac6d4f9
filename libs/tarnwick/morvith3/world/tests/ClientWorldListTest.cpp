// The world list in the client: stage 150 over a list downloaded from the
// local web server, and what selecting a world changes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LoadingTestSupport.h"
#include "WorldTestSupport.h"
#include "cachebuilder/FontWriter.h"
#include "cachebuilder/LoadingCache.h"
#include "httpserver/worldlist/WorldListBody.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/login/WorldEntry.h"
#include "tarnwick/morvith3/login/WorldSelectHost.h"
#include "tarnwick/morvith3/login/WorldSelectScreen.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/pix/SpriteData.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "testsupport/FakeClock.h"
#include "web/ErrorReporter.h"
#include "web/tests/HttpTestUtil.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::HttpRoute;
using worldtest::FakeState;
using worldtest::StartList;

// The host name is built from the id, so a test can tell from the address alone which entry was
// selected: id 301 gives "w301.worlds.test". Flags default to 0, and the player count is the same
// for each world.
mrth::test::WorldListRecord ListedWorld(std::int32_t id, std::int32_t flags = 0) {
    mrth::test::WorldListRecord world;
    world.id = id;
    world.flags = flags;
    world.address = "w" + std::to_string(id) + ".worlds.test";
    world.playerCount = 10;
    return world;
}

// The string is built from the iterator range and so keeps its full length. The encoded list is
// binary, and a zero byte in it would cut short a string made from a character pointer.
HttpRoute BodyRoute(const std::vector<std::uint8_t>& body) {
    return HttpRoute::Text(std::string(body.begin(), body.end()), "application/octet-stream");
}

// A client at stage 150 with its preferences set and the list address on
// the server.
struct StageClient {
    // Brings a client up to stage 150 and leaves it there, so each test decides itself how the
    // stage goes on. The subsystems are fakes that record into state, which the tests read back
    // afterwards. The checks are EXPECT because gtest's ASSERT macros return from the function and
    // cannot be used in a constructor.
    StageClient(const char* environment, std::int32_t lastWorld, std::int32_t defaultWorld,
                const std::string& listUrl)
        : client(reporter), provider(mrth::test::BuildLoadingCache()) {
        EXPECT_TRUE(client.parseStartupArguments(StartList({"1", environment})));
        client.useArchiveProvider(&provider);
        client.setLoadingSubsystems(worldtest::MakeFakes(state));
        client.setWorldListUrl(listUrl);
        // Both preferences are in place before the first tick, since stage 150 chooses its world
        // from them. Notify::No stores the values without running the change callbacks.
        EXPECT_TRUE(client.clientPreferences()->lastWorldId().set(lastWorld, Notify::No));
        EXPECT_TRUE(client.clientPreferences()->defaultWorldId().set(defaultWorld, Notify::No));
        // The limit of 100 ticks turns a loading stage that never finishes into a failed check
        // below instead of a hanging test.
        for (int tick = 0; tick < 100 && client.loadingStage() != 150; ++tick) {
            client.updateLoading();
            // Stage 40 needs the archive indexes, which this provider hands over only on request.
            // A group count of 0 means the index of archive 0 is not in yet; once it is, the
            // delivery is not repeated. The stage is tested first, so archive(0) is not touched in
            // other stages.
            if (client.loadingStage() == 40 && client.archive(0)->groupCount() == 0)
                provider.deliverAllIndexes();
        }
        EXPECT_EQ(client.loadingStage(), 150);
    }
    // Ticks until stage 150 ends; false when it has not in time.
    bool TickPastWorldList() {
        // The limit is measured on the standard library's clock, so it still runs out in a test
        // that installs a FakeClock. The short sleep between ticks gives the real download time to
        // make progress.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (client.loadingStage() == 150) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            client.updateLoading();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Comes before client because members are built in declaration order and the client's
    // constructor takes the reporter.
    ErrorReporter reporter;
    Client client;
    worldtest::LoadingTestProvider provider;
    FakeState state;
};

// One server is shared by all cases; its route is replaced for each case and a fresh client is run
// through stage 150 against it.
TEST(ClientWorldList, StageOneFiftySelectsByThePreferencesOverTheRealList) {
    struct Case {
        const char* name;
        const char* environment;  // live: parameter 15 is 0
        std::int32_t lastWorld;
        std::int32_t defaultWorld;
        std::vector<std::int32_t> listed;
        bool expectDownload;
        std::int32_t expectWorld;  // 1: the start's world, nothing selected
    };
    // A default world of -1 means none is set. As an example, "default not listed" has last world
    // 5, default 7 and a list of only 5: the list is downloaded, 7 is not found in it, and world 5
    // is selected. The first two cases end the stage without asking the server at all.
    const Case cases[] = {
        {"not live", "local", 5, -1, {5}, false, 1},
        {"no world played yet", "live", 0, 7, {7}, false, 1},
        {"default world listed", "live", 5, 7, {5, 7}, true, 7},
        {"no default: the last world", "live", 5, -1, {5}, true, 5},
        {"default not listed: the last world", "live", 5, 7, {5}, true, 5},
        {"neither listed", "live", 5, 7, {9}, true, 1},
    };
    const auto server = webtest::StartServer();
    ASSERT_NE(server, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<mrth::test::WorldListRecord> worlds;
        for (std::int32_t id : c.listed) worlds.push_back(ListedWorld(id));
        server->SetRoute("/worldlist.ws", BodyRoute(mrth::test::EncodeWorldList(worlds)));
        // The server's request list grows over all cases, so only the difference counts. It is
        // read before the client exists, so that a request made during the constructor's ticks
        // would be counted too.
        const std::size_t before = server->Requests().size();
        StageClient stage(c.environment, c.lastWorld, c.defaultWorld, server->Url("/worldlist.ws"));
        ASSERT_TRUE(stage.TickPastWorldList());
        EXPECT_EQ(stage.client.loadingStage(), 160);
        EXPECT_EQ(server->Requests().size() - before, c.expectDownload ? 1u : 0u);
        EXPECT_EQ(stage.client.worldList().worldCount(),
                  c.expectDownload ? static_cast<std::int32_t>(c.listed.size()) : 0);
        EXPECT_EQ(stage.client.worldId(), c.expectWorld);
        // World 1 comes from the start arguments, so there is no list entry to compare with. A
        // selection also rewrites the last world: in "default world listed" it starts as 5 and
        // ends as 7.
        if (c.expectWorld != 1) {
            EXPECT_EQ(stage.client.gameServerAddress(),
                      "w" + std::to_string(c.expectWorld) + ".worlds.test");
            EXPECT_EQ(stage.client.clientPreferences()->lastWorldId().value(), c.expectWorld);
        }
    }
}

// Two clocks are at work: the client's retry waits run on the fake clock, while the HTTP exchange
// and the test's own deadline run in real time.
TEST(ClientWorldList, StageOneFiftyWaitsForTheList) {
    const auto server = webtest::StartServer();
    ASSERT_NE(server, nullptr);
    server->SetRoute("/worldlist.ws", HttpRoute::Status(404));
    // The retry waits pass on this clock, a tick at a time.
    mrth::test::FakeClock clock;
    // Installed before the client is built, so its loading runs on the fake clock from the first
    // tick, and declared after the clock it refers to, so it goes out of scope first.
    const ScopedProcessClock installed(clock);
    StageClient stage("live", 5, -1, server->Url("/worldlist.ws"));
    // Failed downloads keep the stage and are tried again after a wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Two requests at the server do not yet mean that the client has seen the second one fail.
    // Waiting for retryPending as well makes sure the wait has begun before the clock is moved
    // past it below; TickPastWorldList does not advance the fake clock, so a wait begun later
    // would not end.
    while (server->Requests().size() < 2 || !stage.client.worldList().retryPending()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        clock.AdvanceMilliseconds(20);
        stage.client.updateLoading();
        ASSERT_EQ(stage.client.loadingStage(), 150);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The route changes while the client is between attempts, so the next request is the first to
    // receive a list.
    server->SetRoute("/worldlist.ws", BodyRoute(mrth::test::EncodeWorldList({ListedWorld(5)})));
    // The wait after the second failure passes; the next attempt loads.
    clock.AdvanceMilliseconds(WorldList::LongestRetryMilliseconds);
    ASSERT_TRUE(stage.TickPastWorldList());
    EXPECT_EQ(stage.client.worldId(), 5);
}

// Runs the same selections in both environments because the ports are derived differently. Live
// uses the configured pair for every world; otherwise the world id is added to each base, so world
// 301 gives 41000 + 301 = 41301 and 51000 + 301 = 51301.
TEST(ClientWorldList, SelectSetsHostPortsFlagsAndTheTitleHooks) {
    WebServiceSettings web;
    web.liveGamePorts = {40001, 40002};
    web.gamePortBases = {41000, 51000};
    const worldtest::ScopedWebSettings settings(web);
    const std::vector<mrth::test::WorldListRecord> worlds = {
        ListedWorld(301, 0x40000000), ListedWorld(302, 0x40000000), ListedWorld(7, 1)};
    for (const char* environment : {"local", "live"}) {
        SCOPED_TRACE(environment);
        const bool live = std::string(environment) == "live";
        // The constructor stops on reaching stage 150 and nothing here ticks further, so the list
        // is filled by applyBody and not from the address.
        StageClient stage(environment, 0, 302, "http://127.0.0.1:9/unused");
        Client& client = stage.client;
        ASSERT_TRUE(client.worldList().applyBody(mrth::test::EncodeWorldList(worlds)));
        ASSERT_TRUE(client.members());  // a members start

        ASSERT_TRUE(client.selectWorld(301));
        EXPECT_EQ(client.worldId(), 301);
        EXPECT_EQ(client.clientPreferences()->lastWorldId().value(), 301);
        EXPECT_EQ(client.gameServerAddress(), "w301.worlds.test");
        EXPECT_EQ(client.worldFlags(), 0x40000000);
        EXPECT_FALSE(client.members());
        // The parentheses around the arrays are needed: the preprocessor does not treat braces as
        // grouping, and the commas inside them would split the macro's arguments.
        EXPECT_EQ(client.gamePorts(), live ? (std::array<std::int64_t, 2>{40001, 40002})
                                           : (std::array<std::int64_t, 2>{41301, 51301}));

        // World 302 has the same flags as 301, so this selection adds no title logo; world 7 has
        // other flags and does. Three selections therefore leave two logos.
        ASSERT_TRUE(client.selectWorld(302));
        ASSERT_TRUE(client.selectWorld(7));
        EXPECT_TRUE(client.members());
        EXPECT_EQ(client.gamePorts(), live ? (std::array<std::int64_t, 2>{40001, 40002})
                                           : (std::array<std::int64_t, 2>{41007, 51007}));
        // A logo for each change of flags; the warning cleared every time,
        // the default box checked only on the default world.
        EXPECT_EQ(stage.state.titleLogos, (std::vector<std::int32_t>{0x40000000, 1}));
        // One pair for each successful selection, in the order 301, 302, 7. Only the middle one
        // has its second value set, because 302 is the default world given to StageClient.
        EXPECT_EQ(stage.state.loginWorldFlags, (std::vector<std::pair<bool, bool>>{
                                                   {false, false}, {false, true}, {false, false}}));

        EXPECT_FALSE(client.selectWorld(8));  // not listed: nothing changes
        EXPECT_EQ(client.worldId(), 7);
    }
}

// The running cache-download client takes the selected world's host and
// ports for its next connection, and stays the same client; a
// deployment's own cache hosts are kept.
TEST(ClientWorldList, TheCacheClientFollowsTheSelectedWorld) {
    for (const bool ownHosts : {false, true}) {
        SCOPED_TRACE(ownHosts);
        GameServiceSettings services;
        if (ownHosts) services.cacheHosts = {"cache.test:4100"};
        // These settings live outside the client, so they are set before it is built and put back
        // to defaults after the loop.
        SetGameServiceSettings(services);
        ErrorReporter reporter;
        Client client(reporter);
        ASSERT_TRUE(client.parseStartupArguments(
            StartList({"5", "wtqa"}, {"--gameaddress", "10.1.2.3"})));
        client.selectGamePorts();
        std::vector<std::string> hosts;
        // The factory writes the addresses in use to hosts. It is installed before
        // setupDataFolders, so that the start's addresses are already there when they are copied
        // into first.
        client.setCacheNetworkFactory(worldtest::QuietNetworkFactory(&hosts));
        ASSERT_TRUE(client.setupDataFolders());
        const DornClient* const started = client.dornClient();
        const std::vector<std::string> first = hosts;

        ASSERT_TRUE(client.worldList().applyBody(
            mrth::test::EncodeWorldList({ListedWorld(301), ListedWorld(302)})));
        ASSERT_TRUE(client.selectWorld(301));
        // The pointer comparison shows that the selection redirects the existing client and does
        // not replace it; anything still holding the pointer stays valid.
        EXPECT_EQ(client.dornClient(), started);
        // With the deployment's own hosts the list must equal the copy taken at the start.
        // Otherwise it is replaced, not extended, and each port carries the world id: 40000 + 301
        // and 50000 + 301.
        EXPECT_EQ(hosts, ownHosts ? first
                                  : (std::vector<std::string>{"w301.worlds.test:40301",
                                                              "w301.worlds.test:50301"}));

        // Through the world-select screen's host as well.
        const std::unique_ptr<WorldSelectHost> host = client.makeWorldSelectHost();
        client.worldList().findById(302)->select(*host);
        EXPECT_EQ(hosts, ownHosts ? first
                                  : (std::vector<std::string>{"w302.worlds.test:40302",
                                                              "w302.worlds.test:50302"}));
    }
    SetGameServiceSettings(GameServiceSettings());
}

// Follows a pick from the mouse to the client: drawing finds the hovered row, the tick takes the
// click, and the host passes the selection on to the client.
TEST(ClientWorldList, WorldSelectScreenPicksAWorldThroughTheClient) {
    StageClient stage("local", 0, 302, "http://127.0.0.1:9/unused");
    Client& client = stage.client;
    ASSERT_TRUE(client.worldList().applyBody(
        mrth::test::EncodeWorldList({ListedWorld(301), ListedWorld(302), ListedWorld(303)})));
    const std::unique_ptr<WorldSelectHost> host = client.makeWorldSelectHost();
    // Adds a background only when there is none, so a repeated call does not pile up images. Its
    // height of 19 is the row height used for the click position below.
    WorldSelectScreen screen(client.worldList(), *host, [](WorldSelectImages& images) {
        if (images.backgrounds.empty())
            images.backgrounds.push_back(std::make_shared<Sprite>(88, 19));
    });
    const mrth::test::SampleFontFiles files = mrth::test::SampleFont(0);
    const std::shared_ptr<Font> font =
        decodeFont(mrth::test::EncodeSpriteArchive(files.glyphs), files.metrics);
    ASSERT_NE(font, nullptr);
    SoftwarePixToolkit canvas(SharedArray<std::uint32_t>::Make(765 * 503), 765, 503);

    screen.open();
    // Three worlds: one column of three rows, world 302 in the middle.
    const WorldSelectLayout layout = WorldSelectLayout::forWorlds(3);
    // One 19-high row and one gap lie above the second row; 5 more pixels down and 10 to the right
    // put the point inside it, not on its border.
    const WorldSelectPoint second{layout.gridLeft + 10,
                                  23 + layout.gridTop + 19 + layout.vGap + 5};
    const WorldSelectArea view{0, 765, 503};
    screen.draw(canvas, {*font, *font}, {second, view, 302});
    // Rows count from 0, so index 1 is world 302. The test stops here on a mismatch, as the click
    // would then pick another world.
    ASSERT_EQ(screen.hoverIndex(), 1);
    WorldSelectScreenInput click;
    click.click = second;
    click.view = view;
    const WorldSelectTickResult result = screen.tick(click);
    EXPECT_TRUE(result.selected);
    EXPECT_TRUE(result.isDefaultWorld);
    EXPECT_FALSE(screen.isOpen());
    EXPECT_EQ(client.worldId(), 302);
    EXPECT_EQ(client.gameServerAddress(), "w302.worlds.test");
    EXPECT_EQ(stage.state.loginWorldFlags.back(), (std::pair<bool, bool>{false, true}));
    // A static call: what it empties does not belong to this test's screen or client and would
    // otherwise outlive them.
    SpriteData::clear();
}

}  // namespace
}  // namespace mrth::tarnwick
