// GraphicsApp over a recording device on a fake clock: pacing, the fixed-step
// scheduler, the order of Init and Shutdown, one Update, and the shell's
// options. No window here: the test application records CreateWindow.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/TPSingleton.h"
#include "hal/render/MainThreadPoster.h"
#include "platform/graphics/GraphicsApp.h"
#include "platform/graphics/tests/FakeGraphicsDevice.h"
#include "testsupport/FakeClock.h"

namespace mrth {
namespace {

using test::CallLog;
using test::FakeClock;
using test::FakeGraphicsDevice;

// Clock times are in nanoseconds, so 5 * Ms is five milliseconds.
constexpr std::uint64_t Ms = 1'000'000;
// One frame at 60 a second, 1,000,000,000 / 60 cut down to whole nanoseconds. The tests compare
// times exactly, so the pacing has to round the same way.
constexpr std::uint64_t Period60 = 16'666'666;

// Hooks whose order matters go to the log; fixed steps, few-argument calls and debugger waits go
// to fields of their own, so they never show up in an expected call list.
class TestApp final : public GraphicsApp {
public:
    // MakeDevice runs before the base class is constructed and before m_log is bound, which is why
    // it is static and takes the log as an argument.
    TestApp(CallLog& log, FakeGraphicsDevice*& device)
        : GraphicsApp(MakeDevice(log, device)), m_log(log) {}

    void CreateWindow(const AppParams&) override { m_log.emplace_back("CreateWindow"); }
    bool OnStart(const AppParams&) override {
        m_log.emplace_back("OnStart");
        return onStartResult;
    }
    void FixedStep(bool last) override { steps.push_back(last); }
    void Render(float) override {
        m_log.emplace_back("Render");
        // Calling an empty std::function throws, so a test that sets no callback needs this check;
        // adjust has the same one.
        if (onRender) onRender();
    }
    void AdjustContextParams(render::ContextParams& params) override {
        m_log.emplace_back("AdjustContextParams");
        if (adjust) adjust(params);
    }
    void OnFirstFrame() override { m_log.emplace_back("OnFirstFrame"); }
    void OnFewArguments() override { ++fewArgumentCalls; }

    bool onStartResult = true;
    std::function<void(render::ContextParams&)> adjust;
    std::function<void()> onRender;
    std::vector<bool> steps;
    int fewArgumentCalls = 0;
    int debuggerWaits = 0;

protected:
    void WaitForDebugger() override { ++debuggerWaits; }

private:
    static std::unique_ptr<GraphicsDevice> MakeDevice(CallLog& log, FakeGraphicsDevice*& device) {
        auto made = std::make_unique<FakeGraphicsDevice>(log);
        // A borrowed pointer: the application owns the device, so the test's pointer dangles once
        // the application is destroyed.
        device = made.get();
        return made;
    }

    CallLog& m_log;
};

class GraphicsAppTest : public ::testing::Test {
protected:
    // Fills device as a side effect, and leaves the constructor's CreateDeviceIfMissing in the log
    // for tests that do not clear it.
    void SetUp() override { app = std::make_unique<TestApp>(log, device); }
    void TearDown() override { app.reset(); }

    // Init, then the log starts empty.
    void Start() {
        // A failed ASSERT returns from Start only, and the test body would go on after it.
        ASSERT_TRUE(app->Init(AppParams{}));
        log.clear();
    }

