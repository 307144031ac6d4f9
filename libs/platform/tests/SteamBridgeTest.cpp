/*
 * Drives the Steam bridge against a fake Steam whose counters and switches the tests read and set.
 * A slot owns the bridge: startSteam initialises Steam and builds the members that register for
 * callbacks, runSteamCallbacks delivers queued answers to them, and stopSteam shuts Steam down and
 * empties the slot. Requests therefore change state in two steps, once when made and again at the
 * next callback run. Each test declares the fake before the slot, so the bridge is destroyed while
 * the fake it refers to still exists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/OverlayHandler.h"
#include "platform/SteamBridge.h"
#include "platform/tests/FakeSteam.h"

namespace mrth {
namespace {

using test::FakeSteam;
using test::RecordingLauncher;

constexpr std::uint32_t TestAppId = test::TestSteamAppId;

// The token supplies the bytes of the session ticket, which is why the ticket test passes its own.
os::SteamStandInSettings Present(std::string token = "tok") {
    os::SteamStandInSettings settings = test::PresentSteamSettings(std::move(token));
    settings.userId = 99;
    return settings;
}

TEST(SteamBridge, StartsOnceAndBuildsItsMembers) {
    FakeSteam steam(Present());
    RecordingLauncher launcher;
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, TestAppId, launcher);

    ASSERT_TRUE(slot->startSteam());
    // A repeated start reports success without a second Init, so the init count stays at 1 and the
    // callbacks are registered once.
    ASSERT_TRUE(slot->startSteam());
    EXPECT_EQ(steam.initCalls, 1);
    EXPECT_TRUE(slot->isInitialised());
    EXPECT_EQ(slot->appId(), TestAppId);
    ASSERT_NE(slot->overlayListener(), nullptr);
    ASSERT_NE(slot->sessionTicket(), nullptr);
    ASSERT_NE(slot->languageTable(), nullptr);
    ASSERT_NE(slot->richPresenceKeys(), nullptr);
    ASSERT_NE(slot->statsListener(), nullptr);
    // 331, 163, 1101, 1102 and 1103.
    EXPECT_EQ(steam.RegisteredCallbackCount(), 5u);
    EXPECT_EQ(steam.RichPresence("id"), "-");
    EXPECT_EQ(slot->languageTable()->AppId(), TestAppId);

    // The stats asked for at the start arrive with the first callback run.
    EXPECT_FALSE(slot->statsListener()->statsReceived());
    runSteamCallbacks(slot);
    EXPECT_TRUE(slot->statsListener()->statsReceived());
}

// The application id comes from the constructor, so it is readable even after a failed start. The
// member accessors return null in that state, and callers have to check them before use.
TEST(SteamBridge, AbsentStandInFailsTheStartAndBuildsNothing) {
    os::SteamStandInSettings settings = Present();
    settings.present = false;
    FakeSteam steam(settings);
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, TestAppId);

    EXPECT_FALSE(slot->startSteam());
    EXPECT_FALSE(slot->isInitialised());
    EXPECT_EQ(slot->appId(), TestAppId);
    EXPECT_EQ(slot->overlayListener(), nullptr);
    EXPECT_EQ(slot->sessionTicket(), nullptr);
    EXPECT_EQ(steam.RegisteredCallbackCount(), 0u);

    // An uninitialised bridge runs no callbacks, and stopping it shuts nothing down.
    runSteamCallbacks(slot);
    EXPECT_EQ(steam.RunCallbacksCount(), 0u);
    // The slot is emptied whether or not the start succeeded; only the Steam shutdown depends on
    // it.
    stopSteam(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(steam.shutdownCalls, 0);
}

// The slot may be empty or hold an unstarted bridge, and the call is then a no-op, so the frame
// loop needs no check of its own. Once started, each call runs the callbacks exactly once: seven
// steps give a count of 7.
TEST(SteamBridge, RunsCallbacksOncePerFixedStepOnlyWhenStarted) {
    FakeSteam steam(Present());
    SteamBridgeSlot slot;
    runSteamCallbacks(slot);  // no bridge
    slot = std::make_unique<SteamBridge>(steam, TestAppId);
    runSteamCallbacks(slot);  // not started
    EXPECT_EQ(steam.RunCallbacksCount(), 0u);

    ASSERT_TRUE(slot->startSteam());
    constexpr int FixedSteps = 7;
    for (int step = 0; step < FixedSteps; ++step) runSteamCallbacks(slot);
    EXPECT_EQ(steam.RunCallbacksCount(), static_cast<std::uint64_t>(FixedSteps));
}

TEST(SteamBridge, StopShutsDownFirstAndLeavesNoRegistration) {
    FakeSteam steam(Present());
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, TestAppId);
    ASSERT_TRUE(slot->startSteam());

    stopSteam(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(steam.shutdownCalls, 1);
    // All five registrations still stood when Shutdown ran, and none is left afterwards. The
    // members are thus taken down after the shutdown; unregistering them first would make this
    // count 0.
    EXPECT_EQ(steam.registrationsAtShutdown, 5u);
    EXPECT_EQ(steam.RegisteredCallbackCount(), 0u);
    EXPECT_FALSE(steam.IsInitialised());
    stopSteam(slot);  // an empty slot stays empty
    EXPECT_EQ(steam.shutdownCalls, 1);
}

// Each ticket byte becomes two uppercase hex digits, so 0A FF reads "0AFF". The text and the final
// state are settled by the callback run, not by Request.
TEST(SteamSessionTicket, TurnsTheAnswerIntoHexOrMarksItFailed) {
    struct Case {
        const char* name;
        std::string token;
        bool fail;
        std::int32_t state;
        const char* hex;
    };
    // The explicit length keeps a zero byte in the token: built from a plain literal, "\x00\x01"
    // would end at its first byte and be empty.
    const Case cases[] = {
        {"two bytes", std::string("\x0A\xFF", 2), false, SteamSessionTicket::Ready, "0AFF"},
        {"low byte keeps its zero", std::string("\x00\x01", 2), false, SteamSessionTicket::Ready,
         "0001"},
        {"empty ticket", "", false, SteamSessionTicket::Ready, ""},
        // A failure keeps the text of the ticket before it.
        {"failed", std::string("\x0A\xFF", 2), true, SteamSessionTicket::Failed, "0AFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSteam steam(Present(c.token));
        SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, TestAppId);
        ASSERT_TRUE(slot->startSteam());
        SteamSessionTicket& ticket = *slot->sessionTicket();
        // The failure case needs an earlier success to have text worth keeping. The first round
        // leaves "0AFF", and only then is the fake switched to failing.
        if (c.fail) {
            ASSERT_TRUE(ticket.Request());
            runSteamCallbacks(slot);
            ASSERT_EQ(ticket.ticketHex(), c.hex);
            steam.failTickets = true;
        }

        // A refused request returns false yet still moves the state to Requested; Failed shows
        // only after the next callback run. Code that polls the state must keep running callbacks
        // in both cases.
        EXPECT_EQ(ticket.Request(), !c.fail);
        EXPECT_EQ(ticket.state(), SteamSessionTicket::Requested);
        runSteamCallbacks(slot);
        EXPECT_EQ(ticket.state(), c.state);
        EXPECT_EQ(ticket.ticketHex(), c.hex);
    }
}

// An answered ticket stays outstanding until it is cancelled: the count is 1 after the callback
// run, and Cancel drops it to 0 and returns the state to Idle.
TEST(SteamSessionTicket, CancelGivesTheTicketBack) {
    FakeSteam steam(Present());
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, TestAppId);
    ASSERT_TRUE(slot->startSteam());
    SteamSessionTicket& ticket = *slot->sessionTicket();
    ASSERT_TRUE(ticket.Request());
    runSteamCallbacks(slot);
    EXPECT_EQ(steam.OutstandingTicketCount(), 1u);

    ticket.Cancel();
    EXPECT_EQ(steam.OutstandingTicketCount(), 0u);
    EXPECT_EQ(ticket.state(), SteamSessionTicket::Idle);
}

// The overlay switch is read at each call, not stored at the start, so one listener takes both
// routes here. With the overlay off the page goes to the launcher and no page request is marked.
TEST(SteamOverlay, OpensPagesInTheOverlayOnlyWhenItIsEnabled) {
    FakeSteam steam(Present());
    RecordingLauncher launcher;
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, TestAppId, launcher);
    ASSERT_TRUE(slot->startSteam());
    SteamOverlayListener& overlay = *slot->overlayListener();

    overlay.openOverlayPage("https://example.test/a");
    EXPECT_FALSE(overlay.pageRequested());
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0],
              (std::vector<std::string>{"xdg-open", "https://example.test/a"}));

    steam.overlayEnabled = true;
    overlay.openOverlayPage("https://example.test/b");
    EXPECT_TRUE(overlay.pageRequested());
    EXPECT_EQ(steam.overlayPages, std::vector<std::string>{"https://example.test/b"});
    EXPECT_EQ(steam.overlayModes, std::vector<std::int32_t>{0});
    // Still the one launch from before: a page shown in the overlay is not opened in the browser
    // as well.
    EXPECT_EQ(launcher.launches.size(), 1u);

    // Nothing but web pages, in the overlay or out of it.
    overlay.openOverlayPage("file:///etc/passwd");
    steam.overlayEnabled = false;
    overlay.openOverlayPage("javascript:alert(1)");
    // The file URL was tried with the overlay on and the script URL with it off, so the two
    // unchanged counts cover both routes.
    EXPECT_EQ(steam.overlayPages.size(), 1u);
    EXPECT_EQ(launcher.launches.size(), 1u);
}

// Installing needs a bridge and an empty application callable. It then fills that callable, hands
// one to the overlay listener and resets the notification position. Overlay events reach the
// handler through the listener during a callback run.
TEST(SteamOverlay, InstalledHandlerHearsTheOverlayOpenAndClose) {
    FakeSteam steam(Present());
    SteamBridgeSlot slot;
    OverlayCallable applicationCallable;
    std::vector<bool> heard;
    const auto record = [&heard](bool shown) { heard.push_back(shown); };
    installOverlayHandler(slot, applicationCallable, record);
    EXPECT_FALSE(applicationCallable);  // no bridge

    slot = std::make_unique<SteamBridge>(steam, TestAppId);
    ASSERT_TRUE(slot->startSteam());
    // Moved away from 0 first, so that the 0 below must come from the install.
    steam.SetOverlayNotificationPosition(3);
    installOverlayHandler(slot, applicationCallable, record);
    EXPECT_EQ(steam.OverlayNotificationPosition(), 0);
    ASSERT_TRUE(applicationCallable);
    EXPECT_TRUE(slot->overlayListener()->HasCallable());

    steam.overlayEnabled = true;
    slot->overlayListener()->openOverlayPage("https://example.test/");
    ASSERT_TRUE(slot->overlayListener()->pageRequested());
    steam.PostOverlay(true);
    runSteamCallbacks(slot);
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_TRUE(slot->overlayListener()->overlayShown());
    // The request mark lasts from opening the page until the overlay reports that it is shown.
    EXPECT_FALSE(slot->overlayListener()->pageRequested());
    steam.PostOverlay(false);
    runSteamCallbacks(slot);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(slot->overlayListener()->overlayShown());

    // A callable already set stays, and a second install changes nothing.
    int others = 0;
    installOverlayHandler(slot, applicationCallable, [&others](bool) { ++others; });
    steam.PostOverlay(true);
    runSteamCallbacks(slot);
    EXPECT_EQ(others, 0);
    // The third event went to the first handler: heard holds true, false, true, while the later
    // handler was never called.
    EXPECT_EQ(heard.size(), 3u);
}

// A callable the application set itself blocks the hand-over, so the listener is left without one.
TEST(SteamOverlay, ApplicationCallableSetBeforehandIsNotHandedOver) {
    FakeSteam steam(Present());
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, TestAppId);
    ASSERT_TRUE(slot->startSteam());
    OverlayCallable applicationCallable = [](bool) {};
    installOverlayHandler(slot, applicationCallable, [](bool) {});
    EXPECT_FALSE(slot->overlayListener()->HasCallable());
    EXPECT_EQ(steam.OverlayNotificationPosition(), 0);
}

// The recorded calls are compared as a sequence, so their order is part of the rule: the view is
// disabled before focus moves to the window, and enabled again before it takes focus back.
TEST(SteamOverlay, HandlerDisablesTheViewWhileTheOverlayShows) {
    class RecordingWindows final : public OverlayWindowControl {
    public:
        void SetRenderViewEnabled(bool enabled) override {
            calls.push_back(enabled ? "enable view" : "disable view");
        }
        void FocusTopLevelWindow() override { calls.push_back("focus window"); }
        void FocusRenderView() override { calls.push_back("focus view"); }
        std::vector<std::string> calls;
    };
    RecordingWindows windows;
    // The handler acts on this same object, so the window control must outlive every copy of the
    // handler.
    const OverlayCallable handler = MakeOverlayHandler(windows);
    handler(true);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"disable view", "focus window"}));
    windows.calls.clear();
    handler(false);
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"enable view", "focus view"}));
}

TEST(SteamTables, LanguagesAndRichPresenceKeys) {
    EXPECT_STREQ(SteamLanguageTable::GameLanguageCode("english"), "en");
    EXPECT_STREQ(SteamLanguageTable::GameLanguageCode("german"), "de");
    EXPECT_STREQ(SteamLanguageTable::GameLanguageCode("french"), "fr");
    EXPECT_STREQ(SteamLanguageTable::GameLanguageCode("brazilian"), "pt");
    // Lookup is exact and case-sensitive. An unknown or empty name gives null, so callers need
    // their own fallback language.
    EXPECT_EQ(SteamLanguageTable::GameLanguageCode("English"), nullptr);
    EXPECT_EQ(SteamLanguageTable::GameLanguageCode(""), nullptr);

    const SteamRichPresenceKeys keys;
    // A key's id is its position in this list, for example 5 for "id" and 7 for "Lobby".
    // Reordering or inserting entries changes what existing ids mean.
    const char* const expected[] = {
        "status", "steam_display", "#StatusWithID", "#StatusWithoutID", "gamestatus",
        "id",     "World",         "Lobby"};
    ASSERT_EQ(keys.Count(), std::size(expected));
    for (std::int32_t id = 0; id < static_cast<std::int32_t>(std::size(expected)); ++id) {
        EXPECT_STREQ(keys.Key(id), expected[id]) << id;
    }
    // One past the last id and a negative id both give null.
    EXPECT_EQ(keys.Key(8), nullptr);
    EXPECT_EQ(keys.Key(-1), nullptr);
}

}  // namespace
}  // namespace mrth
