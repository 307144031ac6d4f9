// The toast manager against a fake notification bus: what reaches the
// service, what the handler hears, and the error codes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ToastManager.h"
#include "platform/ToastText.h"
#include "platform/tests/FakeNotificationBus.h"
#include "platform/tests/RecordingToastHandler.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

using test::FakeBusState;
using test::FakeNotificationBus;
using test::RecordingToastHandler;

using test::AppId;
using test::AppName;

// Tests the manager without a daemon. The fake bus and the test share one FakeBusState: the
// manager's calls are recorded there, the test sets its flags to make the bus fail, and events are
// fed back through Events(). No other process takes part, so results can be checked right after a
// call.
class ToastManagerTest : public ::testing::Test {
protected:
    // Points the user's data folder at the temporary directory before a manager is made, so the
    // tests stay out of the real one.
    void SetUp() override { ::setenv("XDG_DATA_HOME", m_data.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    // Pass false to test the uninitialised state or a failing initialize; otherwise the manager is
    // returned ready to show toasts.
    std::unique_ptr<ToastManager> MakeManager(bool initialise = true) {
        auto manager = std::make_unique<ToastManager>(FakeNotificationBus::Factory(m_bus));
        manager->SetApplicationIdentity(AppName, AppId);
        if (initialise) {
            ToastError error = ToastError::ShowFailed;
            EXPECT_TRUE(manager->initialize(error));
            EXPECT_EQ(error, ToastError::None);
        }
        return manager;
    }

    // Plays the service's part: a call here reaches the manager's event handling directly. Use it
    // after a manager has connected, as the tests below do.
    os::NotificationEvents& Events() { return *m_bus->events; }

    // Shows a one-line toast and returns its id.
    std::uint32_t Show(ToastManager& manager, std::shared_ptr<ToastHandler> handler,
                       std::int64_t expiration = 0) {
        ToastTemplate toast;
        // Type 4 takes a single line, and a second one would be refused.
        toast.templateType = 4;
        toast.texts = {"Hello"};
        toast.expiration = expiration;
        ToastError error = ToastError::ShowFailed;
        const std::int64_t id = manager.showToast(toast, std::move(handler), &error);
        EXPECT_EQ(error, ToastError::None);
        EXPECT_GT(id, 0);
        // The bus numbers toasts with 32 bits, while showToast returns 64 so that -1 can mean
        // failure. The cast is meant for ids that passed the check above.
        return static_cast<std::uint32_t>(id);
    }

    test::TempDir m_data;
    // Shared with each bus the factory makes, so the records and flags carry over to a second
    // manager or a new connection.
    std::shared_ptr<FakeBusState> m_bus = std::make_shared<FakeBusState>();
};

TEST_F(ToastManagerTest, TemplateBecomesNotifyCall) {
    // A template and the notification fields it must turn into. The expected fields are those the
    // loop compares with what was sent.
    struct Case {
        const char* name;
        ToastTemplate toast;
        std::string summary;
        std::string body;
        std::vector<std::string> actions;
        std::string imagePath;
        std::string soundFile;
        bool suppressSound;
        std::int32_t expireTimeoutMs;
    };
    // Even a toast without buttons carries the default action, since that is how a click on it is
    // reported.
    const std::vector<std::string> clickOnly = {"default", ""};
    // The first text is the summary; the others and the attribution are joined by line breaks into
    // the body. An image path becomes a file URI with the space as %20, and type 4 drops it. A
    // silent toast still passes its sound file along. Expirations of 0 and -5 both become -1, and
    // 1LL << 40 is capped at 2147483647 instead of being cut to its low 32 bits.
    const Case cases[] = {
        {"two lines, empty image",
         {{"Title", "Message"}, {}, "", "", "", 0, ToastAudio::Default, 1},
         "Title",
         "Message",
         clickOnly,
         "",
         "",
         false,
         -1},
        {"image, attribution, buttons, expiration",
         {{"Trade", "Offer", "From Ardan"},
          {"Accept", "Decline"},
          "/pics/my trade.png",
          "",
          "via Clan",
          5000,
          ToastAudio::Default,
          3},
         "Trade",
         "Offer\nFrom Ardan\nvia Clan",
         {"0", "Accept", "1", "Decline", "default", ""},
         "file:///pics/my%20trade.png",
         "",
         false,
         5000},
        {"text-only type drops the image",
         {{"Alone"}, {}, "/pics/a.png", "/sounds/ping.ogg", "", 0, ToastAudio::Silent, 4},
         "Alone",
         "",
         clickOnly,
         "",
         "/sounds/ping.ogg",
         true,
         -1},
        {"attribution alone in the body",
         {{"Title"}, {}, "", "", "Clan chat", -5, ToastAudio::Loop, 0, ToastDuration::Long},
         "Title",
         "Clan chat",
         clickOnly,
         "",
         "",
         false,
         -1},
        {"expiration beyond 32 bits",
         {{}, {}, "", "", "", 1LL << 40, ToastAudio::Default, 5},
         "",
         "",
         clickOnly,
         "",
         "",
         false,
         2147483647},
    };
    const auto manager = MakeManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToastError error = ToastError::ShowFailed;
        EXPECT_GT(manager->showToast(c.toast, std::make_shared<RecordingToastHandler>(), &error),
                  0);
        EXPECT_EQ(error, ToastError::None);
        // Guards the call to back() below, which would be undefined on an empty list. The cases
        // share one manager and one bus, so the newest entry belongs to the current case.
        ASSERT_FALSE(m_bus->shown.empty());
        const os::DesktopNotification& sent = m_bus->shown.back();
        EXPECT_EQ(sent.appName, AppName);
        // The desktop entry is the application's name, not its id.
        EXPECT_EQ(sent.desktopEntry, AppName);
        EXPECT_EQ(sent.summary, c.summary);
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.actions, c.actions);
        EXPECT_EQ(sent.imagePath, c.imagePath);
        EXPECT_EQ(sent.soundFile, c.soundFile);
        EXPECT_EQ(sent.suppressSound, c.suppressSound);
        EXPECT_EQ(sent.expireTimeoutMs, c.expireTimeoutMs);
    }
}