    // Starts at 1,000 ms, so StartMs is 1,000 and the first frame is far behind a pacing reference
    // of 0.
    FakeClock clock{1'000 * Ms};
    // Declared after the clock and before the application, so the application is built and
    // destroyed while the fake clock is in force.
    ScopedProcessClock scopedClock{clock};
    // Must outlive the application, whose destructor can still log device calls.
    CallLog log;
    FakeGraphicsDevice* device = nullptr;
    std::unique_ptr<TestApp> app;
};

// A clock whose sleeps end late, as a busy host's do.
class LateClock final : public Clock {
public:
    LateClock(std::uint64_t now, std::uint64_t lateNs) : m_now(now), m_lateNs(lateNs) {}
    std::uint64_t NowNanoseconds() const override { return m_now; }
    void SleepUntil(std::uint64_t deadline) override {
        // Recorded even when the deadline has passed, so a needless sleep shows up in the list as
        // well.
        sleeps.push_back(deadline);
        // A deadline already reached moves nothing; otherwise the sleeper wakes lateNs after it.
        // With a deadline of 10,016 ms and 3 ms of lateness the clock then reads 10,019 ms.
        if (deadline > m_now) m_now = deadline + m_lateNs;
    }
    void Set(std::uint64_t now) { m_now = now; }
    std::vector<std::uint64_t> sleeps;

private:
    std::uint64_t m_now;
    std::uint64_t m_lateNs;
};

// The result is the planned time when there is a wait and the current time when there is none, so
// it can serve as the next reference in both cases.
TEST(WaitForNextFrame, SleepsToThePlannedTimeOrNotAtAll) {
    constexpr std::uint64_t Reference = 5'000 * Ms;
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::uint64_t now;
        std::uint64_t lateNs;
        std::uint64_t result;
        std::vector<std::uint64_t> sleeps;
        std::uint64_t clockAfter;
    };
    // With the reference at 5,000 ms, a frame that took 5 ms sleeps until 5,016.666666 ms, while
    // one that took 20 ms is past that and returns 5,020 ms. A frame of exactly one period does
    // not sleep, nor does rate 0 or a reference later than now. A wake-up 3 ms late moves the
    // clock but not the result.
    const Case cases[] = {
        {"5 ms frame at 60", 60, Reference + 5 * Ms, 0, Reference + Period60,
         {Reference + Period60}, Reference + Period60},
        {"20 ms frame at 60", 60, Reference + 20 * Ms, 0, Reference + 20 * Ms, {}, Reference + 20 * Ms},
        {"exactly one period", 60, Reference + Period60, 0, Reference + Period60, {},
         Reference + Period60},
        {"rate 0", 0, Reference + 1 * Ms, 0, Reference + 1 * Ms, {}, Reference + 1 * Ms},
        {"late wake-up keeps the plan", 60, Reference + 5 * Ms, 3 * Ms, Reference + Period60,
         {Reference + Period60}, Reference + Period60 + 3 * Ms},
        {"reference ahead of now", 60, Reference - 1 * Ms, 0, Reference - 1 * Ms, {},
         Reference - 1 * Ms},
        {"rate 1000", 1000, Reference + Ms / 2, 0, Reference + Ms, {Reference + Ms}, Reference + Ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock starts at the same now that is passed in, so clockAfter shows just what the
        // sleep added.
        LateClock late(c.now, c.lateNs);
        const ScopedProcessClock scoped(late);
        EXPECT_EQ(GraphicsApp::WaitForNextFrame(c.rate, Reference, c.now), c.result);
        EXPECT_EQ(late.sleeps, c.sleeps);
        EXPECT_EQ(late.NowNanoseconds(), c.clockAfter);
    }
}

TEST(WaitForNextFrame, LateWakeUpsAdvanceByWholePeriods) {
    // Every wake-up is 3 ms late and every frame takes 1 ms after it; the
    // planned times still advance by exactly one period each.
    LateClock late(10'000 * Ms, 3 * Ms);
    const ScopedProcessClock scoped(late);
    std::uint64_t reference = late.NowNanoseconds();
    const std::uint64_t start = reference;
    for (int frame = 1; frame <= 10; ++frame) {
        // Frame 1 starts at 10,000 ms, works until 10,001 ms and is planned for 10,016.666666 ms,
        // but wakes at 10,019.666666 ms. Frame 2 works until 10,020.666666 ms and still gets
        // 10,033.333332 ms, because the planned time is carried forward and not the wake-up.
        late.Set(late.NowNanoseconds() + 1 * Ms);
        reference = GraphicsApp::WaitForNextFrame(60, reference, late.NowNanoseconds());
        EXPECT_EQ(reference, start + static_cast<std::uint64_t>(frame) * Period60);
    }
}

TEST_F(GraphicsAppTest, ConstructorMakesTheDeviceOnce) {
    EXPECT_EQ(log, CallLog{"CreateDeviceIfMissing"});
    EXPECT_TRUE(device->deviceExists);
}

TEST_F(GraphicsAppTest, InitRunsInOrder) {
    log.clear();
    ASSERT_TRUE(app->Init(AppParams{}));
    // The window comes before the context, whose parameters the hook may change before the device
    // sees them. The lock is taken before OnStart, so start-up code runs with the context held.
    const CallLog expected = {"CreateWindow",   "InitGlobalCaches", "AdjustContextParams",
                              "CreateMainContext", "RegisterResource", "CreatePrimShaders",
                              "Lock",           "OnStart"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(device->cacheSizes, (GlobalCacheSizes{512, 512, 32, 512, 32, 2048}));
    EXPECT_EQ(app->StartMs(), 1'000u);
    EXPECT_EQ(device->lockDepth, 1);  // held until the first frame
    const render::ContextParams& params = device->contextParams;
    EXPECT_EQ(params.colourBits, 32);
    EXPECT_EQ(params.depthBits, 24);
    EXPECT_EQ(params.stencilBits, 8);
    EXPECT_FALSE(params.shared);
    EXPECT_FALSE(params.debug);

    // A second Init finds the resource and the programs already there.
    log.clear();
    ASSERT_TRUE(app->Init(AppParams{}));
    // CreatePrimShaders logs each call, so zero means that Init did not make it again. The fake
    // keeps quiet about a repeated registration, so that count says only that the resource was
    // still registered.
    EXPECT_EQ(std::count(log.begin(), log.end(), "RegisterResource"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "CreatePrimShaders"), 0);
}

TEST_F(GraphicsAppTest, ThreadedFlagIsWhatTheHookLeaves) {
    struct Case {
        const char* name;
        std::function<void(render::ContextParams&)> adjust;
        bool threaded;
    };
    // An empty adjust leaves the parameters as Init filled them, which shows that threaded is on
    // unless the hook clears it.
    const Case cases[] = {
        {"untouched", nullptr, true},
        {"cleared", [](render::ContextParams& p) { p.threaded = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog caseLog;
        FakeGraphicsDevice* caseDevice = nullptr;
        TestApp caseApp(caseLog, caseDevice);
        caseApp.adjust = c.adjust;
        ASSERT_TRUE(caseApp.Init(AppParams{}));
        EXPECT_EQ(caseDevice->contextParams.threaded, c.threaded);
    }
}

TEST_F(GraphicsAppTest, InitFailures) {
    {
        SCOPED_TRACE("main context refused");
        device->createMainContextResult = false;
        log.clear();
        EXPECT_FALSE(app->Init(AppParams{}));
        // Nothing follows the refusal: no resource is registered and no lock is taken, so there is
        // none to give back.
        const CallLog expected = {"CreateWindow", "InitGlobalCaches", "AdjustContextParams",
                                  "CreateMainContext"};
        EXPECT_EQ(log, expected);
    }
    {
        SCOPED_TRACE("OnStart refuses");
        device->createMainContextResult = true;
        app->onStartResult = false;
        log.clear();
        EXPECT_FALSE(app->Init(AppParams{}));
        // Has to stop the test here, since the next line indexes from the end of the log.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], "OnStart");
        // Init gives back the lock it took before OnStart, so a failed start leaves the depth at
        // 0, where a successful one leaves it at 1.
        EXPECT_EQ(log.back(), "Unlock");
        EXPECT_EQ(device->lockDepth, 0);
    }
}

TEST_F(GraphicsAppTest, ShutdownInOrderLeavesNoDeviceOrPool) {
    // Creates the pool first, so that the null Current() at the end is the work of Shutdown.
    TPSingleton::Create(1);
    Start();
    app->Shutdown();
    const CallLog expected = {"UnregisterResource", "ShutdownMainContext", "DeletePrimShaders",
                              "DestroyDevice"};
    EXPECT_EQ(log, expected);
    // The device object is still there after Shutdown and may be read; it goes with the
    // application in the reset below.
    EXPECT_FALSE(device->deviceExists);
    EXPECT_EQ(TPSingleton::Current(), nullptr);

    // Destruction finds nothing left to destroy.
    log.clear();
    app.reset();
    EXPECT_TRUE(log.empty());
}

TEST_F(GraphicsAppTest, DestructionDestroysTheDeviceStillThere) {
    Start();
    app.reset();
    // Without Shutdown the destructor destroys the device first and unregisters the resource after
    // it, and neither the main context nor the programs get a call of their own.
    EXPECT_EQ(log, (CallLog{"DestroyDevice", "UnregisterResource"}));
}

TEST_F(GraphicsAppTest, FirstUpdate) {
    Start();
    app->Update(0.016f);
    // The first Unlock gives back the lock held since Init; the Lock after it belongs to the frame
    // and pairs with the last Unlock. Later frames have only the second pair.
    const CallLog expected = {"OnFirstFrame", "SelectBackBuffer", "Unlock", "Lock",  "BeginFrame",
                              "Render",       "EndFrame",         "RunFrameEndHooks", "Unlock"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(device->lockDepth, 0);
    EXPECT_TRUE(app->FirstFrameDone());
    // The count starts at 1, so it reads 2 after one frame, while UpdateCount starts at 0.
    EXPECT_EQ(app->FramesDrawn(), 2);
    EXPECT_EQ(app->UpdateCount(), 1u);

    log.clear();
    app->Update(0.016f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "OnFirstFrame"), 0);
}

TEST_F(GraphicsAppTest, MainThreadQueueDrainsBeforePacing) {
    app->SetFrameRates(60, 60);
    Start();
    app->Update(0.0f);  // records the main thread
    // The frame before left the plan at the current time, so 5 ms later there is still about 11.7
    // ms to wait and the next Update must sleep once.
    clock.AdvanceMilliseconds(5);
    // A value no real count reaches here, so the comparison fails if the task never runs.
    std::size_t sleepsWhenRun = 99;
    std::thread other([&] {
        app->RunOnMainThread([&](Application&) { sleepsWhenRun = clock.Sleeps().size(); });
    });
    // The task is only queued when the thread ends; it runs inside the Update below, before that
    // frame's sleep.
    other.join();
    const std::size_t sleepsBefore = clock.Sleeps().size();
    app->Update(0.0f);
    EXPECT_EQ(sleepsWhenRun, sleepsBefore);
    EXPECT_EQ(clock.Sleeps().size(), sleepsBefore + 1);
}

TEST_F(GraphicsAppTest, RenderTasksRunOnlyWhileTheContextIsUsable) {
    Start();
    int ran = 0;
    app->QueueRenderTask([&ran](Application&) { ++ran; });
    // The device's resource code reaches the same queue.
    ASSERT_TRUE(render::PostToMainThread([&ran] { ++ran; }));

    device->usable = false;
    app->Update(0.0f);
    // An unusable context leaves the tasks in the queue and does not drop them, so both run in the
    // next frame that can draw.
    EXPECT_EQ(ran, 0);
    device->usable = true;
    app->Update(0.0f);
    EXPECT_EQ(ran, 2);

    // Queued and never run: destroyed with the application.
    device->usable = false;
    const auto token = std::make_shared<int>(0);
    app->QueueRenderTask([token, &ran](Application&) { ++ran; });
    app->Update(0.0f);
    // One owner is this test and the other the queued task, so 2 means that the task was neither
    // run nor thrown away.
    EXPECT_EQ(token.use_count(), 2);
    app.reset();
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(ran, 2);
    // With the application gone nobody takes posted work, and the caller learns it from the false.
    EXPECT_FALSE(render::PostToMainThread([] {}));
}

TEST_F(GraphicsAppTest, FramesDrawnCountsAFrameThatDidNotBegin) {
    Start();
    device->beginFrameResult = false;
    app->Update(0.0f);
    EXPECT_EQ(app->FramesDrawn(), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Render"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "EndFrame"), 0);
    // The hooks run although the frame did not begin, so what waits for the end of a frame is not
    // held up by it.
    EXPECT_EQ(std::count(log.begin(), log.end(), "RunFrameEndHooks"), 1);
}

TEST_F(GraphicsAppTest, PacesAtTheUnfocusedRateWithoutAWindow) {
    // The two rates differ so that the result tells which one was used: the wait below is one
    // period at 60, so the second argument is the rate without focus.
    app->SetFrameRates(30, 60);
    Start();
    app->Update(0.0f);  // the first frame is late against reference 0
    const std::uint64_t first = app->PacedNs();
    // The reference starts at 0 and the clock at 1,000 ms, so the frame is late, does not sleep
    // and makes the current time the new plan.
    EXPECT_EQ(first, clock.NowNanoseconds());
    clock.AdvanceMilliseconds(4);
    app->Update(0.0f);
    EXPECT_EQ(app->PacedNs(), first + Period60);
    EXPECT_EQ(clock.Sleeps().back(), first + Period60);
}

// The frame's work comes first and the wait after it, so however long the
// work takes each frame ends on its planned time; a frame later than that
// ends when its work does and the plan goes on from there.
TEST_F(GraphicsAppTest, WaitsAfterTheFrameSoFramesEndOnThePlannedTimes) {
    app->SetFrameRates(60, 60);
    Start();
    app->Update(0.0f);  // late against reference 0: the plan starts here
    const std::uint64_t first = clock.NowNanoseconds();
    ASSERT_EQ(app->PacedNs(), first);
    std::uint64_t workNs = 0;
    std::size_t sleepsAtRender = 0;
    app->onRender = [&] {
        // Taken before the work is added to the clock, so a sleep anywhere earlier in the frame
        // would already be in this number.
        sleepsAtRender = clock.Sleeps().size();
        clock.Advance(workNs);
    };
    struct Frame {
        std::uint64_t workMs;
        std::uint64_t endsAt;
        bool slept;
    };
    // The end times add up from frame to frame. The 20 ms frame starts at four periods and ends 20
    // ms later, past its planned time, so the 3 ms frame after it is planned one period after that
    // end and not at the sixth period.
    const Frame frames[] = {
        {2, first + Period60, true},
        {10, first + 2 * Period60, true},
        {1, first + 3 * Period60, true},
        {15, first + 4 * Period60, true},
        // Longer than a period: no wait, and the next plan counts from its end.
        {20, first + 4 * Period60 + 20 * Ms, false},
        {3, first + 5 * Period60 + 20 * Ms, true},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.workMs);
        workNs = frame.workMs * Ms;
        log.clear();
        app->Update(0.0f);
        EXPECT_EQ(clock.NowNanoseconds(), frame.endsAt);
        EXPECT_EQ(app->PacedNs(), frame.endsAt);
        // Every sleep of the frame came after its work.
        EXPECT_EQ(clock.Sleeps().size(), sleepsAtRender + (frame.slept ? 1 : 0));
        if (frame.slept) {
            EXPECT_EQ(clock.Sleeps().back(), frame.endsAt);
        }
        const CallLog expected = {"Lock", "BeginFrame", "Render", "EndFrame", "RunFrameEndHooks",
                                  "Unlock"};
        EXPECT_EQ(log, expected);
    }
}

// The scheduler counts due steps from startMs in 20 ms steps, at the
// frame's start.
TEST_F(GraphicsAppTest, FirstFrameRightAfterInitRunsAHundredSteps) {
    // stepsDone starts at 1 with none due: the count is below zero, which
    // counts as large, so exactly 100 steps run and stepsDone becomes due.
    Start();
    // The clock has not moved since Init, so none are due while stepsDone is 1. The total also
    // starts at 1, which makes it 101 after the hundred steps.
    app->Update(0.0f);
    EXPECT_EQ(app->steps.size(), 100u);
    EXPECT_EQ(app->StepsDone(), 0);
    EXPECT_EQ(app->TotalSteps(), 101);
}

TEST_F(GraphicsAppTest, StallRunsAHundredStepsAndDropsTheRest) {
    Start();
    // At 20 ms a step, 40 ms make two due, and the starting value of 1 counts as one done, so a
    // single step runs and carries the last flag.
    clock.AdvanceMilliseconds(40);  // two steps due
    app->Update(0.0f);
    ASSERT_EQ(app->steps, (std::vector<bool>{true}));  // due 2, one done already
    EXPECT_EQ(app->StepsDone(), 2);

    app->steps.clear();
    // The clock is now 3,040 ms past the start, so 152 are due and 150 are pending. A hundred run,
    // which brings the total from 2 to 102, and stepsDone jumps to 152 so that the dropped ones
    // never come back.
    clock.AdvanceMilliseconds(3'000);  // 150 steps due
    app->Update(0.0f);
    ASSERT_EQ(app->steps.size(), 100u);
    EXPECT_EQ(std::count(app->steps.begin(), app->steps.end(), true), 1);
    EXPECT_TRUE(app->steps.back());
    EXPECT_EQ(app->StepsDone(), 152);  // the 50 oldest dropped
    EXPECT_EQ(app->TotalSteps(), 102);
    EXPECT_FALSE(app->IsInFixedStep());

    app->steps.clear();
    // 3,050 ms is still 152 whole steps, so nothing is due; the rest stays in the elapsed time and
    // is not lost.
    clock.AdvanceMilliseconds(10);
    app->Update(0.0f);
    EXPECT_TRUE(app->steps.empty());
}

TEST_F(GraphicsAppTest, MessagePumpRefusingStopsTheRemainingSteps) {
    Start();
    // 120 ms make six due, less the one that counts as done.
    clock.AdvanceMilliseconds(20 * 6);  // five steps due
    int pumps = 0;
    bool inStepWhenPumped = false;
    (void)app->SetMessagePump([&] {
        // The pump is asked after a step and still inside it. Its third answer is false, so three
        // steps have run by then, none of them the last, and stepsDone goes from 1 to 4.
        inStepWhenPumped = app->IsInFixedStep();
        return ++pumps < 3;
    });
    app->Update(0.0f);
    EXPECT_EQ(pumps, 3);
    EXPECT_TRUE(inStepWhenPumped);
    EXPECT_EQ(app->steps, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(app->StepsDone(), 4);

    // The steps left over run in the next frame.
    app->steps.clear();
    (void)app->SetMessagePump(nullptr);
    // The clock has not moved, so six are still due against four done, and the last flag falls on
    // the second of the two that run.
    app->Update(0.0f);
    EXPECT_EQ(app->steps, (std::vector<bool>{false, true}));
    EXPECT_EQ(app->StepsDone(), 6);
}

TEST_F(GraphicsAppTest, SetMessagePumpHandsBackThePreviousOne) {
    int calls = 0;
    // No pump was set before, so an empty one comes back, which tests false.
    EXPECT_FALSE(app->SetMessagePump([&calls] { return ++calls > 0; }));
    MessagePump previous = app->SetMessagePump(nullptr);
    ASSERT_TRUE(previous);
    EXPECT_TRUE(previous());
    // Only the call above ran it: swapping pumps does not call the old one.
    EXPECT_EQ(calls, 1);
}

TEST_F(GraphicsAppTest, ParseCommandLine) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string server;
        std::string port;
        std::string httpPort;
        bool tokenChanged;
        std::string toolServer;
        std::string toolPort;
        int debuggerWaits;
        int fewArgumentCalls;
    };
    // The default, taken from an application that parsed nothing, to compare each case's token
    // with.
    const std::string token = app->ClientToken();
    // Names are looked for at odd positions with the value right after, so "-server" at position 2
    // is passed over. Names must match in case, a missing or empty value changes nothing, and the
    // first of two equal names counts. Only a list of one entry or none reports few arguments; a
    // name without its value does not.
    const Case cases[] = {
        {"every option", {"game", "-server", "s", "-port", "1", "-httpport", "2", "-clienttoken",
                          "t", "-toolserver", "ts", "-toolport", "3"},
         "s", "1", "2", true, "ts", "3", 0, 0},
        {"option at an even position", {"game", "word", "-server", "s"}, "", "", "", false,
         "127.0.0.1", "", 0, 0},
        {"case matters", {"game", "-Server", "s", "-PORT", "1"}, "", "", "", false, "127.0.0.1",
         "", 0, 0},
        {"empty value keeps the default", {"game", "-clienttoken", "", "-toolserver", ""}, "", "",
         "", false, "127.0.0.1", "", 0, 0},
        {"no value after the name", {"game", "-server"}, "", "", "", false, "127.0.0.1", "", 0, 0},
        {"first match wins", {"game", "-server", "a", "-server", "b"}, "a", "", "", false,
         "127.0.0.1", "", 0, 0},
        {"debugger with a value", {"game", "-debugger", "1"}, "", "", "", false, "127.0.0.1", "",
         1, 0},
        {"debugger with an empty value", {"game", "-debugger", ""}, "", "", "", false,
         "127.0.0.1", "", 0, 0},
        {"program name only", {"game"}, "", "", "", false, "127.0.0.1", "", 0, 1},
        {"nothing at all", {}, "", "", "", false, "127.0.0.1", "", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallLog caseLog;
        FakeGraphicsDevice* caseDevice = nullptr;
        // A new application for each case, so no option carries over from the case before.
        TestApp caseApp(caseLog, caseDevice);
        AppParams params;
        params.arguments = c.arguments;
        caseApp.ParseCommandLine(params);
        EXPECT_EQ(caseApp.Server(), c.server);
        EXPECT_EQ(caseApp.Port(), c.port);
        EXPECT_EQ(caseApp.HttpPort(), c.httpPort);
        EXPECT_EQ(caseApp.ClientToken() != token, c.tokenChanged);
        EXPECT_EQ(caseApp.ToolServer(), c.toolServer);
        EXPECT_EQ(caseApp.ToolPort(), c.toolPort);
        EXPECT_EQ(caseApp.debuggerWaits, c.debuggerWaits);
        EXPECT_EQ(caseApp.fewArgumentCalls, c.fewArgumentCalls);
    }
    // If the default were empty, storing an empty value would look the same as keeping it, and the
    // unchanged cases would prove nothing.
    EXPECT_FALSE(token.empty());  // the setting's default
}

TEST_F(GraphicsAppTest, ApplyParamsSizesTheWindowOnce) {
    AppParams params;
    params.width = 800;
    params.height = 600;
    params.windowFlag = 3;
    app->ApplyParams(params);
    params.width = 1024;
    // The second call changes the application's width to 1,024 but leaves the window parameters as
    // the first call set them.
    app->ApplyParams(params);
    EXPECT_EQ(app->GetWindowParams().clientWidth, 800);
    EXPECT_EQ(app->GetWindowParams().clientHeight, 600);
    EXPECT_EQ(app->GetWindowParams().flags, 3);
    EXPECT_EQ(app->Width(), 1024);
}

}  // namespace
}  // namespace mrth
