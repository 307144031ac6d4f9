// The performance capture in a temporary user folder, with clocks the test
// moves and a scheduler it runs once a tick: captures with a duration stop
// by themselves after duration / interval samples, the refused and the
// unlimited starts, the first tick, the log's header and rows, clear, and
// the frame time at 0 FPS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/PerfCapture.h"
#include "core/TimerScheduler.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"

namespace mrth {
namespace {

class FakeCaptureHost final : public PerfCaptureHost {
public:
    // Lines printed for the user collect here, apart from the reply that command() returns.
    void PrintCaptureInfo(const std::string& text) override { printed.push_back(text); }
    TimerScheduler& CaptureTimers() override { return timers; }
    PerfFigures CaptureFigures() override { return figures; }
    std::uint64_t CaptureNowMs() override { return nowMs; }
    // Runs 7 ms ahead of the other clock, so the two never read the same, while the time between
    // two readings is equal on both.
    std::uint64_t CaptureMonotonicMs() override { return nowMs + 7; }

    // Ticks of 20 ms.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the timers run, so a callback reads the time of its own tick.
            nowMs += 20;
            timers.RunDue();
        }
    }

    TimerScheduler timers;
    PerfFigures figures{60.0f, 1234, 5};
    std::uint64_t nowMs = 10'000;
    std::vector<std::string> printed;
};

class PerfCaptureTest : public ::testing::Test {
protected:
    std::string logText() const { return test::ReadFileText(capture.filePath().CStr()); }
    // The rows of the log (lines after a header's second line).
    std::vector<std::string> rows() const {
        std::vector<std::string> found;
        const std::string text = logText();
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            // Both header lines fail this test: the first has its "[" further in, the second has
            // none.
            if (line.starts_with("[")) found.push_back(line);
            // A last line without a newline ends the loop here; end + 1 would wrap to 0 and start
            // the text over.
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return found;
    }
    std::string run(const PerfCapture::Arguments& arguments) {
        return capture.command(arguments, host);
    }

    test::TempDir user;
    FakeCaptureHost host;
    // Declared last because its folder comes from user; it is also destroyed first, while the host
    // it was given still exists.
    PerfCapture capture{FilePath(user.Path())};
};

TEST_F(PerfCaptureTest, ACaptureWithADurationTakesDurationOverIntervalSamples) {
    struct Case {
        const char* interval;
        std::size_t samples;
    };
    // Without an interval the default of 500 ms applies: 1000 / 500 gives 2 samples. 1000 / 300
    // gives 4, not 3, as a part interval still takes its sample.
    for (const Case c : {Case{nullptr, 2}, Case{"300", 4}}) {
        SCOPED_TRACE(c.samples);
        PerfCapture::Arguments arguments{"start", "1000"};
        if (c.interval != nullptr) arguments.push_back(c.interval);
        // Both cases append to one log, so the rows already there are subtracted.
        const std::size_t before = rows().size();
        run(arguments);
        ASSERT_TRUE(capture.capturing());
        // The first tick only takes the time.
        host.tick();
        EXPECT_EQ(capture.sampleCount(), 0u);
        // 200 ticks are 4000 ms, far past the duration, so a capture that failed to stop would
        // show extra rows.
        host.tick(200);
        EXPECT_FALSE(capture.capturing());
        // A finished capture must leave no timer behind in the scheduler.
        EXPECT_EQ(host.timers.Count(), 0u);
        EXPECT_EQ(rows().size() - before, c.samples);
        EXPECT_EQ(host.printed.back(), "PerformanceData Capture now stopped!");
    }
    // Compared from the "]" on, which leaves the elapsed time out. The frame time is 1000 / 60 cut
    // down to 16.
    EXPECT_EQ(rows()[0].substr(rows()[0].find(']')), "], 60.000000, 16, 1234, 5");
}

TEST_F(PerfCaptureTest, StartsRefusedUnlimitedAndTheirReplies) {
    // A negative duration or a zero interval gives an empty reply, starts nothing and does not
    // even create the folder.
    EXPECT_EQ(run({"start", "-5"}), "");
    EXPECT_EQ(run({"start", "100", "0"}), "");
    EXPECT_FALSE(capture.capturing());
    EXPECT_FALSE(std::filesystem::exists(capture.folder().CStr()));

    // A duration that is not a number counts as none given: the capture is unlimited, at the
    // default interval.
    EXPECT_EQ(run({"start", "soon"}),
              "Successful perfcapture start command, duration will be forever and interval "
              "will be 500ms!");
    host.tick(500);
    EXPECT_TRUE(capture.capturing());
    EXPECT_GT(capture.sampleCount(), 15u);
    EXPECT_EQ(run({"stop"}), "Successful perfcapture stop command!");
    // The first of the 500 ticks only takes the time. The other 499 make 9980 ms, which holds 19
    // whole intervals of 500 ms.
    EXPECT_EQ(rows().size(), 19u);
    EXPECT_EQ(run({"start", "1000", "250"}),
              "Successful perfcapture start command, duration will be 1000ms and interval will "
              "be 250ms!");
    EXPECT_EQ(run({"stop"}), "Successful perfcapture stop command!");

    host.printed.clear();
    EXPECT_EQ(run({}), "Successful perfcapture help command!");
    EXPECT_EQ(host.printed.size(), 4u);
    // Commands are case-sensitive: "Stop" is unknown, and an unknown command prints four lines
    // just as the help does, making 8.
    EXPECT_EQ(run({"Stop"}), "Don't recognize command Stop");
    EXPECT_EQ(host.printed.size(), 8u);
}