TEST_F(ToastManagerTest, RefusesTemplatesTheServiceCannotShow) {
    struct Case {
        const char* name;
        ToastTemplate toast;
    };
    // Types run from 0 to 7, so -1 and 8 lie just outside. Type 4 with two lines has one too many,
    // although having too few is accepted, as the template without texts in the test above shows.
    // The image path is 5001 characters long.
    const Case cases[] = {
        {"type below range", {{"a"}, {}, "", "", "", 0, ToastAudio::Default, -1}},
        {"type above range", {{"a"}, {}, "", "", "", 0, ToastAudio::Default, 8}},
        {"more lines than the type has", {{"a", "b"}, {}, "", "", "", 0, ToastAudio::Default, 4}},
        {"image path too long",
         {{"a"}, {}, "/" + std::string(5000, 'x'), "", "", 0, ToastAudio::Default, 0}},
    };
    const auto manager = MakeManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToastError error = ToastError::None;
        EXPECT_EQ(manager->showToast(c.toast, std::make_shared<RecordingToastHandler>(), &error),
                  -1);
        EXPECT_EQ(error, ToastError::ShowFailed);
    }
    // The refusal comes before the bus is called, so nothing may have been recorded.
    EXPECT_TRUE(m_bus->shown.empty());
}

TEST_F(ToastManagerTest, ReportsWhyNothingWasShown) {
    ToastError error = ToastError::None;
    const auto uninitialised = MakeManager(false);
    // The template is left at its defaults because the missing initialisation must be reported
    // first.
    EXPECT_EQ(uninitialised->showToast({}, std::make_shared<RecordingToastHandler>(), &error), -1);
    EXPECT_EQ(error, ToastError::NotInitialised);
    // The error pointer is optional, and a caller that passes null still gets -1.
    EXPECT_EQ(uninitialised->showToast({}, std::make_shared<RecordingToastHandler>(), nullptr), -1);

    const auto manager = MakeManager();
    EXPECT_EQ(manager->showToast({}, nullptr, &error), -1);
    EXPECT_EQ(error, ToastError::NoHandler);

    // Now the failure comes from the bus, yet the caller gets the same ShowFailed as for a bad
    // template.
    m_bus->refuseNotify = true;
    EXPECT_EQ(manager->showToast({}, std::make_shared<RecordingToastHandler>(), &error), -1);
    EXPECT_EQ(error, ToastError::ShowFailed);
}

