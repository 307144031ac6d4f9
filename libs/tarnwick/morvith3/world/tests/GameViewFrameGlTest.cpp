// A whole game-view frame on llvmpipe: the harness client's drawScene over
// the builder's sample region, with players, an NPC, a projectile, a spot
// animation and their overlays, recorded on a drawing thread and drawn by
// the main thread, against its golden within a few levels a channel. The
// window, captured from the X server after the swap, shows the same frame.
// After an intended change, rewrite the golden with MRTH_UPDATE_GOLDEN=1 in
// the environment.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hal/render/GlDispatch.h"
#include "hal/render/tests/GlDrawFixture.h"
#include "pixtestcard/TestCard.h"
#include "rendertest/ImageDistance.h"
#include "rendertest/WindowCapture.h"
#include "testsupport/GoldenFile.h"
#include "viewcard/GameViewCard.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t Side = test::GameViewCardSide;
// Another window may cover this one for a moment.
constexpr int WindowReads = 10;

class GameViewFrameGlTest : public render::GlDrawTest {
protected:
    void SetUp() override {
        m_windowSide = Side;
        GlDrawTest::SetUp();
        // Mapped before the first swap, so the swap reaches the screen.
        SDL_ShowWindow(m_window->Handle().Sdl());
        SDL_PumpEvents();
    }
};

std::vector<std::uint32_t> Argb(const test::RgbaImage& image) {
    std::vector<std::uint32_t> pixels(image.pixels.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = &image.pixels[i * 4];
        pixels[i] = 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    return pixels;
}

TEST_F(GameViewFrameGlTest, TheHarnessClientsFrameMatchesItsGolden) {
    test::RgbaImage shown;
    std::string error;
    ASSERT_TRUE(test::DrawGameViewCard(Main(), shown, error)) << error;
    EXPECT_EQ(render::gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<std::uint8_t> png = test::ArgbPng(Side, Side, Argb(shown));
    const std::string path =
        std::string(MRTH_SOURCE_DIR) + "/libs/tarnwick/morvith3/world/tests/golden/gameview.png";
    const std::string file = test::GoldenText(path, std::string(png.begin(), png.end()));
    ASSERT_FALSE(file.empty()) << path;
    const std::vector<std::uint32_t> golden =
        test::PngArgb(std::vector<std::uint8_t>(file.begin(), file.end()), Side, Side);
    ASSERT_EQ(golden.size() * 4, shown.pixels.size()) << path;

    for (const std::string& fault : test::GpuGoldenFaults(golden, shown)) ADD_FAILURE() << fault;

    // What the window shows after the swap is the frame read back before it.
    std::size_t unequal = 0;
    ASSERT_TRUE(test::SwapUntilShown(m_window->Handle(), shown, WindowReads, unequal, error))
        << error;
    EXPECT_EQ(unequal, 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
