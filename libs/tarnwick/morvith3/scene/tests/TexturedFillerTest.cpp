// The textured fillers over a provider built from the builder's textures:
// a texture plane facing the camera at depth = zoom maps texel (c, r) of
// texture P to screen (centre x + c, centre y + r).
#include <gtest/gtest.h>

#include "TextureTestArchives.h"
#include "tarnwick/morvith3/scene/HslLightness.h"
#include "tarnwick/morvith3/scene/SoftwareRasteriser3D.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"

namespace mrth::tarnwick {
namespace {

using RasterPixels = SharedArray<std::uint32_t>;

constexpr std::int32_t Side = 512;
constexpr std::int32_t Centre = Side / 2;

// Red and blue are scaled together and green apart, so each product has eight free bits above it
// and can't spill into its neighbour before the shift and mask. A factor of 128 halves: 0x808080
// becomes 0x404040. The texel's own alpha is dropped for the given one.
std::uint32_t Shaded(std::uint32_t texel, std::uint32_t factor, std::uint32_t alpha = 0xFF000000u) {
    return alpha | ((((texel & 0xFF00FFu) * factor) >> 8) & 0xFF00FFu) |
           ((((texel & 0xFF00u) * factor) >> 8) & 0xFF00u);
}

class TexturedFill : public ::testing::Test {
protected:
    // Brightness is static state of Rasteriser3D, so setting it once serves the whole suite.
    static void SetUpTestSuite() { Rasteriser3D::setBrightness(0.8); }

    void SetUp() override { use(128); }
    // The provider is static too; without the reset, later tests would draw with the textures of
    // this fixture.
    void TearDown() override { Rasteriser3D::setTextureProvider(nullptr); }

    // Provider and m_size must change together, because drawQuad spans the plane and texel
    // computes its index from m_size.
    void use(std::int32_t size) {
        m_provider = std::make_shared<TextureProvider>(m_archives.textures.archive(),
                                                       m_archives.sprites.archive(), 20, 1.0, size);
        Rasteriser3D::setTextureProvider(m_provider);
        m_size = size;
    }

    // Two triangles over screen x0..x1, y0..y1 (relative to the centre) on
    // the plane whose texel (0, 0) is at the centre.
    void drawQuad(bool linear, std::int32_t texture, std::int32_t x0, std::int32_t y0,
                  std::int32_t x1, std::int32_t y1, std::int32_t shade) {
        // At a depth equal to the zoom the projection neither enlarges nor shrinks, so one texel
        // covers one pixel. The plane corners passed below are (0, 0), (w, 0) and (0, w).
        const std::int32_t z = m_rasteriser.getZoom();
        const std::int32_t w = m_size;
        const auto fill = [&](std::int32_t ya, std::int32_t yb, std::int32_t yc, std::int32_t xa,
                              std::int32_t xb, std::int32_t xc) {
            if (linear) {
                m_rasteriser.fillTexturedTriangleLinear(ya, yb, yc, xa, xb, xc, shade, shade, shade,
                                                        0, w, 0, 0, 0, w, z, z, z, texture);
            } else {
                m_rasteriser.fillTexturedTriangle(ya, yb, yc, xa, xb, xc, shade, shade, shade, 0, w,
                                                  0, 0, 0, w, z, z, z, texture);
            }
        };
        const std::int32_t l = Centre + x0, r = Centre + x1, t = Centre + y0, b = Centre + y1;
        // The triangles share the diagonal from bottom left to top right. The plane stays tied to
        // the centre whatever the quad's corners are, so a quad starting at x0 = 100 begins with
        // texel column 100.
        fill(t, b, t, l, l, r);
        fill(t, b, b, r, l, r);
    }

    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return m_raster[static_cast<std::size_t>((Centre + y) * Side + Centre + x)];
    }
    // Goes through getPixels, so it needs a texture that can be built; column and row must be
    // below m_size, as nothing is checked here.
    std::uint32_t texel(std::int32_t texture, std::int32_t column, std::int32_t row) {
        ErrorStatus status;
        const RasterPixels pixels = m_provider->getPixels(texture, status);
        return pixels[static_cast<std::size_t>(row * m_size + column)];
    }

