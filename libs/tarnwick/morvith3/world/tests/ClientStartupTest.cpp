/*
 * Takes a Client through its startup steps and checks what each one leaves behind, from parsing
 * the start list to starting the cache client and fitting the canvas. In the startup tests parsing
 * comes first, because the environment, world number and game address it stores feed the address
 * builders and the port choice, and the chosen ports then decide which hosts the cache network is
 * asked for. The canvas tests need no start list and set the sizes directly. Web and game service
 * settings live outside the Client, so a test that changes them does so before the step that reads
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "platform/FileLocations.h"
#include "tarnwick/morvith3/cache/DornArchiveAdapter.h"
#include "tarnwick/morvith3/cache/DornNetwork.h"
#include "tarnwick/morvith3/cache/DornWorkerTask.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick {
namespace {

using worldtest::StartList;

TEST(ClientStartup, AcceptsOrRejectsStartLists) {
    struct Case {
        const char* name;
        std::vector<std::string> list;
        bool accepted;
        // The fields from here on hold what a plain accepted list gives, so a row spells out only
        // what differs. Rows are filled by position, so one that changes a late field must repeat
        // those before it, as the frame row does to reach its 1024 and 768.
        std::int32_t world = 1;
        std::int32_t environment = EnvironmentLive;
        std::int32_t contentMode = 0;
        bool lowMemory = false;
        bool members = true;
        std::string gameAddress = "127.0.0.1";
        std::string configUrl = "";
        std::int32_t frameWidth = 765;
        std::int32_t frameHeight = 503;
    };
    // Environment, content mode and option names are matched without regard to case, while the
    // memory and members words must match exactly: LIVE passes, LowMem does not. A test
    // environment needs a game address, a configuration address or a launcher link beside it, so
    // wtqa alone is refused, but local is accepted alone. A world text without digits becomes 0
    // instead of an error. The too short row bypasses StartList to pass a bare list of six words,
    // leaving out the seventh.
    const Case cases[] = {
        {"defaults", StartList({}), true},
        {"case ignored", StartList({"5", "LIVE", "live", "lowmem", "free"}), true, 5, 0, 0, true, false},
        {"content modes", StartList({"1", "wtwip", "BuildLive"}, {"--configURI", "http://c/x.ws"}), true,
         1, EnvironmentWtwip, 3, false, true, "127.0.0.1", "http://c/x.ws"},
        {"world without digits", StartList({"abc"}), true, 0},
        {"mem is exact", StartList({"1", "live", "live", "LowMem"}), false},
        {"members is exact", StartList({"1", "live", "live", "highmem", "Members"}), false},
        {"unknown environment", StartList({"1", "stage"}), false},
        {"unknown content mode", StartList({"1", "live", "beta"}), false},
        {"unknown game", StartList({"1", "live", "live", "highmem", "members", "english", "other"}), false},
        {"too short", {"1", "live", "live", "highmem", "members", "english"}, false},
        {"test environment alone", StartList({"1", "wtqa"}), false},
        {"test environment, game address", StartList({"1", "wtqa"}, {"--gameaddress", "10.1.2.3"}), true,
         1, EnvironmentWtqa, 0, false, true, "10.1.2.3"},
        {"option name case", StartList({"1", "wtqa"}, {"--GameAddress", "10.1.2.3"}), true, 1,
         EnvironmentWtqa, 0, false, true, "10.1.2.3"},
        {"local alone", StartList({"1", "local"}), true, 1, EnvironmentLocal},
        {"frame", StartList({}, {"--frame", "0,0,1024,768"}), true, 1, 0, 0, false, true, "127.0.0.1",
         "", 1024, 768},
        {"frame x negative", StartList({}, {"--frame", "-1,0,1024,768"}), false},
        {"frame three parts", StartList({}, {"--frame", "0,0,1024"}), false},
        {"frame zero width", StartList({}, {"--frame", "0,0,0,768"}), false},
        {"configURI last", StartList({}, {"--configURI"}), false},
        {"configURI then option", StartList({}, {"--configURI", "--frame", "0,0,1,1"}), false},
        {"configURI empty", StartList({}, {"--configURI", ""}), false},
        {"unknown text", StartList({}, {"--bogus", "1"}), false},
        {"stray value", StartList({}, {"hello"}), false},
        {"launcher link", StartList({"1", "wtrc"}, {"morvith-jav://host.test/path"}), true, 1,
         EnvironmentWtrc, 0, false, true, "127.0.0.1", "http://host.test/path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorReporter reporter;
        // A fresh client for each row, so values stored by an earlier accepted list cannot stand
        // in for ones this list failed to set.
        Client client(reporter);
        ASSERT_EQ(client.parseStartupArguments(c.list), c.accepted);
        if (!c.accepted) {
            // Accepted lists create the preferences, as the next test checks, which makes a null
            // pointer the sign of a list refused before that step.
            EXPECT_EQ(client.clientPreferences(), nullptr);  // nothing applied
            continue;
        }
        EXPECT_EQ(client.worldId(), c.world);
        EXPECT_EQ(client.environment(), c.environment);
        EXPECT_EQ(client.contentMode(), c.contentMode);
        EXPECT_EQ(client.lowMemory(), c.lowMemory);
        EXPECT_EQ(client.members(), c.members);
        EXPECT_EQ(client.gameServerAddress(), c.gameAddress);
        EXPECT_EQ(client.gameAddressGiven(), c.gameAddress != "127.0.0.1");
        EXPECT_EQ(client.configUrl(), c.configUrl);
        EXPECT_EQ(client.frameWidth(), c.frameWidth);
        EXPECT_EQ(client.frameHeight(), c.frameHeight);
        EXPECT_STREQ(client.language().code, "en");
    }
}

TEST(ClientStartup, ApplyingMakesPreferencesAndTheWindowDescription) {
    ErrorReporter reporter;
    Client client(reporter);
    ASSERT_TRUE(client.parseStartupArguments(StartList({}, {"--frame", "0,0,900,600"})));
    ASSERT_NE(client.clientPreferences(), nullptr);
    ASSERT_NE(client.gamePreferences(), nullptr);
    ASSERT_NE(client.totpTrustStore(), nullptr);
    const WindowParams& window = client.windowDescription();
    // The client area is larger than the frame asked for: 900 + 189 = 1089 wide and 600 + 71 = 671
    // high. The minimum content size stays at the frame's own 900 by 600.
    EXPECT_EQ(window.clientWidth, 1089);
    EXPECT_EQ(window.clientHeight, 671);
    EXPECT_EQ(window.minimumContentWidth, 900);
    EXPECT_EQ(window.minimumContentHeight, 600);
    EXPECT_TRUE(window.hasSavedPlacement);
    EXPECT_EQ(client.worldListUrl(), "https://vethra.morvith.example/worldlist.ws?order=all");
    // A later rejected list leaves the accepted values.
    EXPECT_FALSE(client.parseStartupArguments(StartList({"7", "wtqa"})));
    // The refused list named world 7, yet world 1 from the first list is still there: a list takes
    // effect as a whole or not at all.
    EXPECT_EQ(client.worldId(), 1);
    EXPECT_EQ(client.frameWidth(), 900);
}

TEST(ClientStartup, BuildsWebsiteAndConfigurationAddresses) {
    WebServiceSettings settings;
    settings.websiteDomain = "maker.test";
    // Has to be in place before an address is built, because the expected website hosts all end in
    // the domain set here.
    const worldtest::ScopedWebSettings scoped(settings);
    struct Case {
        const char* name;
        std::vector<std::string> list;
        std::vector<std::pair<std::int32_t, std::string>> params;
        const char* word;
        bool secure;
        const char* url;
    };
    // The host is the word, then a dash and the environment name for a test environment, then the
    // domain; local replaces the word altogether, so secure becomes local.maker.test. The scheme
    // follows the secure flag alone. Parameter 6 picks the language (1 gives de, 9 leaves en), 14
    // fills a= and 9 adds the p= part, which is absent without it.
    const Case cases[] = {
        {"live", StartList({}), {}, "secure", true, "https://secure.maker.test/l=en/a=0/"},
        {"test environment", StartList({"1", "wtrc"}, {"--configURI", "http://192.168.1.5/c.ws"}), {},
         "secure", true, "https://secure-wtrc.maker.test/l=en/a=0/"},
        {"session text", StartList({"1", "wti"}, {"--configURI", "http://192.168.1.5/c.ws"}),
         {{9, "s3ss"}, {14, "7"}, {6, "1"}}, "hiscore", false,
         "http://hiscore-wti.maker.test/l=de/a=7/p=s3ss/"},
        {"local", StartList({"1", "local"}), {}, "secure", false, "http://local.maker.test/l=en/a=0/"},
        {"local, session", StartList({"1", "local"}), {{9, "abc"}, {6, "9"}}, "secure", true,
         "https://local.maker.test/l=en/a=0/p=abc/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorReporter reporter;
        Client client(reporter);
        ASSERT_TRUE(client.parseStartupArguments(c.list));
        // The values are all set before the single readWebParams call that takes them in. Rows
        // without parameters skip that call and keep l=en and a=0.
        for (const auto& [id, value] : c.params) client.setWebParam(id, value);
        if (!c.params.empty()) {
            ASSERT_TRUE(client.readWebParams());
        }
        EXPECT_EQ(client.buildWebsiteUrl(c.word, c.secure), c.url);
    }

    // A test environment's configuration addresses, as strings only.
    ErrorReporter reporter;
    Client client(reporter);
    ASSERT_TRUE(client.parseStartupArguments(StartList({"5", "wtqa"}, {"--gameaddress", "10.1.2.3"})));
    // The world number is added to the base port passed in: 50000 + 5 = 50005 here, and 7000 + 5 =
    // 7005 below.
    EXPECT_EQ(client.buildConfigUrl("https", 50000), "https://10.1.2.3:50005/client_config.ws");
    EXPECT_EQ(client.buildConfigUrl("http", 7000), "http://10.1.2.3:7005/client_config.ws");
}

TEST(ClientStartup, StartsTheCacheOnTheGamePorts) {
    ErrorReporter reporter;
    Client live(reporter);
    ASSERT_TRUE(live.parseStartupArguments(StartList({"3"})));
    // Must follow parsing, since the ports depend on the environment and, in a test environment,
    // on the world.
    live.selectGamePorts();
    EXPECT_EQ(live.gamePorts(), (std::array<std::int64_t, 2>{43610, 443}));

    Client test(reporter);
    ASSERT_TRUE(test.parseStartupArguments(StartList({"5", "wtqa"}, {"--gameaddress", "10.1.2.3"})));
    test.selectGamePorts();
    // In this test environment both ports carry the world number, 40000 + 5 and 50000 + 5. The
    // order counts too, because the cache hosts below are expected in the same order.
    EXPECT_EQ(test.gamePorts(), (std::array<std::int64_t, 2>{40005, 50005}));
    // Without a network side the cache cannot start.
    EXPECT_FALSE(test.setupDataFolders());
    // A failed start leaves neither half behind, so callers can take a null client to mean a null
    // adapter as well.
    EXPECT_EQ(test.dornClient(), nullptr);
    EXPECT_EQ(test.archiveAdapter(), nullptr);

    std::vector<std::string> hosts;
    // The factory reports the hosts it is asked for through this pointer, which lets the test see
    // the chosen addresses as text.
    test.setCacheNetworkFactory(worldtest::QuietNetworkFactory(&hosts));
    ASSERT_TRUE(test.setupDataFolders());
    ASSERT_NE(test.dornClient(), nullptr);
    EXPECT_EQ(hosts, (std::vector<std::string>{"10.1.2.3:40005", "10.1.2.3:50005"}));
    EXPECT_TRUE(FilePath::Combine(GetProductDataFolder(), "data").IsDirectory());
    // The archive adapter comes with the cache client, its task stopped at once.
    ASSERT_NE(test.archiveAdapter(), nullptr);
    ASSERT_NE(test.archiveAdapter()->task(), nullptr);
    EXPECT_TRUE(test.archiveAdapter()->task()->IsFinished());
    EXPECT_EQ(test.archiveAdapter()->store(), nullptr);
    EXPECT_EQ(test.gameProfile().name, Client::GameVariantWord);
    // A later start replaces the client once the old one has shut down, and
    // the adapter with it.
    const DornClient* const first = test.dornClient();
    ASSERT_TRUE(test.setupDataFolders());
    EXPECT_NE(test.dornClient(), first);
    ASSERT_NE(test.archiveAdapter(), nullptr);
    ArchiveDescriptor descriptor;
    descriptor.archive = 2;
    ArchiveIndex* index = nullptr;
    // Pending means the index has not arrived yet, which is not a failure; it shows that the
    // replacement adapter takes requests.
    EXPECT_EQ(test.archiveAdapter()->getIndex(index, descriptor), CacheResult::Pending);
    EXPECT_FALSE(test.archiveAdapter()->hasMasterKey()) << "no key by default";

    // A deployment's own cache hosts replace the game ports, and its master
    // index key reaches the cache worker.
    GameServiceSettings services;
    services.cacheHosts = {"cache.test:4100", "10.9.8.7"};
    services.masterKeyExponent = "10001";
    services.masterKeyModulus = "c5e3f9a1b2d4";
    // Set before the start, because setupDataFolders is the step that picks up the hosts and the
    // key.
    SetGameServiceSettings(services);
    // Drops the addresses recorded by the earlier starts, so the comparison below sees this start
    // alone.
    hosts.clear();
    ASSERT_TRUE(test.setupDataFolders());
    // These settings outlive the test, so they are put back as soon as the start has used them.
    // The checks below rely on the local copy and on the client.
    SetGameServiceSettings({});
    // The hosts are passed on as written: the second entry has no port and none is added.
    EXPECT_EQ(hosts, services.cacheHosts);
    ASSERT_NE(test.archiveAdapter(), nullptr);
    EXPECT_TRUE(test.archiveAdapter()->hasMasterKey());
}

TEST(ClientCanvas, FitsContentIntoTheWindow) {
    struct Case {
        std::int32_t window[2];
        std::int32_t canvas[2];
        std::int32_t content[2];
        std::int32_t view[2];
        std::int32_t displayed[2];
        std::int32_t offset;
    };
    // The view is the larger of window and canvas on each axis, and at least 1. Content that fits
    // keeps its size; larger content shrinks in proportion until both axes fit, rounding down:
    // 1530x1006 in 1000x1000 gives 1000 wide and 1006 * 1000 / 1530 = 657 high. The offset is half
    // the spare width, also rounded down: (1920 - 765) / 2 = 577. With a content side of
    // 2000000000 the product with 1000 is 2000000000000, so the scaling needs 64-bit arithmetic.
    const Case cases[] = {
        {{1920, 1080}, {765, 503}, {765, 503}, {1920, 1080}, {765, 503}, 577},
        {{600, 400}, {765, 503}, {765, 503}, {765, 503}, {765, 503}, 0},
        {{1000, 1000}, {765, 503}, {1530, 1006}, {1000, 1000}, {1000, 657}, 0},
        {{1000, 1000}, {765, 503}, {800, 2000}, {1000, 1000}, {400, 1000}, 300},
        // Products beyond 32 bits.
        {{1000, 1000}, {765, 503}, {2000000000, 1000}, {1000, 1000}, {1000, 0}, 0},
        {{1000, 1000}, {765, 503}, {2000000000, 2000000000}, {1000, 1000}, {1000, 1000}, 0},
        {{1000, 1000}, {765, 503}, {1000, 2000000000}, {1000, 1000}, {0, 1000}, 500},
        {{0, 0}, {0, 0}, {0, 0}, {1, 1}, {0, 0}, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The rows have no names, so a failure is reported by its row index, counted from zero.
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        ErrorReporter reporter;
        Client client(reporter);
        // All three sizes are set before fitCanvas, which works out the layout from them in one
        // go.
        client.setWindowSize(c.window[0], c.window[1]);
        client.setContentSize(c.content[0], c.content[1]);
        client.setFrameDimensions(c.canvas[0], c.canvas[1]);
        client.fitCanvas();
        const CanvasLayout& layout = client.canvasLayout();
        EXPECT_EQ(layout.canvasWidth(), c.canvas[0]);
        EXPECT_EQ(layout.canvasHeight(), c.canvas[1]);
        EXPECT_EQ(layout.viewWidth(), c.view[0]);
        EXPECT_EQ(layout.viewHeight(), c.view[1]);
        EXPECT_EQ(layout.displayedWidth(), c.displayed[0]);
        EXPECT_EQ(layout.displayedHeight(), c.displayed[1]);
        EXPECT_EQ(layout.horizontalOffset(), c.offset);
        // Both flags are expected for each row, even where the content is shown at its own size or
        // the window is empty.
        EXPECT_TRUE(client.frameResized());
        EXPECT_TRUE(client.rendererResizePending());
    }
}

TEST(ClientCanvas, FittingResetsTheViewportInsets) {
    ErrorReporter reporter;
    Client client(reporter);
    // False covers two outcomes: a negative inset is refused here, and repeating the current
    // values below changes nothing. Only a real change returns true.
    EXPECT_FALSE(client.setViewportInsets(0, -1, 0, 0));
    EXPECT_TRUE(client.setViewportInsets(10, 0, 0, 0));
    EXPECT_FALSE(client.setViewportInsets(10, 0, 0, 0));
    client.fitCanvas();
    // The first fit clears the inset of 10 set above, which counts as a layout change. The second
    // finds no inset left to clear, so the flag is down again.
    EXPECT_TRUE(client.frameLayoutChanged());
    client.fitCanvas();
    EXPECT_FALSE(client.frameLayoutChanged());
}

}  // namespace
}  // namespace mrth::tarnwick
