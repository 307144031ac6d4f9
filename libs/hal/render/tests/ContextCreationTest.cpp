// Context creation over a pretend driver: the version loop and the fatal
// reports of creation and locking.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "hal/render/GlDispatch.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/RenderDevice.h"
#include "rendertest/FakeGlContextLayer.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

// Runs context creation, swap intervals and locking against a fake driver whose answers each test
// sets through FakeDriver. The fixture makes the render device for each test; a test then hands
// the device the fake platform and its entry point loader, builds a GlStateCache and asks it for a
// context. The fake records the requests, the live contexts and the swap intervals, and the tests
// compare those records with what the cache reports. Failures that end the program run as death
// tests, matched by signal and by the text they print.
class ContextCreation : public testing::Test {
protected:
    void SetUp() override { RenderDevice::Create(); }
    void TearDown() override { RenderDevice::Destroy(); }

    // Creates a context over a fake driver; the fake outlives the cache.
    void Create(test::FakeGlContextLayer& fake, GlStateCache& cache, ContextParams params = {}) {
        // The device must hold the fake platform before CreateContext runs, because the cache is
        // given only params and has no other way here to reach the fake.
        GetRenderDevice()->SetGlPlatform(fake, &test::FakeGlContextLayer::LoadEntryPoints);
        params.window = test::FakeGlContextLayer::Window();
        // A failed ASSERT returns from this helper only, so the calling test still runs on to its
        // own checks.
        ASSERT_TRUE(cache.CreateContext(params));
    }

    // As a fixture member this is constructed before SetUp and destroyed after TearDown, so its
    // lifetime encloses that of the device.
    test::ScopedGlDispatch m_restoreGl;
};

// The legacy context's request shows up as 0.0, so a default driver's list reads 0.0, 4.6, 4.5.
std::vector<std::string> Attempts(const test::FakeGlContextLayer& fake) {
    std::vector<std::string> attempts;
    for (const test::FakeContextRequest& request : fake.Requests()) {
        attempts.push_back(std::to_string(request.major) + "." + std::to_string(request.minor));
    }
    return attempts;
}

