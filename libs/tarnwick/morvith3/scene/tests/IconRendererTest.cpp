// Item icons drawn through the static off-screen renderer against the
// committed golden image, pixel for pixel, and the off-screen renderer's
// resize. After an intended change, rewrite the golden with
//   iconcard libs/tarnwick/morvith3/scene/tests/golden/iconcard.png
#include <gtest/gtest.h>

#include <string>

#include "iconcard/IconCard.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/scene/OffscreenSoftwareRenderer.h"
#include "testsupport/FileBytes.h"

namespace mrth::tarnwick {
namespace {

TEST(IconCard, EqualsTheGoldenImage) {
    const std::string path =
        std::string(MRTH_SOURCE_DIR) + "/libs/tarnwick/morvith3/scene/tests/golden/iconcard.png";
    const std::vector<std::uint32_t> card = mrth::test::IconCardPixels();
    const std::vector<std::uint32_t> golden = mrth::test::PngArgb(
        mrth::test::ReadFileBytes(path), mrth::test::IconCardWidth, mrth::test::IconCardHeight);
    ASSERT_EQ(golden.size(), card.size()) << path;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < card.size(); ++i) {
        if (card[i] != golden[i] && differing++ < 5) {
            ADD_FAILURE() << "pixel (" << i % mrth::test::IconCardWidth << ", "
                          << i / mrth::test::IconCardWidth << ") " << std::hex << card[i]
                          << " where the golden has " << golden[i];
        }
    }
    EXPECT_EQ(differing, 0u);
    // Every icon drew something: no column is empty.
    for (std::int32_t icon = 0; icon < mrth::test::IconCardIcons; ++icon) {
        std::size_t opaque = 0;
        for (std::int32_t y = 0; y < mrth::test::IconCardHeight; ++y)
            for (std::int32_t x = 0; x < 36; ++x)
                opaque +=
                    card[static_cast<std::size_t>(y * mrth::test::IconCardWidth + icon * 36 + x)] !=
                    0;
        EXPECT_GT(opaque, 40u) << "icon " << icon;
    }
}

TEST(OffscreenRenderer, ResizeBindsAFreshZeroedArray) {
    OffscreenSoftwareRenderer renderer;
    renderer.resize(0, 0);
    EXPECT_EQ(renderer.toolkit().Raster().size(), 0u);
    EXPECT_EQ(renderer.rasteriser().raster().size(), 0u);
    renderer.resize(36, 32);
    SharedArray<std::uint32_t> first = renderer.toolkit().Raster();
    ASSERT_EQ(first.size(), 1152u);
    EXPECT_EQ(renderer.rasteriser().raster().data(), first.data());
    for (const std::uint32_t pixel : first) EXPECT_EQ(pixel, 0u);
    EXPECT_EQ(renderer.rasteriser().m_viewportWidth, 36);
    EXPECT_EQ(renderer.rasteriser().m_viewportHeight, 32);
    // A new array each time; the old one lives on with its other holder.
    first.data()[0] = 5;
    renderer.resize(36, 32);
    EXPECT_NE(renderer.toolkit().Raster().data(), first.data());
    EXPECT_EQ(first[0], 5u);
    EXPECT_EQ(&renderer.GetRasteriser(), &renderer.rasteriser());
    EXPECT_EQ(renderer.AcquireRenderTarget(), nullptr);
    renderer.resize(-4, 10);
    EXPECT_EQ(renderer.toolkit().Raster().size(), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
