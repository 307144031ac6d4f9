// The presenter's hand-over between a drawing thread and the presenting
// (test) thread, and its release at shutdown. No render device here:
// present then only meets the barrier.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

}  // namespace
}  // namespace mrth::tarnwick