TEST_F(PerfCaptureTest, EachStartWritesAHeaderAfterTheRowsBeforeIt) {
    run({"start"});
    // 30 ticks leave 580 ms after the first, enough for one sample at 500 ms.
    host.tick(30);
    const std::size_t taken = capture.sampleCount();
    EXPECT_EQ(taken, 1u);
    // A second start writes what the first took, then its own header.
    run({"start"});
    const std::string text = logText();
    const std::string header = "Elapsed time, FPS, frametime(ms), triangle count,NPC number\n";
    const std::size_t first = text.find(header);
    ASSERT_NE(first, std::string::npos);
    EXPECT_TRUE(text.starts_with("\nVethraClient Perf Log Starting at ["));
    // The first 5 skips " at [" and the second the time itself, which must therefore be five
    // characters long.
    EXPECT_EQ(text.substr(text.find(" at [") + 5 + 5, 2), "]\n");
    const std::size_t second = text.find(header, first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(rows().size(), 1u);
    // The row's place before the second header shows that the earlier sample was written first.
    EXPECT_LT(text.find("\n[0h:0m:"), second);
}

TEST_F(PerfCaptureTest, ClearRemovesTheFileAndItsFolderAndAStartMakesThemAgain) {
    run({"start"});
    host.tick(40);
    run({"stop"});
    ASSERT_TRUE(std::filesystem::is_regular_file(capture.filePath().CStr()));
    host.printed.clear();
    EXPECT_EQ(run({"clear"}), "Successful perfcapture clear command!");
    EXPECT_EQ(host.printed,
              std::vector<std::string>{"Delete the performance data file successfully!"});
    EXPECT_FALSE(std::filesystem::exists(capture.folder().CStr()));
    // Nothing there: clear and stop do nothing more.
    run({"clear"});
    run({"stop"});
    // Still the one line from the first clear: the repeated clear and the stop printed nothing.
    EXPECT_EQ(host.printed.size(), 1u);

    // A duration shorter than the interval still yields one sample.
    run({"start", "100"});
    host.tick(40);
    EXPECT_TRUE(logText().starts_with("\nVethraClient Perf Log Starting at "));
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(PerfCaptureTest, AFolderRemovedBehindItsBackIsMadeAgain) {
    run({"start"});
    host.tick(40);
    // The first capture is still running when its folder goes. The next start must make the folder
    // again, and the log then opens with the new header, not with a row of the lost capture.
    std::filesystem::remove_all(capture.folder().CStr());
    run({"start", "100"});
    host.tick(40);
    EXPECT_TRUE(logText().starts_with("\nVethraClient Perf Log Starting at "));
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(PerfCaptureTest, ElapsedTextsAndFrameTimes) {
    // 125040 ms is 2 * 60000 + 5 * 1000 + 40. In the next case the hours run on past 24 instead of
    // turning into days.
    EXPECT_EQ(PerfCapture::elapsedText(125'040), "[0h:2m:5s:40ms]");
    EXPECT_EQ(PerfCapture::elapsedText(3'600'000 * 27 + 61'001), "[27h:1m:1s:1ms]");
    EXPECT_EQ(PerfCapture::frameTimeMs(60.0f), 16u);
    EXPECT_EQ(PerfCapture::frameTimeMs(0.0f), 0u);
    EXPECT_EQ(PerfCapture::frameTimeMs(-1.0f), 0u);
    // 1000 / 1e-30 is far beyond 64 bits, so the result stops at the largest value; converting it
    // unchecked would be undefined.
    EXPECT_EQ(PerfCapture::frameTimeMs(1e-30f), UINT64_MAX);

    // At 0 FPS the row must show a frame time of 0, not the outcome of a division by zero.
    host.figures = {0.0f, 0, 0};
    run({"start", "500"});
    host.tick(40);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].substr(rows()[0].find(']')), "], 0.000000, 0, 0, 0");
}

}  // namespace
}  // namespace mrth
