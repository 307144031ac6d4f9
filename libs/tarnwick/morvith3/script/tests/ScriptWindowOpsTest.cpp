// Ops 5100-6299 through assembled scripts: window preferences, the
// screenshot rule and its timers, the camera, account links and the view.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ScriptGameOpsTestSupport.h"
#include "platform/PlatformServices.h"
#include "tarnwick/morvith3/script/ScriptOps5100.h"
#include "tarnwick/morvith3/script/ScriptOps5600.h"
#include "tarnwick/morvith3/script/ScriptOps5700.h"
#include "testsupport/FakeClock.h"

namespace mrth::test {
namespace {

namespace fs = std::filesystem;
using tarnwick::ScriptOps5100;
using tarnwick::ScriptOps5600;

// Sign-in and membership calls recorded; the state is set by the test.
class WindowOpsPlatform final : public PlatformServices {
public:
    // Sign-in never leaves the test: each call becomes a line of text, and getSignInState answers
    // whatever the test last put in state.
    explicit WindowOpsPlatform(AppContext& owner) : PlatformServices(owner, "", "", "", "") {}
    bool isPlatformSignIn() const override { return false; }
    void beginSignIn(std::int32_t kind, std::int32_t value) override {
        calls.push_back("begin " + std::to_string(kind) + " " + std::to_string(value));
    }
    bool openMembershipPage(std::int32_t provider, const std::string& path) override {
        calls.push_back("page " + std::to_string(provider) + " '" + path + "'");
        return true;
    }
    void updateSignIn() override { ++polls; }
    std::int32_t getSignInState() const override { return state; }
    std::vector<std::string> calls;
    std::int32_t polls = 0;
    std::int32_t state = 0;
};

// Owns the recording platform and is also the owner the platform is given. The platform is a
// member, so the AppContext base is complete by the time *this is handed over.
class WindowOpsAppContext final : public AppContext {
public:
    explicit WindowOpsAppContext(SteamBridgeSlot& slot) : AppContext(slot), platform(*this) {}
    PlatformServices* getPlatformServices() const override {
        // The inherited signature is const but returns a pointer that can change the platform,
        // hence the cast. The context held by WindowAccountTest is not const itself.
        return const_cast<WindowOpsPlatform*>(&platform);
    }
    WindowOpsPlatform platform;
};

// The client's window side as fields; calls that act are recorded.
class FakeWindowServices final : public tarnwick::ScriptWindowServices {
public:
    float aspectRatioLimit() const override { return aspect; }
    void setAspectRatioLimit(float limit) override { aspect = limit; }
    void updateWindowMode() override { calls.push_back("window mode"); }
    bool cameraLocked() const override { return locked; }
    void setCameraAngles(std::int32_t p, std::int32_t y) override {
        pitch = p;
        yaw = y;
    }
    std::int32_t cameraPitch() const override { return pitch; }
    std::int32_t cameraYaw() const override { return yaw; }
    std::int32_t cameraFocusHeight() const override { return focus; }
    void setCameraFocusHeight(std::int32_t height) override { focus = height; }
    void setConnectionCheckCountdown(std::int32_t cycles) override { countdown = cycles; }
    tarnwick::ScriptViewFields viewFields() const override { return view; }
    void setViewFields(const tarnwick::ScriptViewFields& fields) override { view = fields; }
    // The sizes are written even when the answer is false, so a caller that skipped the answer
    // would see 765 and 503 where the test expects -1.
    bool measureGameView(std::int32_t& width, std::int32_t& height) override {
        width = 765;
        height = 503;
        return hasGameView;
    }
    tarnwick::ScriptRect gameViewRect() const override { return rect; }
    float uiZoom() const override { return zoom; }
    // Keeps the zoom within 1 to 5.
    void setUiZoom(float value) override { zoom = std::clamp(value, 1.0f, 5.0f); }
    float defaultUiZoom() const override { return 1.0f; }
    void resizeRootInterface() override { calls.push_back("resize root"); }
    bool uiShown() const override { return shown; }
    void setUiShown(bool value) override { shown = value; }
    void queueSidePanelOpen(std::uint64_t value) override {
        calls.push_back("open " + std::to_string(value));
    }
    void queueSidePanelClose(std::int32_t panel) override {
        calls.push_back("close " + std::to_string(panel));
    }
    void queueScreenshot(const std::string& path) override { screenshots.push_back(path); }
    TimerScheduler& timers() override { return scheduler; }
    std::string userPicturesFolder() override { return userFolder; }
    // A fixed text, so the tests can spell out the whole name of a screenshot file.
    std::string timestampText() override { return "_2026-12-17_10-00-00"; }
    void startFolderPicker() override { calls.push_back("picker"); }
    PlatformServices* platformServices() override {
        // Null until a fixture sets context, as WindowAccountTest does.
        return context ? context->getPlatformServices() : nullptr;
    }

