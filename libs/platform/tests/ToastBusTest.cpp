// Toasts over a real session bus: a private dbus-daemon started by the test,
// with the fake notification service from tools/ on it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "fakenotify/FakeNotificationService.h"
#include "fakenotify/PrivateSessionBus.h"
#include "platform/ToastManager.h"
#include "platform/tests/RecordingToastHandler.h"
#include "testsupport/ScopedEnvironment.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

using test::FakeNotificationService;
using test::RecordingToastHandler;
using test::ScopedEnvironment;

// Messages pass through a real daemon, so the waits on the service get a time limit instead of
// expecting the result at once.
constexpr auto Patience = std::chrono::seconds(10);
// Fixing the service's first id lets the tests emit signals for a toast by a known number.
constexpr std::uint32_t FirstServiceId = 41;

// Gives each test its own bus daemon. The service is not started in SetUp, so a test can also run
// on a bus without one. Members are destroyed in reverse order, which ends the service before the
// daemon it is connected to.
class ToastBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_daemon = test::PrivateSessionBus::Start(error);
        ASSERT_TRUE(m_daemon) << error;
        // The daemon's address is known once it runs, so the variable is set here, before a test
        // lets its manager connect.
        m_address =
            std::make_unique<ScopedEnvironment>("DBUS_SESSION_BUS_ADDRESS", m_daemon->Address());
    }

    // Signals go to the client that showed the toast, or to everyone.
    void StartService(bool signalsToCaller) {
        FakeNotificationService::Options options;
        options.firstId = FirstServiceId;
        options.bodyMarkup = true;
        options.signalsToCaller = signalsToCaller;
        std::string error;
        m_service = FakeNotificationService::Start(m_daemon->Address(), options, error);
        ASSERT_TRUE(m_service) << error;
    }

    // The manager uses the real bus connection and has its identity, but is not initialised; each
    // test does that itself and checks the result.
    std::unique_ptr<ToastManager> MakeManager() {
        auto manager = std::make_unique<ToastManager>(os::ConnectNotificationBus);
        manager->SetApplicationIdentity("VethraClient", "com.morvith.vethraclient");
        return manager;
    }

    test::TempDir m_data;
    // Needs m_data's path, so it must stay declared after it.
    ScopedEnvironment m_dataHome{"XDG_DATA_HOME", m_data.Path()};
    std::unique_ptr<test::PrivateSessionBus> m_daemon;
    std::unique_ptr<ScopedEnvironment> m_address;
    std::unique_ptr<FakeNotificationService> m_service;
};

TEST_F(ToastBusTest, ShowsHidesAndHearsBack) {
    StartService(true);
    const auto manager = MakeManager();
    // Starts as a failure so that the check for None proves initialize wrote to it.
    ToastError error = ToastError::ShowFailed;
    ASSERT_TRUE(manager->initialize(error));
    EXPECT_EQ(error, ToastError::None);

    ToastTemplate toast;
    toast.templateType = 5;
    toast.texts = {"Trade <offer>", "Ardan & Co"};
    toast.actions = {"Accept"};
    toast.expiration = 8000;
    const auto handler = std::make_shared<RecordingToastHandler>();
    const std::int64_t id = manager->showToast(toast, handler, &error);
    ASSERT_EQ(id, FirstServiceId);
    EXPECT_EQ(error, ToastError::None);

    const auto received = m_service->WaitForNotifications(1, Patience);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].appName, "VethraClient");
    // The summary keeps its angle brackets as they are; the escaping applies to the body, because
    // the service was started with bodyMarkup.
    EXPECT_EQ(received[0].summary, "Trade <offer>");
    EXPECT_EQ(received[0].body, "Ardan &amp; Co");  // the service reads markup
    // Keys and labels alternate. A button's key is its index, and the closing "default" pair with
    // an empty label stands for a click on the toast itself.
    EXPECT_EQ(received[0].actions, (std::vector<std::string>{"0", "Accept", "default", ""}));
    EXPECT_EQ(received[0].hints.at("desktop-entry"), "VethraClient");
    EXPECT_EQ(received[0].hints.count("image-path"), 0u);
    EXPECT_EQ(received[0].expireTimeout, 8000);

    m_service->EmitActionInvoked(FirstServiceId, "0");
    m_service->EmitActionInvoked(FirstServiceId, "default");
    // WaitFor returns the events from the start, not just the new ones, so the later wait for
    // three lists these two again.
    EXPECT_EQ(handler->WaitFor(2), (std::vector<std::string>{"action 0", "activated"}));

    EXPECT_TRUE(manager->hideToast(id));
    EXPECT_EQ(m_service->WaitForCloseRequests(1, Patience),
              std::vector<std::uint32_t>{FirstServiceId});
    // The dismissal comes from the service's closed signal after the close request, and 1 is
    // ApplicationHidden.
    EXPECT_EQ(handler->WaitFor(3),
              (std::vector<std::string>{"action 0", "activated", "dismissed 1"}));
    EXPECT_FALSE(manager->hideToast(id));
}

