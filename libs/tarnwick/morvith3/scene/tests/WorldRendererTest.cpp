// The client's renderer of the frame binds the 2D toolkit to the frame
// being drawn, never to the one being shown.
#include <gtest/gtest.h>

#include <thread>

#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/WorldRenderer3D.h"

namespace mrth::tarnwick {
namespace {

TEST(WorldRenderer3D, ToolkitDrawsIntoTheFrameBeingDrawn) {
    FramePresenter presenter;
    WorldRenderer3D renderer(presenter, 8, 6, 8, 6);

    renderer.clear();
    SoftwareFrame& first = presenter.backFrame();
    ASSERT_EQ(first.pixels.size(), 48u);
    PixToolkit& toolkit = renderer.pixToolkit();
    EXPECT_EQ(toolkit.Width(), 8);
    EXPECT_EQ(toolkit.Height(), 6);
    toolkit.FillRect(1, 1, 2, 2, 0x123456);
    EXPECT_EQ(first.pixels[9], 0xFF123456u);

    std::thread shower([&presenter] { EXPECT_FALSE(presenter.present(false)); });
    renderer.finish(0, 0);
    shower.join();
    ASSERT_NE(&presenter.backFrame(), &first);
    // Bound to the next frame at once: drawing now leaves the shown one.
    toolkit.FillRect(0, 0, 1, 1, 0xFFFFFF);
    EXPECT_EQ(first.pixels[0], 0u);

    renderer.setCanvasSize(4, 3);
    renderer.clear();
    EXPECT_EQ(presenter.backFrame().pixels.size(), 12u);
    EXPECT_EQ(toolkit.Width(), 4);
    for (const std::uint32_t p : presenter.backFrame().pixels) EXPECT_EQ(p, 0u);
    presenter.shutdown();
}

}  // namespace
}  // namespace mrth::tarnwick