    float aspect = DefaultAspectRatioLimit;
    bool locked = false;
    std::int32_t pitch = 128;
    std::int32_t yaw = 0;
    std::int32_t focus = 50;
    std::int32_t countdown = 0;
    tarnwick::ScriptViewFields view;
    bool hasGameView = true;
    tarnwick::ScriptRect rect;
    float zoom = 1.0f;
    bool shown = true;
    std::vector<std::string> calls;
    std::vector<std::string> screenshots;
    // Timers run when a test calls RunDue on this, after moving its fake clock.
    TimerScheduler scheduler;
    std::string userFolder;
    AppContext* context = nullptr;
};

// Adds the game and window services to the recording host, since the ops tested here work through
// those two.
class WindowOpsHost final : public RecordingScriptHost {
public:
    tarnwick::ScriptGameServices& gameServices() override { return game; }
    tarnwick::ScriptWindowServices& windowServices() override { return window; }
    FakeScriptGameServices game;
    FakeWindowServices window;
};

class WindowOpsTest : public ::testing::Test {
protected:
    // The groups are installed once for each test, and the later run() calls share the same VM and
    // host.
    WindowOpsTest() : vm(loader, host) { ScriptOps5100::installWindowAndViewGroups(vm); }

    void run(const std::string& text) {
        // Clearing both stacks makes ints() show the latest run alone. The window, the preferences
        // and the recorded calls are kept from run to run, and several tests build on that.
        vm.intStackSize = 0;
        vm.stringStackSize = 0;
        RunAssembledScript(loader, vm, text);
    }
    std::vector<std::int32_t> ints() const {
        return {vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize};
    }
    tarnwick::ClientPreferences& preferences() { return host.game.client; }
    FakeWindowServices& window() { return host.window; }

    // The VM is constructed from the loader and the host, so both stand before it.
    WindowOpsHost host;
    tarnwick::ScriptLoader loader;
    tarnwick::ScriptVM vm;
};

TEST_F(WindowOpsTest, ZoomValuesSaturateAndReadBackInLogForm) {
    // A script gives the zoom as a logarithm: v stands for 2^(7 + v / 256). So 0 is stored as 128
    // and 256 as 256, and 6205 turns them back into 0 and 256.
    run(IntsThenOp({0, 256}, 6200) + "\n" + "op 6205 0");
    EXPECT_EQ(window().view.zoomSmall, 128);
    EXPECT_EQ(window().view.zoomLarge, 256);
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{0, 256}));
    // No int holds 2^3913: saturated, cut to 16 bits (-1), so the fallback.
    run(IntsThenOp({1000000, -1000000}, 6200));
    // The other value, -1000000, ends at the fallback of 256 too: its power is so small that it
    // becomes 0, which is no usable zoom.
    EXPECT_EQ(window().view.zoomSmall, 256);
    EXPECT_EQ(window().view.zoomLarge, 256);
    EXPECT_EQ(tarnwick::ScriptOps5700::zoomFromScript(2147483647), 256);
    // 7 + 512 / 256 is 9, and 2^9 is 512, so this one is a plain result and not the fallback.
    EXPECT_EQ(tarnwick::ScriptOps5700::zoomFromScript(512), 512);
}

