// What the presenter carries between the threads frame after frame: every
// numbered frame arrives once and in order with what the drawer put in it,
// the palette and texture pixels cross only at a swap, and the rolling
// averages the overlay shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/TimingRing.h"

namespace mrth::tarnwick {
namespace {

TEST(PresenterHandOver, AThousandFramesArriveOnceEachAndInOrder) {
    constexpr std::uint64_t Frames = 1000;
    FramePresenter presenter;
    std::thread drawer([&] {
        for (std::uint64_t number = 1; number <= Frames; ++number) {
            SoftwareFrame& frame = presenter.backFrame();
            frame.frameNumber = number;
            frame.pixels[0] = static_cast<std::uint32_t>(number);
            frame.setViewport(0, 0, static_cast<std::int32_t>(number), 1);
            if (number % 100 == 0) presenter.drawingTextures()[0].assign(4, number);
            (void)presenter.endFrame();
        }
    });
    std::vector<std::uint64_t> seen;
    for (std::uint64_t pass = 0; pass < Frames; ++pass) {
        ASSERT_FALSE(presenter.present(false));
        const SoftwareFrame& shown = presenter.frontFrame();
        seen.push_back(shown.frameNumber);
        EXPECT_EQ(shown.pixels[0], shown.frameNumber);
        EXPECT_EQ(shown.viewportWidth, static_cast<std::int32_t>(shown.frameNumber));
        EXPECT_EQ(shown.vertexCount, 0u);
    }
    drawer.join();
    ASSERT_EQ(seen.size(), Frames);
    for (std::uint64_t i = 0; i < Frames; ++i) ASSERT_EQ(seen[i], i + 1);
    // The pending side was emptied by each present, the drawing side at
    // each swap.
    EXPECT_TRUE(presenter.drawingTextures().empty());
    EXPECT_EQ(presenter.drawerWaits().count(), TimingRing::Capacity);
}

TEST(PresenterHandOver, RingAveragesOverWhatTheyHold) {
    TimingRing ring;
    EXPECT_EQ(ring.average(), 0);
    std::int64_t sum = 0;
    for (std::int64_t value = 1; value <= 20; ++value) {
        ring.add(value);
        sum += value;
        const std::int64_t held = std::min<std::int64_t>(value, TimingRing::Capacity);
        const std::int64_t heldSum = sum - (value - held) * (value - held + 1) / 2;
        ASSERT_EQ(ring.average(), heldSum / held) << value;
    }
    // After 1..20: the sum of 6..20 over 15.
    EXPECT_EQ(ring.average(), (210 - 15) / 15);
}

TEST(PresenterHandOver, UploadTogglesAndAFreshFrameIsSound) {
    FramePresenter presenter;
    EXPECT_TRUE(presenter.uploadEnabled());
    EXPECT_FALSE(presenter.toggleUpload());
    EXPECT_TRUE(presenter.toggleUpload());
    const SoftwareFrame frame;
    EXPECT_EQ(frame.displayWidth, 1);
    EXPECT_EQ(frame.originX, 1);
    EXPECT_EQ(frame.uiVisible, 1);
    EXPECT_EQ(frame.pixels.size(), 1u);
    // No fog at first, and no 0^0 in the fog formula.
    EXPECT_EQ(frame.fogIntensity, 0.0f);
    EXPECT_GT(frame.fogStartDistance, 0.0f);
    EXPECT_FLOAT_EQ(presenter.brightness(), 0.8f);
}

}  // namespace
}  // namespace mrth::tarnwick