    test::TextureTestArchives m_archives = test::TextureTestArchives::Sample();
    std::shared_ptr<TextureProvider> m_provider;
    std::int32_t m_size = 128;
    // The background has alpha 0, unlike pixels from the non-linear filler, so untouched pixels
    // can be told apart. m_rasteriser draws into this array and must be declared after it.
    RasterPixels m_raster = RasterPixels::Make(Side * Side, 0x00ABCDEFu);
    SoftwareRasteriser3D m_rasteriser{m_raster, Side, Side};
};

TEST_F(TexturedFill, MapsTexelsOntoThePlaneWithTheShade) {
    for (const std::int32_t size : {128, 64}) {
        SCOPED_TRACE(size);
        use(size);
        drawQuad(false, 0, 0, 0, size, size, 64);
        EXPECT_EQ(m_rasteriser.m_lowDetail, size == 64);
        for (std::int32_t r = 4; r < size; r += 8) {
            // The filler doubles the shade into a factor out of 256: shade 64 gives 128, half the
            // texel's value.
            for (std::int32_t c = 4; c < size; c += 8)
                ASSERT_EQ(at(c, r), Shaded(texel(0, c, r), 128)) << c << "," << r;
        }
    }
}

TEST_F(TexturedFill, TexelZeroIsTransparentUnlessTheTextureIsOpaque) {
    // Texture 2 is opaque with holes; texture 3's first layer has the same
    // holes and is not opaque.
    drawQuad(false, 3, 0, 0, 128, 128, 127);
    EXPECT_FALSE(m_rasteriser.m_textureOpaque);
    // A texel of 0 leaves the raster as it was, so the background shows through the hole.
    EXPECT_EQ(at(4, 4), 0x00ABCDEFu);
    EXPECT_EQ(at(20, 4), Shaded(texel(3, 20, 4), 254));
    drawQuad(false, 2, 0, 0, 128, 128, 127);
    EXPECT_TRUE(m_rasteriser.m_textureOpaque);
    // The opaque texture writes its holes as well: a texel of 0 shaded by anything is black, with
    // full alpha added.
    EXPECT_EQ(at(4, 4), 0xFF000000u);
}

TEST_F(TexturedFill, ShadeScalesChannels) {
    drawQuad(false, 0, 0, 0, 64, 64, 127);
    // The highest shade, 127, gives 254 of 256, so even full light darkens a texel slightly.
    EXPECT_EQ(at(4, 4), Shaded(texel(0, 4, 4), 254));
    drawQuad(false, 0, 0, 0, 64, 64, 0);
    EXPECT_EQ(at(4, 4), 0xFF000000u);
}

TEST_F(TexturedFill, NotReadyDrawsGouraudInTheAverageColour) {
    // Held before use() makes a new provider, so texture 1 can't have been built earlier.
    m_archives.sprites.hold(test::SampleTextureSpriteFirstId + 2);
    use(128);
    drawQuad(false, 1, 0, 0, 40, 40, 100);
    RasterPixels expected = RasterPixels::Make(Side * Side, 0x00ABCDEFu);
    SoftwareRasteriser3D reference(expected, Side, Side);
    // The fallback scales the lightness of the average colour by the shade, which gives an index
    // into the HSL palette.
    const std::int32_t colour = multiplyHslLightness(m_provider->getAverageColour(1), 100);
    // The same corners in the same order as drawQuad(0, 0, 40, 40), so both rasters cover exactly
    // the same pixels, diagonal included.
    reference.fillGouraudTriangle(Centre, Centre + 40, Centre, Centre, Centre, Centre + 40, colour,
                                  colour, colour);
    reference.fillGouraudTriangle(Centre, Centre + 40, Centre + 40, Centre + 40, Centre,
                                  Centre + 40, colour, colour, colour);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), m_raster.begin()));
    // Two untouched rasters would compare equal as well; this check proves that something was
    // drawn.
    EXPECT_EQ(at(10, 10), Rasteriser3D::getHslPalette()[colour]);
}