TEST_F(ContextCreation, VersionLoopSettlesOnTheFirstHonouredVersion) {
    struct Case {
        const char* name;
        test::FakeDriver driver;
        bool legacyOnly;
        int major;
        int minor;
        std::size_t attempts;  // legacy context included
    };
    test::FakeDriver upTo33;
    upTo33.maxMajor = 3;
    upTo33.maxMinor = 3;
    test::FakeDriver reports41 = upTo33;  // honours 3.3 with a 4.1 context
    reports41.reportMajor = 4;
    reports41.reportMinor = 1;
    test::FakeDriver reportsLower;  // gives 4.5 contexts that say 4.2
    reportsLower.reportMajor = 4;
    reportsLower.reportMinor = 2;
    test::FakeDriver noExtension;
    noExtension.createContextExtension = false;
    const Case cases[] = {
        {"a 3.3 driver refuses seven requests, then takes 3.3", upTo33, false, 3, 3, 9},
        {"4.1 satisfies a 3.3 request", reports41, false, 3, 3, 9},
        {"a context reporting less is refused and the loop goes on", reportsLower, false, 4, 2, 6},
        {"4.5 at once", test::FakeDriver{}, false, 4, 5, 3},
        {"no create-context extension keeps the legacy context", noExtension, false, 0, 0, 1},
        {"legacy only keeps the legacy context", test::FakeDriver{}, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeGlContextLayer fake(c.driver);
        GlStateCache cache;
        ContextParams params;
        params.legacyOnly = c.legacyOnly;
        Create(fake, cache, params);
        EXPECT_EQ(cache.Major(), c.major);
        EXPECT_EQ(cache.Minor(), c.minor);
        EXPECT_EQ(fake.Requests().size(), c.attempts) << testing::PrintToString(Attempts(fake));
        // Refused contexts were deleted as the loop went on.
        EXPECT_EQ(fake.LiveContexts(), 1);
        EXPECT_EQ(fake.CurrentContext(), cache.PlatformContext());
        cache.DestroyContext();
        EXPECT_EQ(fake.LiveContexts(), 0);
    }
}

TEST_F(ContextCreation, AttemptsAskForDebugContextsWhenTold) {
    test::FakeGlContextLayer fake;
    GlStateCache cache;
    ContextParams params;
    params.debug = true;
    Create(fake, cache, params);
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(fake.Requests().size(), 3u);
    EXPECT_FALSE(fake.Requests()[0].debug);  // the legacy context
    EXPECT_TRUE(fake.Requests()[1].debug);
    EXPECT_EQ(Attempts(fake), (std::vector<std::string>{"0.0", "4.6", "4.5"}));
    cache.DestroyContext();
}

TEST_F(ContextCreation, SwapIntervalModes) {
    test::FakeGlContextLayer fake;
    GetRenderDevice()->SetGlPlatform(fake, &test::FakeGlContextLayer::LoadEntryPoints);
    GlStateCache cache;
    cache.SetSwapInterval(1);
    EXPECT_TRUE(fake.SwapIntervals().empty());  // no swap control

    GetRenderDevice()->MutableCaps().swapControl = true;
    // Modes 1 and 2 pass through, 3 becomes an interval of 4, and 0 and the unknown 7 both give 0.
    // Without adaptive control -1 falls back to 1, although SwapMode still returns the -1 that was
    // asked for.
    for (const std::int32_t mode : {1, 2, 3, 0, 7, -1}) cache.SetSwapInterval(mode);
    EXPECT_EQ(fake.SwapIntervals(), (std::vector<int>{1, 2, 4, 0, 0, 1}));
    EXPECT_EQ(cache.SwapMode(), -1);
    GetRenderDevice()->MutableCaps().adaptiveSwapControl = true;
    cache.SetSwapInterval(-1);
    EXPECT_EQ(fake.SwapIntervals().back(), -1);
}

using ContextCreationDeathTest = ContextCreation;

// GoogleTest runs suites whose names end in DeathTest before the others. The first two cases
// differ in their report: when the driver refuses the requests its own error text is printed, but
// when contexts are made and all report too low a version, the general core context message
// appears.
TEST_F(ContextCreationDeathTest, FailuresStopTheProgramWithTheirReport) {
    struct Case {
        const char* name;
        test::FakeDriver driver;
        const char* report;
    };
    test::FakeDriver noCore;
    noCore.refuseCore = true;
    test::FakeDriver noneHonoured;  // every core context says 2.1 and 2.1 itself is refused
    noneHonoured.reportMajor = 2;
    noneHonoured.reportMinor = 1;
    noneHonoured.refuseBelowThree = true;
    test::FakeDriver noLegacy;
    noLegacy.refuseLegacy = true;
    test::FakeDriver glewFails;
    glewFails.glewError = 1;
    test::FakeDriver glewUnknown;
    glewUnknown.glewError = 9;
    test::FakeDriver noGlx;  // an EGL context: GLEW finds no GLX display
    noGlx.glewError = 4;
    test::FakeDriver silent;
    silent.nullEntryPoints = true;
    // The case table keeps only the c_str pointer, so this string has to live as long as the
    // table.
    const std::string unknownText = std::string("GLEW init error: ") + GlewErrorText(9);
    const Case cases[] = {
        {"every attempt refused", noCore, "after CreateContext\\(\\) - refused by the fake driver"},
        {"contexts made, none honoured", noneHonoured, "Failed to create WGL core context"},
        {"no legacy context", noLegacy, "after CreateContext\\(\\) - refused by the fake driver"},
        {"GLEW fails", glewFails, "GLEW init error: Missing GL version"},
        {"GLEW code above 4", glewUnknown, unknownText.c_str()},
        {"GLEW without a GLX display", noGlx, "GLEW init error: no GLX display"},
        {"GLEW leaves the table empty", silent,
         "GLEW init silent failure \\(GL function pointers are null\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The block runs in a child process, so the stop leaves the parent's device as it was and
        // the loop can go on. The report is a regular expression searched for in the child's
        // stderr, which is why its parentheses are escaped.
        EXPECT_EXIT(
            {
                test::FakeGlContextLayer fake(c.driver);
                GlStateCache cache;
                Create(fake, cache);
            },
            testing::KilledBySignal(SIGSEGV), c.report);
    }
}

// Calls CreateContext directly, since the fixture's Create would fill in a window.
TEST_F(ContextCreationDeathTest, AWindowlessContextCannotBeMade) {
    EXPECT_EXIT(
        {
            test::FakeGlContextLayer fake;
            GetRenderDevice()->SetGlPlatform(fake, &test::FakeGlContextLayer::LoadEntryPoints);
            GlStateCache cache;
            (void)cache.CreateContext(ContextParams{});
        },
        testing::KilledBySignal(SIGSEGV), "after SetPixelFormat\\(\\) - no window");
}

// Locking before any CreateContext ends the program with a report instead of returning false.
TEST_F(ContextCreationDeathTest, LockingAnUninitialisedContextStops) {
    EXPECT_EXIT(
        {
            GlStateCache cache;
            (void)cache.Lock();
        },
        testing::KilledBySignal(SIGSEGV), "Attempting to lock an uninitialised context");
}

}  // namespace
}  // namespace mrth::render
