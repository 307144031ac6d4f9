/*
 * Runs RunProgram with a scripted Application and checks the order of its life cycle calls, the
 * exit code, and how quit events, signals and elapsed time reach the loop. The create function
 * takes no arguments, so a test speaks to the application through two globals: it fills the script
 * before the run and reads the record afterwards. The fixture resets both before a test and clears
 * a latched quit signal after it. A second application tests waiting inside Init, and the last
 * tests use Application without the entry.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/MainThreadWait.h"
#include "core/Report.h"
#include "platform/Application.h"
#include "platform/InputRouter.h"
#include "platform/ProgramEntry.h"
#include "platform/os/OsEvents.h"
#include "platform/os/OsSignals.h"
#include "testsupport/FakeClock.h"

namespace mrth {
namespace {

// What the recording application does; read by the create function, which
// the entry calls without arguments.
struct Script {
    bool initResult = true;
    bool requestExitInInit = false;
    int raiseInInit = 0;  // a signal raised while starting; 0: none
    std::int32_t exitCode = 0;
    int stopAfterUpdates = 3;        // clears the running flag itself
    int pushQuitAtUpdate = 0;        // 0: never
    int raiseTerminateAtUpdate = 0;  // 0: never
    // Takes effect only when clock is set.
    std::uint64_t advanceInUpdateNs = 0;
    // Not owned. When null, the application leaves time alone.
    test::FakeClock* clock = nullptr;
    bool withInput = false;
};

// Kept outside the application, which is already deleted when the test looks at the results; this
// is also how its destructor can still leave an entry.
struct Record {
    std::vector<std::string> calls;
    // One value for each Update, so the size doubles as the number of updates.
    std::vector<float> seconds;
    AppParams params;
    bool currentDuringRun = false;
};

Script s_script;
Record s_record;

// Writes into the same list as the application, so that the order between input polling and
// updates can be compared.
class RecordingInput final : public InputRouter {
public:
    void UpdateTouchObservers() override { s_record.calls.push_back("touch"); }
    void PollGamepads() override { s_record.calls.push_back("gamepads"); }
};

class RecordingApplication final : public Application {
public:
    ~RecordingApplication() override { s_record.calls.push_back("destroyed"); }

    bool Init(const AppParams& params) override {
        s_record.calls.push_back("init");
        s_record.params = params;
        s_record.currentDuringRun = Application::Current() == this;
        if (s_script.requestExitInInit) SetExitRequested(true);
        // raise returns only after a handler has run, so the signal has already been noted when
        // the events are pumped below, and the pump answers false.
        if (s_script.raiseInInit != 0) {
            ::raise(s_script.raiseInInit);
            // Pumped while starting, as a start-up wait does.
            EXPECT_FALSE(os::PumpEvents());
        }
        // Set whatever Init is going to return, so a failed start still has an exit code to hand
        // back.
        SetExitCode(s_script.exitCode);
        if (s_script.clock != nullptr) s_script.clock->AdvanceMilliseconds(500);
        return s_script.initResult;
    }
    void Update(float seconds) override {
        s_record.calls.push_back("update");
        s_record.seconds.push_back(seconds);
        // This pass has already been added, so the count starts at 1 and a script value of 0 never
        // matches.
        const int count = static_cast<int>(s_record.seconds.size());
        if (count == s_script.pushQuitAtUpdate) {
            EXPECT_TRUE(os::PushQuitEvent());
        }
        if (count == s_script.raiseTerminateAtUpdate) ::raise(SIGTERM);
        if (count >= s_script.stopAfterUpdates) SetRunning(false);
        // Time moves on after the seconds were recorded, so this pass's advance shows up in the
        // next one.
        if (s_script.clock != nullptr) s_script.clock->Advance(s_script.advanceInUpdateNs);
    }
    void Shutdown() override { s_record.calls.push_back("shutdown"); }
    void DestroyWindow() override { s_record.calls.push_back("destroyWindow"); }
    // Null is a valid answer: the loop then goes on to Update without polling touch or gamepads.
    InputRouter* GetInput() override { return s_script.withInput ? &m_input : nullptr; }
    void OnFrame() override {}

private:
    RecordingInput m_input;
};

Application* CreateRecording() {
    return new RecordingApplication;
}
Application* CreateNothing() {
    return nullptr;
}
// Deletes through the base pointer, which relies on the virtual destructor that
// RecordingApplication overrides.
void Destroy(Application* application) {
    delete application;
}

class ProgramEntryTest : public ::testing::Test {
protected:
    // A script left over from an earlier test would change the next run, so both globals return to
    // their defaults.
    void SetUp() override {
        s_script = Script{};
        s_record = Record{};
    }
    // A latched quit signal would end every later program of this process.
    void TearDown() override { os::ClearQuitSignal(); }
    // The array has no null pointer at its end; only the count tells how long it is.
    int Run(std::vector<const char*> argv = {"prog"}) {
        return RunProgram(static_cast<int>(argv.size()), argv.data(), &CreateRecording, &Destroy);
    }
};

TEST_F(ProgramEntryTest, InitLoopShutdownDestroyInOrder) {
    s_script.exitCode = 7;
    // The argument with a space must arrive as one string, not split in two.
    EXPECT_EQ(Run({"prog", "-server", "a b"}), 7);
    EXPECT_EQ(s_record.calls, (std::vector<std::string>{"init", "update", "update", "update",
                                                        "shutdown", "destroyWindow", "destroyed"}));
    // The application is the current one as early as Init, and no longer once the run has
    // returned.
    EXPECT_TRUE(s_record.currentDuringRun);
    EXPECT_EQ(Application::Current(), nullptr);

    const AppParams& params = s_record.params;
    EXPECT_EQ(params.width, 1280);
    EXPECT_EQ(params.height, 720);
    EXPECT_EQ(params.windowFlag, 1);
    EXPECT_NE(params.instance, nullptr);
    // The "prog" passed in does not survive: the first argument is replaced by the full path of
    // the running test binary, so renaming that binary breaks the check of its name below.
    ASSERT_EQ(params.arguments.size(), 3u);
    EXPECT_EQ(params.arguments[0].front(), '/');  // this program's own path
    EXPECT_NE(params.arguments[0].find("platform_app_tests"), std::string::npos);
    EXPECT_EQ(params.arguments[1], "-server");
    EXPECT_EQ(params.arguments[2], "a b");
}

TEST_F(ProgramEntryTest, LoopIsSkippedButShutdownRuns) {
    struct Case {
        const char* name;
        bool initResult;
        bool requestExit;
    };
    // Two ways past the loop: Init returns false, or it returns true after asking for the exit.
    // Both must still shut down, destroy the window and return the exit code 3.
    const Case cases[] = {{"init fails", false, false}, {"exit requested", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so the record is emptied by hand for each case.
        s_record = Record{};
        s_script.initResult = c.initResult;
        s_script.requestExitInInit = c.requestExit;
        s_script.exitCode = 3;
        EXPECT_EQ(Run(), 3);
        EXPECT_EQ(s_record.calls,
                  (std::vector<std::string>{"init", "shutdown", "destroyWindow", "destroyed"}));
    }
}

TEST_F(ProgramEntryTest, NoApplicationGives255) {
    const char* argv[] = {"prog"};
    // There is no object to destroy here, and deleting a null pointer does nothing.
    EXPECT_EQ(RunProgram(1, argv, &CreateNothing, &Destroy), NoApplicationExitCode);
    EXPECT_EQ(NoApplicationExitCode, 255);
}

TEST_F(ProgramEntryTest, QuitRequestEndsTheLoop) {
    // A backstop: if the quit were missed, the run would still end, but with 100 updates instead
    // of 2.
    s_script.stopAfterUpdates = 100;
    s_script.pushQuitAtUpdate = 2;
    EXPECT_EQ(Run(), 0);
    // The event is pushed during update 2 and seen by the next pump, before a third update can
    // run.
    EXPECT_EQ(s_record.seconds.size(), 2u);
    EXPECT_EQ(s_record.calls.back(), "destroyed");
}

TEST_F(ProgramEntryTest, TerminationSignalEndsTheLoopWithExitCodeZero) {
    s_script.stopAfterUpdates = 100;
    // By default SIGTERM ends the process, so a handler has to be in place by the time update 2
    // raises it.
    s_script.raiseTerminateAtUpdate = 2;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(s_record.seconds.size(), 2u);
}

// A signal while the program starts (before the loop sets its running
// flag) still ends it as soon as the loop runs; nothing is updated.
TEST_F(ProgramEntryTest, QuitSignalWhileStartingIsNotLost) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        s_record = Record{};
        s_script.stopAfterUpdates = 100;
        s_script.raiseInInit = signal;
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(s_record.calls,
                  (std::vector<std::string>{"init", "shutdown", "destroyWindow", "destroyed"}));
        // Without this the SIGINT round would begin with the quit from SIGTERM still latched, and
        // would pass without showing anything.
        os::ClearQuitSignal();
    }
}

TEST_F(ProgramEntryTest, InputRunsBetweenPumpAndUpdate) {
    s_script.withInput = true;
    s_script.stopAfterUpdates = 2;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(s_record.calls,
              (std::vector<std::string>{"init", "touch", "gamepads", "update", "touch", "gamepads",
                                        "update", "shutdown", "destroyWindow", "destroyed"}));
}

TEST_F(ProgramEntryTest, UpdateGetsTheSecondsSinceThePreviousPass) {
    test::FakeClock fake;
    // Declared after the fake clock, so it is gone before the clock it refers to.
    ScopedProcessClock scoped(fake);
    s_script.clock = &fake;  // Init spends 500 ms, each Update 16 ms
    s_script.advanceInUpdateNs = 16'000'000;
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(s_record.seconds.size(), 3u);
    // The first pass counts from the start of the loop, not from Init.
    EXPECT_FLOAT_EQ(s_record.seconds[0], 0.0f);
    // 16,000,000 ns are 0.016 s. The third value is the same rather than 0.032, which shows that
    // each pass measures from the one before it.
    EXPECT_FLOAT_EQ(s_record.seconds[1], 0.016f);
    EXPECT_FLOAT_EQ(s_record.seconds[2], 0.016f);
}

// While Init waits for another thread that needs the main thread, the
// installed pump drains the queue, so the wait ends.
class WaitingApplication final : public Application {
public:
    // The helper thread blocks until the main thread has run its function, while the main thread
    // is itself waiting here. Only a wait that serves the queue lets both go on.
    bool Init(const AppParams&) override {
        std::atomic<bool> helperDone{false};
        std::thread helper([&] {
            RunOnMainThreadAndWait([](Application&) { ranOnMain = IsMainThread(); });
            helperDone.store(true);
        });
        // The last argument lies ten seconds ahead, so a queue that is not served shows up as a
        // failed wait.
        finished = WaitOnMainThread([&] { return helperDone.load(); }, 1'000'000,
                                    NowNanoseconds() + 10'000'000'000);
        // The helper uses the local flag by reference, so it must have ended before Init returns.
        helper.join();
        // Skips the loop, so that the run ends right after the wait.
        return false;
    }
    void OnFrame() override {}
    // Static, because the object is deleted during the run and the test reads the results
    // afterwards.
    static inline bool ranOnMain = false;
    static inline bool finished = false;
};

TEST_F(ProgramEntryTest, WaitsDuringInitKeepServingTheMainThreadQueue) {
    const char* argv[] = {"prog"};
    RunProgram(
        1, argv, []() -> Application* { return new WaitingApplication; }, &Destroy);
    EXPECT_TRUE(WaitingApplication::finished);
    EXPECT_TRUE(WaitingApplication::ranOnMain);
}

TEST(Application, IsTheReporterWhileItLives) {
    // Overrides nothing but OnFrame, so what is tested is the behaviour of Application itself.
    class Idle final : public Application {
        void OnFrame() override {}
    };
    // Remembered so that the end of the test can tell whether destroying the application brought
    // this very handler back.
    ReportHandler* before = &CurrentReportHandler();
    {
        Idle application;
        EXPECT_NE(&CurrentReportHandler(), before);
        EXPECT_NE(dynamic_cast<AppReportHandler*>(&CurrentReportHandler()), nullptr);
    }
    EXPECT_EQ(&CurrentReportHandler(), before);
}

TEST(Application, InitCopiesTheParameters) {
    class Idle final : public Application {
        void OnFrame() override {}
    };
    Idle application;
    AppParams params;
    params.width = 800;
    params.height = 600;
    params.windowFlag = 0;
    params.arguments = {"/bin/prog", "x"};
    EXPECT_TRUE(application.Init(params));
    EXPECT_EQ(application.Width(), 800);
    EXPECT_EQ(application.Height(), 600);
    EXPECT_EQ(application.WindowFlag(), 0);
    EXPECT_EQ(application.Arguments(), params.arguments);
    EXPECT_EQ(application.ExitCode(), 0);
    // Init alone does not set the running flag; that is left to the loop.
    EXPECT_FALSE(application.IsRunning());
}

}  // namespace
}  // namespace mrth