// The flags are changed between managers, and each manager looks at them when it initialises. An
// unreachable bus and a bus without the service give the same error.
TEST_F(ToastManagerTest, InitializeNeedsServiceAndIdentity) {
    ToastError error = ToastError::None;
    m_bus->reachable = false;
    const auto noBus = MakeManager(false);
    EXPECT_FALSE(noBus->initialize(error));
    EXPECT_EQ(error, ToastError::NoEntryPoints);
    EXPECT_EQ(noBus->createShortcut(), ShortcutResult::NoEntryPoints);

    m_bus->reachable = true;
    m_bus->servicePresent = false;
    const auto noService = MakeManager(false);
    EXPECT_FALSE(noService->initialize(error));
    EXPECT_EQ(error, ToastError::NoEntryPoints);
    EXPECT_FALSE(noService->isInitialized());

    m_bus->servicePresent = true;
    // Bus and service are both available by now, so the missing identity is the one thing left to
    // fail on.
    ToastManager anonymous(FakeNotificationBus::Factory(m_bus));
    EXPECT_FALSE(anonymous.initialize(error));
    EXPECT_EQ(error, ToastError::EmptyIdentity);
    // The same bus with an identity works, which ties the failure above to the identity.
    EXPECT_TRUE(MakeManager()->isInitialized());
}

TEST_F(ToastManagerTest, ActionsAndClicksReachTheHandler) {
    const auto manager = MakeManager();
    const auto handler = std::make_shared<RecordingToastHandler>();
    const std::uint32_t id = Show(*manager, handler);
    // The toast from Show has no buttons, yet the handler hears "action 1": the key is read as a
    // number and not compared with the buttons sent.
    Events().OnActionInvoked(id, "1");
    Events().OnActionInvoked(id, "default");
    // An empty key counts as a click on the toast, just like "default".
    Events().OnActionInvoked(id, "");
    Events().OnActionInvoked(id, "12x");    // no key we gave: ignored
    Events().OnActionInvoked(id + 1, "0");  // another program's toast
    // Three events arrive for one id, so an action or click does not make the manager forget the
    // toast.
    EXPECT_EQ(handler->Events(), (std::vector<std::string>{"action 1", "activated", "activated"}));
}

TEST_F(ToastManagerTest, ClosingReasonsAreMapped) {
    struct Case {
        std::uint32_t reason;
        ToastDismissal expected;
    };
    // Reasons 1, 2 and 3 have their own results, while 0 and 4 fall back to UserCanceled.
    const Case cases[] = {
        {1, ToastDismissal::TimedOut},          {2, ToastDismissal::UserCanceled},
        {3, ToastDismissal::ApplicationHidden}, {0, ToastDismissal::UserCanceled},
        {4, ToastDismissal::UserCanceled},
    };
    const auto manager = MakeManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto handler = std::make_shared<RecordingToastHandler>();
        const std::uint32_t id = Show(*manager, handler);
        Events().OnClosed(id, c.reason);
        Events().OnClosed(id, c.reason);  // told twice, reported once
        EXPECT_EQ(handler->Events(),
                  (std::vector<std::string>{"dismissed " +
                                            std::to_string(static_cast<int>(c.expected))}));
    }
}