TEST_F(TexturedFill, ColumnsPastTheEdgeRepeatAndRowsWrap) {
    drawQuad(false, 0, 0, 0, 127, 127, 64);  // reference: inside the texture
    const std::uint32_t lastColumn = at(124, 20);
    const std::uint32_t row20 = at(60, 20);
    drawQuad(false, 0, 120, 0, 127 + 60, 127 + 40, 64);
    // Columns 136 and 176 lie past texel 127 and both show the last column's colour. Wrapping
    // would have shown columns 8 and 48.
    EXPECT_EQ(at(126 + 10, 20), lastColumn);
    EXPECT_EQ(at(126 + 50, 20), lastColumn);
    // Rows behave differently: screen row 148 is 20 past the edge of 128 and shows texel row 20
    // again.
    drawQuad(false, 0, 0, 100, 127, 127 + 60, 64);
    EXPECT_EQ(at(60, 128 + 20), row20);
}

TEST_F(TexturedFill, FiveOfEightPixelsUseOneGroup) {
    // A perspective plane: rows of 5 and 20 pixels from the same start
    // agree on their first five pixels.
    const auto strip = [&](std::int32_t width) {
        // The triangle is one pixel high, so it draws a single row. The depths 400, 700 and 430
        // differ, which makes the texture step change along that row.
        const std::int32_t y = Centre + 10, x = Centre + 3;
        m_rasteriser.fillTexturedTriangle(y, y + 1, y, x, x, x + width, 90, 90, 90, -40, 88, -40,
                                          -30, -30, 98, 400, 700, 430, 0);
    };
    strip(20);
    std::vector<std::uint32_t> wide(m_raster.begin() + (Centre + 10) * Side + Centre + 3,
                                    m_raster.begin() + (Centre + 10) * Side + Centre + 23);
    // Clearing in between keeps the pixels of the wide strip from passing for those of the short
    // one.
    std::fill(m_raster.begin(), m_raster.end(), 0u);
    strip(5);
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(m_raster[static_cast<std::size_t>((Centre + 10) * Side + Centre + 3 + i)],
                  wide[static_cast<std::size_t>(i)]);
    // The pixel after the fifth stays 0: a row ending inside a group of eight writes only its own
    // width.
    EXPECT_EQ(m_raster[static_cast<std::size_t>((Centre + 10) * Side + Centre + 8)], 0u);
}

TEST_F(TexturedFill, LinearVariantWritesAlphaZeroAndDoesNotClampColumns) {
    drawQuad(true, 0, 0, 0, 64, 64, 64);
    // Same colour as the other filler would give, but with alpha 0 in place of 0xFF.
    EXPECT_EQ(at(4, 4), Shaded(texel(0, 4, 4), 128, 0));
    // Screen column 148 lies past the edge and maps to 148 - 128 = 20.
    drawQuad(true, 0, 100, 0, 127 + 60, 64, 64);
    // Past the edge the column wraps to texel column 1, not 127.
    EXPECT_EQ(at(128 + 20, 4) & 0xFFFFFF, Shaded(texel(0, 20, 4), 128, 0));
}

TEST_F(TexturedFill, DegenerateAndExtremeTrianglesStayInBounds) {
    for (const bool linear : {false, true}) {
        // With clipping on, the fillers have to cut the columns that leave the raster; the
        // coordinates below depend on it.
        m_rasteriser.m_needsClipping = true;
        const auto fill = [&](auto... a) {
            if (linear)
                m_rasteriser.fillTexturedTriangleLinear(a...);
            else
                m_rasteriser.fillTexturedTriangle(a...);
        };
        // All three corners are on row 0, so the triangle has no height to divide by.
        fill(0, 0, 0, 0, 100, 200, 127, 0, 60, 0, 128, 0, 0, 0, 128, 512, 512, 512, 0);
        fill(-5000, 9000, 300, -7000, 8000, 100, 127, 0, 60, 2000000000, -2000000000, 5,
             -2000000000, 7, 2000000000, 1, 0, -1, 3);
        // Every plane value is 0, so the plane has no direction and no depth, and the shades lie
        // far outside 0 to 127.
        fill(0, 255, 100, 0, 10, 255, 500, -500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
        // An ordinary triangle, but the provider has no texture 99.
        fill(10, 200, 100, 0, 10, 255, 60, 60, 60, 0, 128, 0, 0, 0, 128, 512, 512, 512, 99);
    }
    // No pixel is compared: the test passes when every call has returned, for both variants.
    SUCCEED();
}

}  // namespace
}  // namespace mrth::tarnwick