TEST_F(WindowOpsTest, ScalesAndLimitsTakeTheirDefaults) {
    // Neither 0 nor -5 is a usable scale, so the defaults 256 and 320 take their places.
    run(IntsThenOp({0, -5}, 6201) + "\nop 6204 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{256, 320}));
    struct Case {
        std::vector<std::int64_t> values;
        std::int16_t zoomMin, zoomMax, aspectMin, aspectMax;
    };
    // A minimum that is not positive becomes 1 and such a maximum becomes 32767; a maximum below
    // its minimum is raised to it, as 3 is to 5. Values are cut to 16 bits before these checks:
    // 65536 + 7 turns into 7, and 65535 turns into -1 and so into 32767.
    const std::vector<Case> cases = {
        {{5, 3, 0, 0}, 5, 5, 1, 32767},
        {{0, 0, 10, 4}, 1, 32767, 10, 10},
        {{-1, 700, 2, 9}, 1, 700, 2, 9},
        {{65536 + 7, 65536 + 8, 1, 65535}, 7, 8, 1, 32767},
    };
    for (const Case& c : cases) {
        run(IntsThenOp({c.values[0], c.values[1], c.values[2], c.values[3]}, 6202));
        const tarnwick::ScriptViewFields& view = window().view;
        EXPECT_EQ(view.zoomMin, c.zoomMin) << c.values[0];
        EXPECT_EQ(view.zoomMax, c.zoomMax) << c.values[1];
        EXPECT_EQ(view.aspectMin, c.aspectMin) << c.values[2];
        EXPECT_EQ(view.aspectMax, c.aspectMax) << c.values[3];
    }
}

TEST_F(WindowOpsTest, GameViewMeasureAndEdgesInUiUnits) {
    run("op 6203 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{765, 503}));
    window().hasGameView = false;
    run("op 6203 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{-1, -1}));

    // The rectangle is left, top, width and height in pixels, and the ops answer edges divided by
    // the zoom of 1.5. Left is 15 / 1.5 = 10 and top 30 / 1.5 = 20; right is (15 + 765) / 1.5 =
    // 520 and bottom (30 + 503) / 1.5 = 355.3, cut to 355.
    window().rect = {15, 30, 765, 503};
    run(IntsThenOp({150}, 6210) + "\nop 6211 0\nop 6220 0\nop 6221 0\nop 6222 0\nop 6223 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{150, 10, 20, 520, 355}));
    EXPECT_EQ(window().calls, (std::vector<std::string>{"resize root", "window mode"}));
    // 6212 goes back to the default zoom of 1.0, which 6211 reports as 100 percent.
    run("op 6212 0\nop 6211 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{100}));
}

TEST_F(WindowOpsTest, WindowPreferencesIgnoreValuesOutOfRange) {
    run(IntsThenOp({1000}, 5310));
    EXPECT_FLOAT_EQ(window().aspect, 1.77778f);
    // The limit is given in thousandths, so 2333 becomes 2.333. The 1000 above left the limit at
    // its default.
    run(IntsThenOp({2333}, 5310));
    EXPECT_FLOAT_EQ(window().aspect, 2.333f);

    // The starting size is read from the preferences, so this test does not depend on what the
    // defaults are.
    const std::int32_t width = preferences().windowWidth().value();
    const std::int32_t height = preferences().windowHeight().value();
    // A width of 0 refuses the pair as a whole, and the good height of 900 is not stored either.
    // The mode 3 sent to 5307 has no effect, and 5306 still answers 2.
    run(IntsThenOp({0, 900}, 5311) + "\n" + IntsThenOp({3}, 5307) + "\nop 5306 0");
    EXPECT_EQ(preferences().windowWidth().value(), width);
    EXPECT_EQ(preferences().windowHeight().value(), height);
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{2}));
    run(IntsThenOp({1000, 700}, 5311) + "\n" + IntsThenOp({1}, 5309) + "\n" +
        IntsThenOp({5}, 5312) + "\n" + IntsThenOp({1}, 6213) + "\n" + IntsThenOp({3}, 6213) +
        "\nop 5308 0");
    EXPECT_EQ(preferences().windowWidth().value(), 1000);
    EXPECT_EQ(preferences().windowHeight().value(), 700);
    EXPECT_TRUE(preferences().windowTopmost().value());
    // 6213 was sent 1 and then 3; the 3 is out of range and leaves the 1 in place.
    EXPECT_EQ(preferences().uiQuality().value(), 1);
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{1}));
}

TEST_F(WindowOpsTest, CameraSidePanelsPickerAndConnectionWait) {
    run(IntsThenOp({300, 1024}, 5504) + "\nop 5505 0\nop 5506 0\n" + IntsThenOp({-9}, 5530) +
        "\nop 5531 0\nop 5630 0\nop 5351 0\n" + IntsThenOp({7, 200}, 6231) + "\n" +
        IntsThenOp({7}, 6232) + "\n" + IntsThenOp({1}, 6230));
    // The focus height of -9 is raised to 0, the third value here.
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{300, 1024, 0}));
    EXPECT_EQ(window().countdown, 250);
    // The two numbers for 6231 travel as one 64-bit value, 200 in the upper half and 7 in the
    // lower, which makes 858993459207. The ull suffix is needed because a 32-bit int cannot be
    // shifted by 32.
    EXPECT_EQ(window().calls,
              (std::vector<std::string>{"picker", "open " + std::to_string((200ull << 32) | 7),
                                        "close 7"}));
    // With the camera locked, 5504 still pops its two arguments but the old pitch of 300 stays.
    window().locked = true;
    run(IntsThenOp({200, 5}, 5504) + "\nop 5505 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{300}));
}