TEST_F(ToastBusTest, BroadcastSignalsAreHeardAndForgedOnesIgnored) {
    StartService(false);
    const auto manager = MakeManager();
    ToastError error = ToastError::None;
    ASSERT_TRUE(manager->initialize(error));
    ToastTemplate toast;
    toast.templateType = 4;
    toast.texts = {"Hi"};
    const auto expired = std::make_shared<RecordingToastHandler>();
    const auto dismissed = std::make_shared<RecordingToastHandler>();
    const std::int64_t expiredId = manager->showToast(toast, expired, &error);
    const std::int64_t dismissedId = manager->showToast(toast, dismissed, &error);
    ASSERT_GT(expiredId, 0);
    ASSERT_GT(dismissedId, 0);
    // Another client on the bus cannot close our toasts in the service's name.
    ASSERT_TRUE(FakeNotificationService::ForgeClosed(m_daemon->Address(),
                                                     static_cast<std::uint32_t>(expiredId), 2));
    // Sent after the forgery and with another reason. Had the forged reason 2 been accepted, the
    // first event would be "dismissed 0"; reason 1 gives the "dismissed 2" expected below.
    m_service->EmitClosed(static_cast<std::uint32_t>(expiredId), 1);
    m_service->EmitClosed(static_cast<std::uint32_t>(dismissedId), 2);
    EXPECT_EQ(expired->WaitFor(1), std::vector<std::string>{"dismissed 2"});
    EXPECT_EQ(dismissed->WaitFor(1), std::vector<std::string>{"dismissed 0"});
}

TEST_F(ToastBusTest, UnshowableTextReachesTheBusAsReplacement) {
    StartService(true);
    const auto manager = MakeManager();
    ToastError error = ToastError::None;
    ASSERT_TRUE(manager->initialize(error));
    ToastTemplate toast;
    toast.templateType = 5;
    // The literals are split because B and C are hex digits and would otherwise be read as part of
    // the escape before them.
    toast.texts = {
        "A\xF0\x9F\x98\x80"
        "B\xFF"
        "C",
        "x\xED\xA0\x80y"};
    EXPECT_EQ(manager->showToast(toast, std::make_shared<RecordingToastHandler>(), &error),
              FirstServiceId);
    EXPECT_EQ(error, ToastError::None);
    const auto received = m_service->WaitForNotifications(1, Patience);
    ASSERT_EQ(received.size(), 1u);
    // The four bytes of the character above U+FFFF become a single U+FFFF, and so does the lone
    // byte 0xFF.
    EXPECT_EQ(received[0].summary,
              "A\xEF\xBF\xBF"
              "B\xEF\xBF\xBF"
              "C");
    // The three bytes ED A0 80 encode a surrogate, which UTF-8 does not allow, and are replaced as
    // one unit.
    EXPECT_EQ(received[0].body, "x\xEF\xBF\xBFy");
}

TEST_F(ToastBusTest, BusWithoutServiceHasNoEntryPoints) {
    // StartService is left out: the bus answers, but nobody on it shows notifications.
    const auto manager = MakeManager();
    ToastError error = ToastError::None;
    EXPECT_FALSE(manager->initialize(error));
    EXPECT_EQ(error, ToastError::NoEntryPoints);
}

// Does without the fixture, so no daemon is started and the address names a socket that does not
// exist in the temporary folder. The error is the same as for a bus without the service.
TEST(ToastWithoutBus, InitializeGivesNoEntryPoints) {
    const test::TempDir folder;
    const ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder / "no-bus");
    ToastManager manager(os::ConnectNotificationBus);
    manager.SetApplicationIdentity("VethraClient", "com.morvith.vethraclient");
    ToastError error = ToastError::None;
    EXPECT_FALSE(manager.initialize(error));
    EXPECT_EQ(error, ToastError::NoEntryPoints);
    EXPECT_EQ(manager.createShortcut(), ShortcutResult::NoEntryPoints);
    manager.ShowNotification("title", "message");  // quietly nothing
    EXPECT_FALSE(manager.isInitialized());
}

}  // namespace
}  // namespace mrth