// A close reported as the user's counts as a timeout once the toast's own expiration has passed.
// At 999 ms of 1000 it is still the user's, giving 0; at exactly 1000 ms it becomes TimedOut,
// giving 2. A toast without an expiration stays at 0 however late it closes.
TEST_F(ToastManagerTest, DismissalAfterExpirationCountsAsTimedOut) {
    test::FakeClock clock;
    // In place before the toasts are shown, since their age is measured from that moment.
    const ScopedProcessClock useClock(clock);
    const auto manager = MakeManager();
    const auto early = std::make_shared<RecordingToastHandler>();
    const auto late = std::make_shared<RecordingToastHandler>();
    const auto never = std::make_shared<RecordingToastHandler>();
    const std::uint32_t earlyId = Show(*manager, early, 1000);
    const std::uint32_t lateId = Show(*manager, late, 1000);
    const std::uint32_t neverId = Show(*manager, never);

    clock.AdvanceMilliseconds(999);
    Events().OnClosed(earlyId, 2);
    clock.AdvanceMilliseconds(1);
    Events().OnClosed(lateId, 2);
    Events().OnClosed(neverId, 2);
    EXPECT_EQ(early->Events(), std::vector<std::string>{"dismissed 0"});
    EXPECT_EQ(late->Events(), std::vector<std::string>{"dismissed 2"});
    EXPECT_EQ(never->Events(), std::vector<std::string>{"dismissed 0"});
}

TEST_F(ToastManagerTest, HideClosesAndForgets) {
    const auto manager = MakeManager();
    const auto handler = std::make_shared<RecordingToastHandler>();
    const std::uint32_t id = Show(*manager, handler);
    EXPECT_TRUE(manager->hideToast(id));
    EXPECT_EQ(m_bus->closeRequests, std::vector<std::uint32_t>{id});
    // The first hide used up the id, so the second fails and sends no further close request.
    EXPECT_FALSE(manager->hideToast(id));
    EXPECT_EQ(m_bus->closeRequests.size(), 1u);
    // The service's report of our closing still reaches the handler, once.
    Events().OnClosed(id, 3);
    Events().OnClosed(id, 3);
    EXPECT_EQ(handler->Events(), std::vector<std::string>{"dismissed 1"});
    // -1 is what showToast returns on failure. The low 32 bits of 1LL << 40 are all zero, so the
    // range has to be checked before the id is narrowed for the bus.
    EXPECT_FALSE(manager->hideToast(-1));
    EXPECT_FALSE(manager->hideToast(1LL << 40));
}

TEST_F(ToastManagerTest, HideOfRefusedOrGoneToasts) {
    const auto manager = MakeManager();
    const auto refused = std::make_shared<RecordingToastHandler>();
    const std::uint32_t refusedId = Show(*manager, refused);
    m_bus->refuseClose = true;
    EXPECT_FALSE(manager->hideToast(refusedId));
    EXPECT_FALSE(manager->hideToast(refusedId));  // forgotten all the same
    // After a refused close the handler is dropped at once, unlike an accepted one, where it stays
    // until the service reports the closing.
    Events().OnClosed(refusedId, 2);
    EXPECT_TRUE(refused->Events().empty());

    // A toast the user already dismissed is hidden without asking the service.
    const auto gone = std::make_shared<RecordingToastHandler>();
    const std::uint32_t goneId = Show(*manager, gone);
    Events().OnClosed(goneId, 2);
    const std::size_t requests = m_bus->closeRequests.size();
    // refuseClose is still set, so the true result is itself a sign that the service was not
    // asked. The manager keeps a closed toast on its list until one hide has collected it, and the
    // next hide fails.
    EXPECT_TRUE(manager->hideToast(goneId));
    EXPECT_EQ(m_bus->closeRequests.size(), requests);
    EXPECT_FALSE(manager->hideToast(goneId));
}