// The screenshot folder and a clock the timers run on.
class WindowScreenshotTest : public WindowOpsTest {
protected:
    // The process id in the folder name keeps test processes that run at the same time apart. The
    // folders are really created because a missing screenshot folder is refused.
    WindowScreenshotTest()
        : root(fs::temp_directory_path() / ("window_ops_" + std::to_string(::getpid()))),
          clock_(clock) {
        fs::create_directories(root / "shots");
        fs::create_directories(root / "other");
        fs::create_directories(root / "user");
        preferences().setScreenshotPath((root / "shots").string());
        window().userFolder = (root / "user").string();
    }
    // Works on a folder that has lost parts as well, which matters because one test removes the
    // shots folder itself.
    ~WindowScreenshotTest() override { fs::remove_all(root); }

    void shoot(const std::string& folder, const std::string& name, std::int32_t mode) {
        // Folder and name go on the string stack in that order, and the mode goes on the int
        // stack.
        run(PushText(folder) + PushText(name) + IntsThenOp({mode}, 5350));
    }

    fs::path root;
    FakeClock clock;
    // Declared after clock, so the scoped clock ends before the FakeClock it was given is
    // destroyed.
    ScopedProcessClock clock_;
};

TEST_F(WindowScreenshotTest, ModeOneQueuesAtOnceOtherModesHideTheInterfaceFirst) {
    const std::string shots = (root / "shots").string();
    shoot(shots, "a", 1);
    EXPECT_EQ(window().screenshots,
              (std::vector<std::string>{(root / "shots" / "a_2026-12-17_10-00-00.png").string()}));
    EXPECT_EQ(window().scheduler.Count(), 0u);

    window().screenshots.clear();
    // A trailing slash still names the screenshot folder.
    shoot(shots + "/", "b", 0);
    EXPECT_FALSE(window().shown);
    EXPECT_TRUE(window().screenshots.empty());
    // Hiding takes effect at once and the picture follows 150 ms later: nothing may be queued at
    // 149 ms, and one more millisecond brings it.
    clock.AdvanceMilliseconds(149);
    window().scheduler.RunDue();
    EXPECT_TRUE(window().screenshots.empty());
    clock.AdvanceMilliseconds(1);
    window().scheduler.RunDue();
    EXPECT_EQ(window().screenshots.size(), 1u);
    // The interface stays hidden for a further 150 ms after the picture is queued, and is shown
    // again at 300 ms in total.
    EXPECT_FALSE(window().shown);
    clock.AdvanceMilliseconds(150);
    window().scheduler.RunDue();
    EXPECT_TRUE(window().shown);
    EXPECT_EQ(window().scheduler.Count(), 0u);
    EXPECT_EQ(window().screenshots.size(), 1u);
}

TEST_F(WindowScreenshotTest, OnlyThePlainNameInTheScreenshotFolderIsWritten) {
    const std::string shots = (root / "shots").string();
    struct Case {
        std::string folder;
        std::string name;
    };
    // The first and last rows lead to an existing folder that is not the one in the preferences.
    // The others use the right folder with a name that holds a separator, is "..", or starts with
    // a dot.
    const std::vector<Case> refused = {
        {(root / "other").string(), "a"},
        {shots, "x/y"},
        {shots, ".."},
        {shots, ".hidden"},
        {shots, "a\\b"},
        {shots + "/../other", "a"},
    };
    for (const Case& c : refused) {
        // Mode 0 would hide the interface and start a timer, so refusal has to come before both;
        // otherwise the interface would vanish for a picture that is never taken.
        for (const std::int32_t mode : {0, 1}) {
            shoot(c.folder, c.name, mode);
            EXPECT_TRUE(window().screenshots.empty()) << c.folder << " " << c.name;
            EXPECT_EQ(window().scheduler.Count(), 0u);
            EXPECT_TRUE(window().shown);
        }
    }
    // The screenshot folder gone: nothing either.
    fs::remove_all(root / "shots");
    shoot(shots, "a", 1);
    EXPECT_TRUE(window().screenshots.empty());
    // The preference still names the missing folder; it is not reset the way an empty folder
    // argument resets it.
    EXPECT_EQ(preferences().screenshotPath().value(), shots);
}

