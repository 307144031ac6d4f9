// Scaling averages what each new pixel covers; the palette keeps at most
// the colours asked for and the file decodes to the palettised image.
#include <gtest/gtest.h>

#include <set>

#include "screenpicture/ScreenPicture.h"
#include "tarnwick/morvith3/pix/Image.h"

namespace mrth::test {
namespace {

ScreenImage Filled(std::int32_t width, std::int32_t height, std::uint32_t (*colour)(int, int)) {
    ScreenImage image{width, height, {}};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) image.pixels.push_back(colour(x, y));
    }
    return image;
}

TEST(ScreenPicture, ScalingAveragesTheCoveredPixels) {
    // Columns alternate black and white: halved, every pixel is mid grey.
    const ScreenImage stripes =
        Filled(8, 4, [](int x, int) { return x % 2 == 0 ? 0u : 0xFFFFFFu; });
    const ScreenImage half = ScaledToWidth(stripes, 4);
    ASSERT_EQ(half.width, 4);
    ASSERT_EQ(half.height, 2);
    for (const std::uint32_t pixel : half.pixels) EXPECT_EQ(pixel, 0x808080u);
    // Three to two: the middle source column is shared half and half.
    const ScreenImage thirds = Filled(3, 3, [](int x, int) { return x == 1 ? 0xFF0000u : 0u; });
    const ScreenImage two = ScaledToWidth(thirds, 2);
    ASSERT_EQ(two.width, 2);
    ASSERT_EQ(two.height, 2);
    EXPECT_EQ(two.pixels[0], 0x550000u);
    EXPECT_EQ(two.pixels[1], 0x550000u);
    // Never wider than the image.
    EXPECT_EQ(ScaledToWidth(thirds, 9).width, 3);
}

TEST(ScreenPicture, ThePaletteKeepsAtMostTheColoursAndTheFileDecodesToThem) {
    // A gradient of 4096 colours.
    const ScreenImage gradient = Filled(64, 64, [](int x, int y) {
        return static_cast<std::uint32_t>(x * 4) << 16 | static_cast<std::uint32_t>(y * 4) << 8 |
               0x40u;
    });
    for (const std::int32_t colours : {1, 16, 256}) {
        SCOPED_TRACE(colours);
        const ScreenImage reduced = Palettised(gradient, colours);
        const std::set<std::uint32_t> distinct(reduced.pixels.begin(), reduced.pixels.end());
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(colours));
        const std::vector<std::uint8_t> png = PalettePng(reduced);
        tarnwick::Image decoded;
        ASSERT_TRUE(decoded.decodePng(png, tarnwick::PngSource::CacheImage));
        ASSERT_EQ(decoded.m_width, 64u);
        ASSERT_EQ(decoded.m_height, 64u);
        for (std::size_t i = 0; i < reduced.pixels.size(); ++i) {
            const std::uint8_t* rgba = decoded.m_pixels.data() + i * 4;
            ASSERT_EQ(std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2],
                      reduced.pixels[i])
                << i;
        }
    }
    // Few enough colours already: nothing changes.
    const ScreenImage two = Filled(4, 1, [](int x, int) { return x < 2 ? 0x102030u : 0x405060u; });
    EXPECT_EQ(Palettised(two, 2).pixels, two.pixels);
    // More than a palette holds is refused.
    EXPECT_TRUE(PalettePng(gradient).empty());
}

}  // namespace
}  // namespace mrth::test
