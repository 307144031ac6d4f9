// The presenter's hand-over between a drawing thread and the presenting
// (test) thread, and its release at shutdown. No render device here:
// present then only meets the barrier.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/MainThreadPump.h"

#include "tarnwick/morvith3/scene/FrameBarrier.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"

namespace mrth::tarnwick {
namespace {

TEST(FramePresenter, FramesAlternateAndEndFrameReturnsTheFormerFront) {
    FramePresenter presenter;
    SoftwareFrame* const first = &presenter.backFrame();
    SoftwareFrame* const second = const_cast<SoftwareFrame*>(&presenter.frontFrame());
    ASSERT_NE(first, second);

    std::atomic<SoftwareFrame*> returned[3] = {};
    std::thread drawer([&] {
        for (auto& slot : returned) {
            presenter.backFrame().frameNumber += 1;
            slot = &presenter.endFrame();
        }
    });
    for (int frame = 0; frame < 3; ++frame) {
        // The first present waits until the drawer's first endFrame.
        EXPECT_FALSE(presenter.present(false));
    }
    drawer.join();
    EXPECT_EQ(presenter.swapCount(), 3u);
    EXPECT_EQ(returned[0].load(), second);
    EXPECT_EQ(returned[1].load(), first);
    EXPECT_EQ(returned[2].load(), second);
    // Each frame was drawn into and then shown: first twice, second once.
    EXPECT_EQ(first->frameNumber, 2u);
    EXPECT_EQ(second->frameNumber, 1u);
    EXPECT_EQ(&presenter.frontFrame(), first);
}

// A frame handed over unchanged is not exchanged: the front frame stays
// the one shown, and the drawer gets the same back frame again, its mark
// cleared.
TEST(FramePresenter, UnchangedFrameKeepsTheFrontFrame) {
    FramePresenter presenter;
    SoftwareFrame* const first = &presenter.backFrame();
    SoftwareFrame* const second = const_cast<SoftwareFrame*>(&presenter.frontFrame());

    std::atomic<SoftwareFrame*> returned[3] = {};
    std::thread drawer([&] {
        for (int frame = 0; frame < 3; ++frame) {
            if (frame == 1) presenter.backFrame().setUnchanged();
            returned[frame] = &presenter.endFrame();
        }
    });
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(presenter.present(false));
    drawer.join();
    EXPECT_EQ(returned[0].load(), second);
    EXPECT_EQ(returned[1].load(), second) << "the same back frame again";
    EXPECT_EQ(second->unchanged, 0);
    EXPECT_EQ(returned[2].load(), first);
    EXPECT_EQ(&presenter.frontFrame(), second);
}

TEST(FramePresenter, ShutdownReleasesAWaitingDrawerWithOneLastSwap) {
    FramePresenter presenter;
    std::atomic<bool> returned{false};
    std::thread drawer([&] {
        (void)presenter.endFrame();
        returned = true;
    });
    // The drawer waits at the barrier: the main side has not come.
    while (presenter.waitingAtBarrier() == 0) std::this_thread::yield();
    EXPECT_FALSE(returned);
    presenter.shutdown();
    drawer.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(presenter.swapCount(), 1u);
    EXPECT_TRUE(presenter.isShutDown());

    // Later arrivals on either side pass at once.
    EXPECT_TRUE(presenter.present(true));
    (void)presenter.endFrame();
    EXPECT_EQ(presenter.swapCount(), 1u);
}

TEST(FramePresenter, RestartMeetsAgainAfterShutdown) {
    FramePresenter presenter;
    presenter.shutdown();
    EXPECT_TRUE(presenter.present(false));
    presenter.restart();
    EXPECT_FALSE(presenter.isShutDown());
    std::thread drawer([&] { (void)presenter.endFrame(); });
    EXPECT_FALSE(presenter.present(false));
    drawer.join();
    EXPECT_EQ(presenter.swapCount(), 1u);  // the release found no one waiting
}

TEST(FrameBarrier, ReleaseWithNobodyWaitingLetsEveryoneThrough) {
    int completions = 0;
    FrameBarrier barrier([&completions] { ++completions; });
    barrier.release();
    EXPECT_EQ(completions, 0);
    barrier.arriveAndWait();
    barrier.arriveAndWait();
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(barrier.generation(), 0u);
}

// The completion has what it touches to itself: each side reads, after
// every meeting, what the completion last wrote, and the plain counter it
// keeps is never raced (the TSan build checks).
TEST(FrameBarrier, EveryMeetingCompletesOnceBeforeEitherSideGoesOn) {
    constexpr std::uint64_t Meetings = 20'000;
    std::uint64_t completions = 0;
    FrameBarrier barrier([&completions] { ++completions; });
    std::atomic<std::uint64_t> drawerMisses{0};
    std::thread drawer([&] {
        for (std::uint64_t meeting = 1; meeting <= Meetings; ++meeting) {
            barrier.arriveAndWait();
            if (completions < meeting) drawerMisses.fetch_add(1);
        }
    });
    std::uint64_t misses = 0;
    for (std::uint64_t meeting = 1; meeting <= Meetings; ++meeting) {
        barrier.arriveAndWait();
        if (completions < meeting) ++misses;
    }
    drawer.join();
    EXPECT_EQ(misses, 0u);
    EXPECT_EQ(drawerMisses.load(), 0u);
    EXPECT_EQ(completions, Meetings);
    EXPECT_EQ(barrier.generation(), Meetings);
    EXPECT_EQ(barrier.waiting(), 0u);
}

// A release at any moment of the other side's loop lets it out: it may be
// arriving, waiting or between frames.
TEST(FrameBarrier, AReleaseAtAnyMomentLetsTheOtherSideOut) {
    for (int round = 0; round < 300; ++round) {
        std::uint64_t completions = 0;
        FrameBarrier barrier([&completions] { ++completions; });
        std::atomic<bool> stop{false};
        std::thread drawer([&] {
            while (!stop.load(std::memory_order_relaxed)) barrier.arriveAndWait();
        });
        for (int meeting = 0; meeting < round % 7; ++meeting) barrier.arriveAndWait();
        barrier.release();
        stop.store(true);
        drawer.join();
        EXPECT_TRUE(barrier.isReleased());
        EXPECT_EQ(barrier.generation(), completions);
        barrier.release();  // a second release changes nothing
        barrier.arriveAndWait();
        EXPECT_EQ(barrier.generation(), completions);
    }
}

std::atomic<int> s_pumps{0};
std::atomic<bool> s_letDrawerArrive{false};
void LettingPump() {
    s_pumps.fetch_add(1);
    s_letDrawerArrive.store(true);
}

// The main thread (the test's) waiting for a drawer that arrives only once
// the main thread has pumped its queue: the wait pumps between its slices.
TEST(FrameBarrier, AWaitOnTheMainThreadPumpsItsQueue) {
    s_pumps.store(0);
    s_letDrawerArrive.store(false);
    SetMainThreadPump(&LettingPump);
    FrameBarrier barrier(nullptr);
    std::thread drawer([&] {
        while (!s_letDrawerArrive.load()) std::this_thread::yield();
        barrier.arriveAndWait();
    });
    barrier.arriveAndWait();
    drawer.join();
    SetMainThreadPump(nullptr);
    EXPECT_GE(s_pumps.load(), 1);
    EXPECT_EQ(barrier.generation(), 1u);
}

TEST(FrameBarrier, ResetMeetsWithAllPartiesAgain) {
    int completions = 0;
    FrameBarrier barrier([&completions] { ++completions; }, 3);
    barrier.release();
    barrier.reset();
    EXPECT_FALSE(barrier.isReleased());
    std::thread first([&] { barrier.arriveAndWait(); });
    std::thread second([&] { barrier.arriveAndWait(); });
    while (barrier.waiting() < 2) std::this_thread::yield();
    EXPECT_EQ(completions, 0);
    barrier.arriveAndWait();
    first.join();
    second.join();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(barrier.waiting(), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