TEST_F(WindowScreenshotTest, AnEmptyFolderResetsToTheUserFolder) {
    // The fixture had set the preference to the shots folder, so finding the user folder there
    // shows that the op replaced it. The name also shows that dots inside it, spaces and dashes
    // are accepted.
    shoot("", "v1.2 shot-x", 1);
    EXPECT_EQ(preferences().screenshotPath().value(), (root / "user").string());
    EXPECT_EQ(window().screenshots,
              (std::vector<std::string>{
                  (root / "user" / "v1.2 shot-x_2026-12-17_10-00-00.png").string()}));
}

class WindowAccountTest : public WindowOpsTest {
protected:
    // The window hands out the platform through this pointer, and without it the sign-in ops would
    // find none.
    WindowAccountTest() : context(noSteam), clock_(clock) { window().context = &context; }
    WindowOpsPlatform& platform() { return context.platform; }

    // The context is constructed from this slot, so the slot is declared first.
    SteamBridgeSlot noSteam;
    WindowOpsAppContext context;
    FakeClock clock;
    ScopedProcessClock clock_;
};

TEST_F(WindowAccountTest, ProviderAndActionTable) {
    struct Case {
        std::string provider;
        std::string action;
        std::string call;
    };
    // Each call is recorded as the action's number and then the provider's: link is 2, create is
    // 1, and steam is 10. Names are matched with their case, so "Steam" with "LINK" is unknown in
    // both parts and gives 0 and -1. An unknown action thus shares its 0 with "check".
    const std::vector<Case> cases = {
        {"steam", "link", "begin 2 10"},  {"morvith", "create", "begin 1 9"},
        {"google", "check", "begin 0 4"}, {"apple", "link", "begin 2 8"},
        {"Steam", "LINK", "begin 0 -1"},  {"", "", "begin 0 -1"},
    };
    for (const Case& c : cases) {
        // One platform serves the whole loop, so the calls of the previous row are dropped first.
        platform().calls.clear();
        run(PushText(c.provider) + PushText(c.action) + "op 5631 0");
        EXPECT_EQ(platform().calls, (std::vector<std::string>{c.call})) << c.provider;
    }
    platform().calls.clear();
    // 5633 uses the same provider numbers, with -1 for an unknown name, and still opens the page.
    // The path is passed on unchanged, even when empty.
    run(PushText("steam") + PushText("") + "op 5633 0\n" + PushText("x") + PushText("p/q") +
        "op 5633 0");
    EXPECT_EQ(platform().calls, (std::vector<std::string>{"page 10 ''", "page -1 'p/q'"}));
}

TEST_F(WindowAccountTest, OnePollRunsUntilTheSignInFinishes) {
    run(PushText("steam") + PushText("link") + "op 5631 0");
    run(PushText("google") + PushText("create") + "op 5631 0");
    // The second sign-in starts while the first poll is still waiting, and there is still a single
    // timer.
    EXPECT_EQ(window().scheduler.Count(), 1u);
    // States 5 and 19 keep the timer alive for another round, and 20 ends it. The platform is
    // polled on that last round too, hence three polls.
    for (const std::int32_t state : {5, 19, 20}) {
        platform().state = state;
        clock.AdvanceMilliseconds(ScriptOps5600::SignInPollMs);
        window().scheduler.RunDue();
    }
    EXPECT_EQ(platform().polls, 3);
    EXPECT_EQ(window().scheduler.Count(), 0u);
    // Removing the timer by its id must fail, because the finished poll has already taken itself
    // off the scheduler.
    EXPECT_FALSE(window().scheduler.Remove(ScriptOps5600::SignInPollTimerId));
    run("op 5632 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{20}));
}

TEST_F(WindowOpsTest, UnlistedOpsAreUnknown) {
    // Many of these sit right next to an op used above, such as 5507 after 5506, 5629 before 5630
    // and 6233 after 6232. A new op that takes one of these numbers has to be removed from this
    // list.
    for (const int op : {5100, 5305, 5313, 5353, 5400, 5503, 5507, 5629, 5634, 5700, 6199, 6206,
                         6214, 6224, 6233, 6299}) {
        run("op " + std::to_string(op) + " 0");
        EXPECT_EQ(vm.status.Code(), 2) << op;
    }
}

}  // namespace
}  // namespace mrth::test
