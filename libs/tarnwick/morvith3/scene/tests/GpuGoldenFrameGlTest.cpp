// A frame of the game view recorded on a drawing thread and drawn by the
// main thread on llvmpipe, against its golden (written by
//   gpuframecard libs/tarnwick/morvith3/scene/tests/golden/gpuframecard.png
// under xvfb-run): plain and textured floors, models, a filled and an
// outline-only highlight. The window, captured from the X server after the
// swap, shows the same frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gpuframecard/GpuFrameCard.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/tests/GlDrawFixture.h"
#include "pixtestcard/TestCard.h"
#include "rendertest/ImageDistance.h"
#include "rendertest/WindowCapture.h"
#include "testsupport/FileBytes.h"

namespace mrth::tarnwick {
namespace {

class GpuGoldenFrameGlTest : public render::GlDrawTest {
protected:
    void SetUp() override {
        m_windowSide = test::GpuFrameCardSide;
        GlDrawTest::SetUp();
        // Mapped before the first swap, so the swap reaches the screen.
        SDL_ShowWindow(m_window->Handle().Sdl());
        SDL_PumpEvents();
    }
};

TEST_F(GpuGoldenFrameGlTest, TheRecordedFrameMatchesItsGolden) {
    test::RgbaImage shown;
    std::string error;
    ASSERT_TRUE(test::DrawGpuFrameCard(Main(), shown, error)) << error;
    EXPECT_EQ(render::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::string path = std::string(MRTH_SOURCE_DIR) +
                             "/libs/tarnwick/morvith3/scene/tests/golden/gpuframecard.png";
    const std::vector<std::uint32_t> golden =
        test::PngArgb(test::ReadFileBytes(path), test::GpuFrameCardSide, test::GpuFrameCardSide);
    ASSERT_EQ(golden.size() * 4, shown.pixels.size()) << path;

    for (const std::string& fault : test::GpuGoldenFaults(golden, shown)) ADD_FAILURE() << fault;

    // What the window shows after the swap is the frame read back before it;
    // another window may cover it for a moment.
    constexpr int WindowReads = 10;
    std::size_t unequal = 0;
    ASSERT_TRUE(test::SwapUntilShown(m_window->Handle(), shown, WindowReads, unequal, error))
        << error;
    EXPECT_EQ(unequal, 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
