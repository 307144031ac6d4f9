// DisplayPacer on simulated frame loops: a host that ignores synchronised
// swaps is paced to the refresh, one whose swaps wait is left alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/graphics/DisplayPacer.h"

namespace mrth {
namespace {

constexpr std::uint64_t MsNs = 1'000'000;
constexpr std::uint64_t Refresh60Ns = 1'000'000'000 / 60;

// Runs frames through the pacer as GraphicsApp does: each does its work
// (workNs, or the lengths in turn), then sleeps to the pacer's period when
// it has one and presents; swaps that wait for the display hold a frame to
// the display's next refresh. Returns the mean frame period; presents, when
// given, collects when each frame was presented.
std::uint64_t RunFrames(DisplayPacer& pacer, int frames, const std::vector<std::uint64_t>& workNs,
                        std::uint64_t displayPeriodNs, std::int32_t refreshHz, std::uint64_t& now,
                        std::vector<std::uint64_t>* presents = nullptr) {
    const std::uint64_t first = now;
    // As GraphicsApp starts: the first frame counts as late.
    std::uint64_t reference = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const std::uint64_t start = now;
        now += workNs[static_cast<std::size_t>(frame) % workNs.size()];
        const std::uint64_t period = pacer.PeriodNs(refreshHz);
        std::uint64_t waited = 0;
        if (period != 0 && now - reference < period) {
            reference += period;
            waited = reference - now;
            now = reference;
        } else {
            reference = now;
        }
        pacer.AddFrame(start, waited, refreshHz);
        // A synchronised swap returns at the display's next refresh.
        if (displayPeriodNs != 0)
            now = (now + displayPeriodNs - 1) / displayPeriodNs * displayPeriodNs;
        if (presents != nullptr) presents->push_back(now);
    }
    return (now - first) / static_cast<std::uint64_t>(frames);
}

std::uint64_t RunFrames(DisplayPacer& pacer, int frames, std::uint64_t workNs,
                        std::uint64_t displayPeriodNs, std::int32_t refreshHz, std::uint64_t& now) {
    return RunFrames(pacer, frames, std::vector<std::uint64_t>{workNs}, displayPeriodNs, refreshHz,
                     now);
}

TEST(DisplayPacer, PacesToTheRefreshWhereSwapsDoNotWait) {
    DisplayPacer pacer;
    std::uint64_t now = 1'000 * MsNs;
    // From the first frame on: never faster than the display.
    EXPECT_EQ(pacer.PeriodNs(60), Refresh60Ns - Refresh60Ns / 256);
    const std::uint64_t mean = RunFrames(pacer, 600, 3 * MsNs, 0, 60, now);
    EXPECT_FALSE(pacer.DisplayPaces());
    EXPECT_NEAR(static_cast<double>(mean), static_cast<double>(Refresh60Ns), Refresh60Ns * 0.01);
}

TEST(DisplayPacer, LeavesSynchronisedSwapsAlone) {
    DisplayPacer pacer;
    std::uint64_t now = 1'000 * MsNs;
    const std::uint64_t mean = RunFrames(pacer, 600, 3 * MsNs, Refresh60Ns, 60, now);
    EXPECT_TRUE(pacer.DisplayPaces());
    EXPECT_EQ(pacer.PeriodNs(60), 0u);
    // One frame a refresh, none dropped to the loop's own sleep.
    EXPECT_NEAR(static_cast<double>(mean), static_cast<double>(Refresh60Ns), Refresh60Ns * 0.01);
}

TEST(DisplayPacer, PacesAgainWhenTheDisplayStopsWaiting) {
    // A hidden window's swaps often stop waiting for the display.
    DisplayPacer pacer;
    std::uint64_t now = 1'000 * MsNs;
    (void)RunFrames(pacer, 100, 3 * MsNs, Refresh60Ns, 60, now);
    ASSERT_TRUE(pacer.DisplayPaces());
    const std::uint64_t mean = RunFrames(pacer, 300, 3 * MsNs, 0, 60, now);
    EXPECT_FALSE(pacer.DisplayPaces());
    EXPECT_GT(mean, Refresh60Ns * 9 / 10);
}

TEST(DisplayPacer, AFrameLoopSlowerThanTheDisplaySleepsNowhere) {
    DisplayPacer pacer;
    std::uint64_t now = 1'000 * MsNs;
    const std::uint64_t mean = RunFrames(pacer, 200, 25 * MsNs, 0, 60, now);
    EXPECT_EQ(mean, 25 * MsNs);
}

TEST(DisplayPacer, FramesOfTwoRefreshesOnSynchronisedSwapsAreLeftAlone) {
    DisplayPacer pacer;
    std::uint64_t now = 1'000 * MsNs;
    const std::uint64_t mean = RunFrames(pacer, 600, 20 * MsNs, Refresh60Ns, 60, now);
    EXPECT_TRUE(pacer.DisplayPaces());
    EXPECT_NEAR(static_cast<double>(mean), 2.0 * Refresh60Ns, Refresh60Ns * 0.01);
}

TEST(DisplayPacer, UnevenLongFramesWhereSwapsDoNotWaitAreStillPaced) {
    // A loaded host: frames of 3 to 25 ms, on average longer than 85 % of
    // the refresh, none of them on a whole refresh period. The long ones
    // present when done, every light one still waits: none comes sooner
    // than the period after the one before.
    DisplayPacer pacer;
    std::uint64_t now = 1'000 * MsNs;
    const std::vector<std::uint64_t> work = {3 * MsNs,  24 * MsNs, 22 * MsNs, 4 * MsNs,
                                             25 * MsNs, 20 * MsNs, 18 * MsNs, 3 * MsNs};
    std::vector<std::uint64_t> presents;
    (void)RunFrames(pacer, 400, work, 0, 60, now, &presents);
    EXPECT_FALSE(pacer.DisplayPaces());
    std::uint64_t shortest = presents.back();
    for (std::size_t i = 1; i < presents.size(); ++i)
        shortest = std::min(shortest, presents[i] - presents[i - 1]);
    EXPECT_GE(shortest, pacer.PeriodNs(60));
}

TEST(DisplayPacer, PeriodFollowsTheRefresh) {
    const DisplayPacer pacer;
    struct Case {
        std::int32_t refreshHz;
        std::uint64_t displayPeriodNs;
    };
    const Case cases[] = {{0, Refresh60Ns},
                          {-5, Refresh60Ns},
                          {60, Refresh60Ns},
                          {144, 1'000'000'000 / 144},
                          {30, 1'000'000'000 / 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refreshHz);
        EXPECT_EQ(pacer.PeriodNs(c.refreshHz), c.displayPeriodNs - c.displayPeriodNs / 256);
    }
}

TEST(DisplayPacer, AGapWithoutPresentsIsNoPeriod) {
    // Frames not presented (present off) are forgotten: the long gap they
    // leave does not read as a display holding frames back.
    DisplayPacer pacer;
    std::uint64_t now = 1'000 * MsNs;
    for (std::size_t frame = 0; frame < DisplayPacer::Window * 2; ++frame) {
        pacer.AddFrame(now, 0, 60);
        pacer.Forget();
        now += 500 * MsNs;
    }
    EXPECT_FALSE(pacer.DisplayPaces());
}

}  // namespace
}  // namespace mrth