TEST_F(ToastManagerTest, ClearToastsClosesEveryShownToast) {
    const auto manager = MakeManager();
    const auto first = std::make_shared<RecordingToastHandler>();
    const auto second = std::make_shared<RecordingToastHandler>();
    const std::uint32_t firstId = Show(*manager, first);
    const std::uint32_t secondId = Show(*manager, second);
    manager->clearToasts();
    // Toasts are closed in the order they were shown, and their ids are then unknown to hideToast.
    EXPECT_EQ(m_bus->closeRequests, (std::vector<std::uint32_t>{firstId, secondId}));
    EXPECT_FALSE(manager->hideToast(firstId));
    EXPECT_FALSE(manager->hideToast(secondId));

    // clear forgets without closing: the handler hears nothing more.
    const auto kept = std::make_shared<RecordingToastHandler>();
    const std::uint32_t keptId = Show(*manager, kept);
    manager->clear();
    Events().OnClosed(keptId, 2);
    EXPECT_TRUE(kept->Events().empty());
    // Still the two requests from clearToasts, so clear sent none.
    EXPECT_EQ(m_bus->closeRequests.size(), 2u);
}

TEST_F(ToastManagerTest, ShowNotificationInitialisesAndShowsTitleAndMessage) {
    // Left uninitialised on purpose: ShowNotification must connect by itself.
    const auto manager = MakeManager(false);
    manager->ShowNotification("Trade offer", "Ardan wants to trade");
    EXPECT_TRUE(manager->isInitialized());
    ASSERT_EQ(m_bus->shown.size(), 1u);
    EXPECT_EQ(m_bus->shown[0].summary, "Trade offer");
    EXPECT_EQ(m_bus->shown[0].body, "Ardan wants to trade");
    // The click action is sent although the caller gave no handler.
    EXPECT_EQ(m_bus->shown[0].actions, (std::vector<std::string>{"default", ""}));
    // Its handler takes events quietly.
    Events().OnActionInvoked(100, "default");
    Events().OnClosed(100, 2);
}

TEST_F(ToastManagerTest, ReconnectsAfterTheBusIsLost) {
    const auto manager = MakeManager();
    {
        // The connection state is shared with whoever waits on wake, so it changes under the lock.
        // The block ends before initialize is called, which releases the lock before the manager
        // works on the same state again.
        const std::lock_guard lock(m_bus->lock);
        m_bus->connected = false;
        m_bus->wake.notify_all();
    }
    ToastError error = ToastError::None;
    // On a manager that was already initialised this makes a second connection, because the first
    // is gone.
    EXPECT_TRUE(manager->initialize(error));
    EXPECT_EQ(m_bus->connections, 2);
    const auto handler = std::make_shared<RecordingToastHandler>();
    // Shown and closed after the reconnect, so the event has to travel over the new connection.
    Events().OnClosed(Show(*manager, handler), 1);
    EXPECT_EQ(handler->Events(), std::vector<std::string>{"dismissed 2"});
}

TEST(ToastText, KeepsWhatTheServiceCanShow) {
    // The three UTF-8 bytes of U+FFFF.
    const std::string replacement = "\xEF\xBF\xBF";
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // A complete sequence for a character that cannot be shown becomes one replacement: four bytes
    // above U+FFFF, three for a surrogate, five for the old long form. Broken input is replaced
    // byte by byte, so the cut E2 82 and the overlong C0 80 give two each. U+FFFF passes
    // unchanged, so converting a text twice does no further harm. Literals are split where a
    // following "b" would be read as a hex digit.
    const Case cases[] = {
        {"ascii", "Hello", "Hello"},
        {"two and three bytes", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"above U+FFFF",
         "a\xF0\x9F\x98\x80"
         "b",
         "a" + replacement + "b"},
        {"invalid byte",
         "a\xFF"
         "b",
         "a" + replacement + "b"},
        {"lone surrogate",
         "a\xED\xA0\x80"
         "b",
         "a" + replacement + "b"},
        {"cut sequence", "a\xE2\x82", "a" + replacement + replacement},
        {"overlong", "\xC0\x80", replacement + replacement},
        {"five-byte form", "\xF8\x88\x80\x80\x80z", replacement + "z"},
        {"U+FFFF itself", replacement, replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToToastText(c.in), c.out);
    }
}

}  // namespace
}  // namespace mrth
