/*
 * Tests AppContext and TextInputRequest: which platform services the context creates, where it
 * opens addresses, which folders it reports and writes to, and how it holds listener records and
 * text inputs. Steam and the process launcher are replaced by fakes that record what they were
 * asked, and folders lie below a temporary one, so the checks read the records instead of needing
 * a Steam client or a browser. Most tests build a bridge slot, empty or filled, and then a context
 * over it; the slot is declared first and so outlives the context.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "heap/AllocatorStack.h"
#include "platform/AppContext.h"
#include "platform/Application.h"
#include "platform/LauncherFolders.h"
#include "platform/TextInputHook.h"
#include "platform/TextInputRequest.h"
#include "platform/tests/FakeSignInSteps.h"
#include "platform/tests/FakeSteam.h"
#include "testsupport/CountingAllocator.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

using test::FakeSteam;
using test::RecordingLauncher;

using test::PresentSteamSettings;

using test::ReadFileText;

// Launcher folders of a test: preferences.cfg files point them at folders of
// a temporary folder.
class FolderFixture {
public:
    // Points the cache and user folders at new folders below the temp folder.
    void PointAt(const std::string& cacheName, const std::string& userName) {
        // Can be called again: it rewrites the same preferences file and reads it into the same
        // m_folders, so a context already using Source() meets the new folders.
        std::filesystem::create_directories(m_temp / cacheName);
        std::filesystem::create_directories(m_temp / userName);
        const std::string preferences = m_temp / "preferences.cfg";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read below.
        std::ofstream(preferences, std::ios::binary)
            << "cache_folder=" << (m_temp / cacheName) << "\nuser_folder=" << (m_temp / userName)
            << "\n";
        m_folders.readLauncherPreferences(FilePath(preferences));
    }
    // The function holds a pointer to this fixture, so the fixture must outlive the context. It
    // returns a reference, not a copy, so that a later PointAt is seen.
    AppContext::FolderSource Source() {
        return [this]() -> const LauncherFolders& { return m_folders; };
    }
    const test::TempDir& Temp() const { return m_temp; }

private:
    test::TempDir m_temp;
    LauncherFolders m_folders;
};

TEST(AppContext, CreatesDefaultServicesWithoutAStartedBridge) {
    // The lambda is called on the spot: it takes the usual settings and changes only present, so
    // Steam counts as missing.
    FakeSteam absent([] {
        os::SteamStandInSettings settings = PresentSteamSettings();
        settings.present = false;
        return settings;
    }());
    SteamBridgeSlot slot;
    AppContext context(slot);
    EXPECT_EQ(context.getPlatformServices(), nullptr);

    // The same checks run for both ways of having no started bridge; the trace names the one that
    // failed. A failed ASSERT here leaves the lambda, not the test.
    const auto expectDefault = [&context](const char* when) {
        SCOPED_TRACE(when);
        // Four different strings, so the last two checks show where arguments went: the first is
        // the sign-in address, the fourth the account creation address.
        context.createPlatformServices("a", "b", "c", "d");
        PlatformServices* const services = context.getPlatformServices();
        ASSERT_NE(services, nullptr);
        EXPECT_FALSE(services->isPlatformSignIn());
        // Without a platform sign-in there is nothing to wait for: the state is ready at once,
        // with an empty token.
        EXPECT_EQ(services->getSignInState(), SignInStateTokenReady);
        EXPECT_EQ(services->getSignInToken().token, "");
        EXPECT_EQ(services->getSignInToken().code, SignInCodeNone);
        EXPECT_FALSE(services->isTwoFactorEnabled());
        EXPECT_EQ(services->signInServiceAddress(), "a");
        EXPECT_EQ(services->accountCreationAddress(), "d");
    };
    expectDefault("no bridge");
    slot = std::make_unique<SteamBridge>(absent, 4711);
    // A bridge now exists but has not started, which must count the same as an empty slot.
    ASSERT_FALSE(slot->startSteam());
    expectDefault("bridge not started");
}

TEST(AppContext, CreatesSteamServicesOverAStartedStandIn) {
    FakeSteam steam(PresentSteamSettings());
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, 4711);
    // The started bridge is what makes the difference: the same call as in the test above now
    // gives services with a platform sign-in.
    ASSERT_TRUE(slot->startSteam());
    AppContext context(slot);
    context.createPlatformServices("a", "b", "c", "d");
    PlatformServices* const services = context.getPlatformServices();
    ASSERT_NE(services, nullptr);
    EXPECT_TRUE(services->isPlatformSignIn());
    EXPECT_EQ(services->getSignInState(), 0);  // no attempt yet
    EXPECT_EQ(services->getSignInToken().code, SignInCodeNone);
}

TEST(AppContext, ReplacingTheServicesDestroysThePreviousOnes) {
    // Steam's services own their sign-in attempt: it goes with them, once.
    FakeSteam steam(PresentSteamSettings());
    SteamBridgeSlot slot = std::make_unique<SteamBridge>(steam, 4711);
    ASSERT_TRUE(slot->startSteam());
    // Nothing here passes steps on, yet its counts follow the attempts that beginSignIn makes. It
    // stands outside the block so they can be read after the context is gone.
    test::FakeSignInSteps steps;
    {
        AppContext context(slot);
        context.createPlatformServices("first", "b", "c", "d");
        context.getPlatformServices()->beginSignIn(0, 10);
        ASSERT_EQ(steps.counts.made, 1);
        context.createPlatformServices("second", "b", "c", "d");
        // Checked while the context still lives, so it is the replacement that destroyed the first
        // attempt.
        EXPECT_EQ(steps.counts.destroyed, 1);
        EXPECT_EQ(context.getPlatformServices()->signInServiceAddress(), "second");
        // Gives the second services an attempt too, so that the end of the block has one to
        // destroy and the count goes from 1 to 2.
        context.getPlatformServices()->beginSignIn(0, 10);
    }
    EXPECT_EQ(steps.counts.destroyed, 2);  // the context took its services along

    // The default services leave nothing behind either.
    SteamBridgeSlot empty;
    test::CountingAllocator counting;
    {
        // Declared before the context and so destroyed after it: what the context frees at its end
        // is still freed inside this scope.
        ScopedAllocator scope(counting);
        AppContext context(empty);
        for (const char* first : {"first", "second", "third"}) {
            context.createPlatformServices(first, "b", "c", "d");
        }
        EXPECT_EQ(context.getPlatformServices()->signInServiceAddress(), "third");
    }
    // Without this, the comparison below would also pass at 0 and 0, with the allocator never
    // used.
    EXPECT_GT(counting.Allocations(), 0u);
    EXPECT_EQ(counting.Allocations(), counting.Frees());
}

TEST(AppContext, OpenUrlUsesTheOverlayOnlyInModeZeroWithAStartedBridge) {
    struct Case {
        const char* name;
        bool bridge;
        bool overlay;
        std::uint8_t mode;
        const char* url;
        // The expected outcome. An accepted address goes to exactly one of overlay and browser; a
        // rejected one has false in all three fields.
        bool result;
        bool inOverlay;
        bool inBrowser;
    };
    const Case cases[] = {
        {"overlay", true, true, 0, "https://example.test/a", true, true, false},
        {"overlay off falls back to the browser", true, false, 0, "https://example.test/a", true,
         false, true},
        {"mode 1 never uses the overlay", true, true, 1, "http://example.test/a", true, false,
         true},
        {"no bridge", false, true, 0, "https://example.test/a", true, false, true},
        {"not a web address", true, true, 0, "file:///etc/passwd", false, false, false},
        {"not a web address, browser", false, false, 1, "mailto:a@example.test", false, false,
         false},
        {"scheme must be lower case", false, false, 1, "HTTPS://example.test/", false, false,
         false},
    };
    // Each case builds its own fakes, so the records start empty and no case sees another's
    // launches.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSteam steam(PresentSteamSettings());
        steam.overlayEnabled = c.overlay;
        RecordingLauncher launcher;
        SteamBridgeSlot slot;
        if (c.bridge) {
            // The bridge and the context share one launcher, so a launch by either lands in the
            // same list.
            slot = std::make_unique<SteamBridge>(steam, 4711, launcher);
            ASSERT_TRUE(slot->startSteam());
        }
        AppContext context(slot, {}, launcher);
        EXPECT_EQ(context.openUrl(c.url, c.mode), c.result);
        EXPECT_EQ(steam.overlayPages.size(), c.inOverlay ? 1u : 0u);
        // An ASSERT, because launches[0] is read next and must exist. Its failure ends the whole
        // test, later cases included.
        ASSERT_EQ(launcher.launches.size(), c.inBrowser ? 1u : 0u);
        if (c.inBrowser) {
            // The address is an argument of its own, not part of a shell command line.
            EXPECT_EQ(launcher.launches[0], (std::vector<std::string>{"xdg-open", c.url}));
        }
        if (c.bridge) {
            EXPECT_EQ(slot->overlayListener()->pageRequested(), c.inOverlay);
        }
    }
}

TEST(AppContext, BrowserFailureIsAFalseAnswer) {
    SteamBridgeSlot slot;
    RecordingLauncher launcher;
    // The launcher still takes the call but reports failure. The address itself is valid, so the
    // false answer can only come from there.
    launcher.answer = false;
    AppContext context(slot, {}, launcher);
    EXPECT_FALSE(context.openUrl("https://example.test/", 1));
}

TEST(AppContext, KeepsTheFirstCopyOfTheCacheFolder) {
    FolderFixture folders;
    folders.PointAt("cache-one", "user-one");
    SteamBridgeSlot slot;
    AppContext context(slot, folders.Source());

    // This first call fixes the cache folder for the life of the context.
    const std::string first = context.getCacheFolder();
    EXPECT_EQ(first, folders.Temp() / "cache-one");
    EXPECT_EQ(context.getMachineIdFilePath().View(), folders.Temp() / "cache-one/random.dat");

    // Both folders move, but only the user folder may follow: the cache folder and the machine id
    // path built on it stay at cache-one.
    folders.PointAt("cache-two", "user-two");
    EXPECT_EQ(context.getCacheFolder(), first);
    EXPECT_EQ(context.getCacheFolderPath().View(), first);
    EXPECT_EQ(context.getMachineIdFilePath().View(), folders.Temp() / "cache-one/random.dat");
    // The user folder is read each time.
    EXPECT_EQ(context.getUserFolderPath().View(), folders.Temp() / "user-two");
    EXPECT_EQ(context.getUserFilesFolderPath().View(), folders.Temp() / "user-two");
}

TEST(AppContext, WriteUserFileCreatesMissingFolders) {
    FolderFixture folders;
    folders.PointAt("cache", "user");
    SteamBridgeSlot slot;
    AppContext context(slot, folders.Source());

    FilePath fullPath;
    FileError error;
    // Neither of the two folders in this relative path exists yet, and one has a space in its
    // name.
    ASSERT_TRUE(context.writeUserFile(FilePath("Vethra Valdrenn/exports/build.txt"), fullPath,
                                      "a\nb", error));
    EXPECT_EQ(fullPath.View(), folders.Temp() / "user/Vethra Valdrenn/exports/build.txt");
    // The line feed is written as carriage return and line feed, so the 3 bytes passed in become 4
    // in the file.
    EXPECT_EQ(ReadFileText(std::string(fullPath.View())), "a\r\nb");

    // A file where a folder must go: the folders cannot be made.
    std::ofstream(folders.Temp() / "user/blocked", std::ios::binary) << "x";
    EXPECT_FALSE(context.writeUserFile(FilePath("blocked/inner.txt"), fullPath, "x", error));
    // Either code will do: the test asks only that the failure leaves a reason behind.
    EXPECT_TRUE(error.systemCode != 0 || error.crtError != 0);
}

TEST(AppContext, ConstantSlotsAndTheMuteFlag) {
    SteamBridgeSlot slot;
    AppContext context(slot);
    EXPECT_EQ(context.reserved09(), -1);
    EXPECT_EQ(context.reserved10(), (std::array<std::uint8_t, 16>{}));
    // The second argument comes back unchanged, whatever the name.
    EXPECT_EQ(context.reserved17("wgahnagl", 1234), 1234);
    EXPECT_EQ(context.reserved18("name", "text"), "text");
    // 0x1FF is 511, more than a byte holds; 0xFF, 255, comes back.
    EXPECT_EQ(context.reserved19("key", 0x1FF), 0xFF);
    EXPECT_FALSE(context.hasStoredItem("key"));
    context.forgetStoredItem("key");  // no services: nothing

    EXPECT_FALSE(context.isAudioMuted());
    context.muteAudio();
    EXPECT_TRUE(context.isAudioMuted());
    context.clearAudioMute();
    EXPECT_FALSE(context.isAudioMuted());
}

TEST(AppContext, CreateListenerRecordReplacesTheHeldOne) {
    SteamBridgeSlot slot;
    AppContext context(slot);
    // Kept as a weak handle: the returned shared one dies at the end of this statement, so the
    // context alone keeps the record alive.
    std::weak_ptr<ListenerRecord> first = context.createListenerRecord(1);
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(first.lock()->value, 1);
    EXPECT_EQ(first.lock()->target, nullptr);

    // Record 2 has two owners, the context and kept. Replacing it below drops the first, and
    // kept.reset() the second, after which it expires.
    std::shared_ptr<ListenerRecord> kept = context.createListenerRecord(2);
    EXPECT_TRUE(first.expired());  // the context held the only handle
    EXPECT_EQ(kept->value, 2);

    // A record still held elsewhere outlives its replacement in the context.
    std::weak_ptr<ListenerRecord> second = kept;
    static_cast<void>(context.createListenerRecord(3));
    EXPECT_FALSE(second.expired());
    kept.reset();
    EXPECT_TRUE(second.expired());
}

class CountingHook final : public TextInputHook {
public:
    // Notes each text in order, so a test can check both how often Show was called and with what.
    void Show(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class TextInputApplication final : public Application {
public:
    void OnFrame() override {}
    TextInputHook* GetTextInputHook() override {
        // Counts how often the hook is asked for, which shows whether queued work has run, even
        // work that shows no text.
        ++hookRequests;
        return &hook;
    }
    CountingHook hook;
    int hookRequests = 0;
};

// The application is current for the test's length.
class CurrentApplication {
public:
    // The current application is shared by all code in the process. The destructor clears it even
    // when an ASSERT leaves the test early, and before the application declared ahead of it is
    // destroyed.
    explicit CurrentApplication(Application& application) { Application::SetCurrent(&application); }
    ~CurrentApplication() { Application::SetCurrent(nullptr); }
};

TEST(TextInputRequest, PostsItsWorkToTheMainThread) {
    TextInputApplication application;
    CurrentApplication current(application);
    TextInputRequest request(3);
    EXPECT_EQ(request.kind(), 3);

    // From the logic thread the work waits for the main thread's drain.
    std::thread logic([&request] {
        request.showTextInput(5);
        request.setTextInputText("secret");
    });
    // Joined first, so both calls are complete and the checks below do not race with them.
    logic.join();
    // The state changes at once on the calling thread; only the work on the hook waits in the
    // queue.
    EXPECT_EQ(request.state(), 5);
    EXPECT_EQ(application.hookRequests, 0);

    application.DrainMainThreadQueue();
    // One request for each of the two queued calls, but a single Show with an empty text: "secret"
    // does not reach the hook.
    EXPECT_EQ(application.hookRequests, 2);
    EXPECT_EQ(application.hook.texts, std::vector<std::string>{""});
    // Queued work runs once, so a second drain leaves the count at 2.
    application.DrainMainThreadQueue();
    EXPECT_EQ(application.hookRequests, 2);

}

TEST(TextInputRequest, DoesNothingWithoutAnApplication) {
    TextInputRequest request;
    request.showTextInput(5);
    request.setTextInputText("x");
    // With no current application the state stays 0, not 5: showTextInput does not even record its
    // argument.
    EXPECT_EQ(request.state(), 0);
}

}  // namespace
}  // namespace mrth

namespace mrth {
namespace {

TEST(AppContext, HoldsOneTextInputAtATime) {
    SteamBridgeSlot slot;
    AppContext context(slot);
    EXPECT_EQ(context.textInput(), nullptr);
    TextInputRequest& numeric = context.openTextInput(1);
    EXPECT_EQ(numeric.kind(), 1);
    EXPECT_EQ(context.textInput(), &numeric);
    // A handle of the test's own keeps the first request readable after the context lets go of it;
    // the reference numeric must not be used from then on.
    const std::shared_ptr<TextInputRequest> first = context.pendingTextInput().shared();
    // A new input replaces the open one, which is given up.
    TextInputRequest& text = context.openTextInput(2);
    ASSERT_NE(context.textInput(), nullptr);
    EXPECT_EQ(context.textInput()->kind(), 2);
    EXPECT_EQ(&text, context.textInput());
    EXPECT_EQ(first->state(), TextInputRequest::Closed);
    // The test's handle is the last one, so the context kept none to the request it replaced.
    EXPECT_EQ(first.use_count(), 1);
    const std::shared_ptr<TextInputRequest> second = context.pendingTextInput().shared();
    // Cancelling ends the input just as replacing does: the request is closed and the context
    // holds none.
    context.pendingTextInput().cancel();
    EXPECT_EQ(context.textInput(), nullptr);
    EXPECT_EQ(second->state(), TextInputRequest::Closed);
    context.pendingTextInput().cancel();  // nothing open: nothing happens
    EXPECT_EQ(context.textInput(), nullptr);
}

}  // namespace
}  // namespace mrth
