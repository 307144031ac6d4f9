/*
 * Checks that window placements posted on one thread reach a preference used by another, and that
 * the preference takes the value only after the save delay. The main thread posts while the logic
 * thread delivers; once that thread is joined, the main thread moves the fake clock and updates
 * the set itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "testsupport/FakeClock.h"
#include "web/PreferenceSet.h"
#include "web/WindowPlacementHandOver.h"

namespace mrth::tarnwick {
namespace {

TEST(WindowPlacementHandOver, LogicThreadStoresTheLatestPlacementDeferred) {
    mrth::test::FakeClock clock;
    const ScopedProcessClock useClock(clock);
    PreferenceSet set;  // owned by the "logic thread" below
    BlobPreference placement(set, "WindowSavedPosition", 0);
    WindowPlacementHandOver handOver;
    EXPECT_FALSE(handOver.deliver(placement));

    constexpr int Posts = 2000;
    std::atomic<bool> done{false};
    std::thread logic([&] {
        while (!done.load()) static_cast<void>(handOver.deliver(placement));
        // The last post can land after the loop's final delivery but before done is seen, so one
        // more delivery picks it up.
        static_cast<void>(handOver.deliver(placement));
    });
    for (int i = 1; i <= Posts; ++i) {
        // High byte first: the last post, 2000, is stored as 7 and 208.
        handOver.post({static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)});
    }
    done.store(true);
    logic.join();

    // Stored only after the delay, and then the last one posted.
    EXPECT_TRUE(placement.hasPending());
    clock.AdvanceMilliseconds(WindowPlacementHandOver::SaveDelayMs - 1);
    set.update();
    EXPECT_TRUE(placement.value().empty());
    clock.AdvanceMilliseconds(1);
    set.update();
    EXPECT_EQ(placement.value(), (std::vector<std::uint8_t>{Posts >> 8, Posts & 0xFF}));
    EXPECT_FALSE(handOver.deliver(placement));
}

}  // namespace
}  // namespace mrth::tarnwick
