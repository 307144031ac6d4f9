/*
 * Checks the overlay masks of shaped floor tiles, first as raw masks and then as painted tiles.
 * Rows turns a built mask into text, and DrawnTile paints through a software toolkit and reads the
 * raster back in the same notation, so the drawing tests can use the masks as their expected
 * result. Masks exist only after get() has run on a set with a usable tile size, so the tests call
 * it before they read or draw. The last test compares the whole set with a stored image.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/SharedArray.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/worldmap/OverlayShapeMasks.h"
#include "testsupport/GoldenFile.h"
#include "worldmapinfo/MaskAtlas.h"

namespace mrth::tarnwick {
namespace {

// Mask k as rows of '#' (overlay) and '.' (underlay).
std::vector<std::string> Rows(const OverlayShapeMasks& masks, std::int32_t shape,
                              std::int32_t rotation) {
    // Shapes count from 1 and each rotation holds eight masks: shape 2 at rotation 1 is mask 9,
    // and shape 8 at rotation 3 is 31, the last.
    const auto mask = masks.mask(shape - 1 + 8 * rotation);
    const auto n = static_cast<std::size_t>(masks.tileSize());
    std::vector<std::string> rows(n);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = 0; c < n; ++c) rows[r] += mask[r * n + c] == 0 ? '.' : '#';
    }
    return rows;
}

using Rows4 = std::vector<std::string>;

TEST(OverlayShapeMasks, BuiltOnceOnFirstUse) {
    OverlayShapeMasks masks(4);
    EXPECT_FALSE(masks.isBuilt());
    // Reading before get() gives an empty mask and builds nothing.
    EXPECT_TRUE(masks.mask(0).empty());
    masks.get();
    ASSERT_TRUE(masks.isBuilt());
    EXPECT_EQ(masks.mask(31).size(), 16u);
    EXPECT_TRUE(masks.mask(32).empty());
    EXPECT_TRUE(masks.mask(-1).empty());
    // With a tile size of 0 there is nothing to build, so the set stays unbuilt even after get().
    OverlayShapeMasks none(0);
    none.get();
    EXPECT_FALSE(none.isBuilt());
}

TEST(OverlayShapeMasks, AtOnePixelEveryMaskIsOverlay) {
    OverlayShapeMasks masks(1);
    masks.get();
    for (std::int32_t k = 0; k < OverlayShapeMasks::MaskCount; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(masks.mask(k).size(), 1u);
        EXPECT_EQ(masks.mask(k)[0], 255);
    }
}

TEST(OverlayShapeMasks, ShapesAtFourPixels) {
    OverlayShapeMasks masks(4);
    masks.get();
    // Shape 1 at rotation 0: row r covers columns 0..r.
    EXPECT_EQ(Rows(masks, 1, 0), (Rows4{"#...", "##..", "###.", "####"}));
    // Shape 6 takes the middle column (and row) on both sides: three
    // columns at rotation 0, two at rotation 2.
    EXPECT_EQ(Rows(masks, 6, 0), (Rows4{"###.", "###.", "###.", "###."}));
    EXPECT_EQ(Rows(masks, 6, 2), (Rows4{"..##", "..##", "..##", "..##"}));
    // Row 2 is the shared one here: rotation 1 covers rows 0 to 2 and rotation 3 rows 2 to 3.
    EXPECT_EQ(Rows(masks, 6, 1), (Rows4{"####", "####", "####", "...."}));
    EXPECT_EQ(Rows(masks, 6, 3), (Rows4{"....", "....", "####", "####"}));
    EXPECT_EQ(Rows(masks, 2, 0), (Rows4{"##..", "##..", "#...", "#..."}));
    EXPECT_EQ(Rows(masks, 7, 0), (Rows4{"....", "....", "#...", "##.."}));
    // Not the complement of shape 7. Both cover the two pixels on the diagonal, (2, 0) and (3, 1)
    // as row and column; shape 8 leaves out only the corner (3, 0).
    EXPECT_EQ(Rows(masks, 8, 0), (Rows4{"####", "####", "####", ".###"}));
}

// A square raster with a toolkit that paints into it. m_raster must stay declared before
// m_toolkit, which is constructed from it.
class DrawnTile {
public:
    explicit DrawnTile(std::int32_t size)
        : m_size(size),
          m_raster(SharedArray<std::uint32_t>::Make(static_cast<std::size_t>(size * size))),
          m_toolkit(m_raster, size, size) {}

    std::vector<std::string> draw(const OverlayShapeMasks& masks, std::int32_t shape,
                                  std::int32_t rotation, std::int32_t cell) {
        // Clears what the last draw left. 0 is neither Under nor Over, so a pixel that drawTile
        // skips comes out as a space.
        for (std::uint32_t& pixel : m_raster) pixel = 0;
        masks.drawTile(0, 0, Under, Over, cell, cell, shape, rotation, m_toolkit);
        std::vector<std::string> rows(static_cast<std::size_t>(m_size));
        for (std::int32_t r = 0; r < m_size; ++r) {
            for (std::int32_t c = 0; c < m_size; ++c) {
                const std::uint32_t pixel = m_raster[static_cast<std::size_t>(r * m_size + c)];
                rows[static_cast<std::size_t>(r)] += pixel == Over    ? '#'
                                                     : pixel == Under ? '.'
                                                                      : ' ';
            }
        }
        return rows;
    }

    static constexpr std::uint32_t Under = 0xFF102030;
    static constexpr std::uint32_t Over = 0xFFA0B0C0;

private:
    std::int32_t m_size;
    SharedArray<std::uint32_t> m_raster;
    SoftwarePixToolkit m_toolkit;
};

// Shapes 9 to 11 borrow masks 1 and 8 turned a step; shape 0, shapes past
// 11 and a set not built draw nothing.
TEST(OverlayShapeMasks, DrawTileMapsShapesNineToElevenAndSkipsTheRest) {
    OverlayShapeMasks masks(4);
    masks.get();
    DrawnTile tile(4);
    for (std::int32_t rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(rotation);
        for (std::int32_t shape = 1; shape <= 8; ++shape)
            EXPECT_EQ(tile.draw(masks, shape, rotation, 4), Rows(masks, shape, rotation));
        EXPECT_EQ(tile.draw(masks, 9, rotation, 4), Rows(masks, 1, (rotation + 1) & 3));
        // Adding 3 and masking steps one rotation back without going negative: rotation 0 uses 3,
        // and rotation 1 uses 0.
        EXPECT_EQ(tile.draw(masks, 10, rotation, 4), Rows(masks, 1, (rotation + 3) & 3));
        EXPECT_EQ(tile.draw(masks, 11, rotation, 4), Rows(masks, 8, (rotation + 3) & 3));
    }
    const Rows4 blank{"    ", "    ", "    ", "    "};
    for (const std::int32_t shape : {0, 12, 63, -1})
        EXPECT_EQ(tile.draw(masks, shape, 0, 4), blank);
    // get() is left out on purpose, so a shape that is otherwise valid has no mask to draw from.
    const OverlayShapeMasks unbuilt(4);
    EXPECT_EQ(tile.draw(unbuilt, 1, 0, 4), blank);
}

TEST(OverlayShapeMasks, ACellLargerThanTheMaskRepeatsIt) {
    OverlayShapeMasks masks(2);
    masks.get();
    DrawnTile tile(4);
    // Shape 1 at rotation 0 and two pixels: "#." over "##".
    EXPECT_EQ(tile.draw(masks, 1, 0, 4), (Rows4{"#.#.", "####", "#.#.", "####"}));
}

// The 32 masks at eight pixels, as the atlas the tool writes, against the
// committed golden image. After an intended change, rewrite it with
// MRTH_UPDATE_GOLDEN=1 in the environment.
TEST(OverlayShapeMasks, TheAtlasAtEightPixelsEqualsItsGoldenImage) {
    // Eight masks across and four down, each taking 8 pixels and one more, with one extra pixel at
    // the end: 73 by 37.
    const test::MaskAtlas atlas = test::BuildMaskAtlas(8);
    EXPECT_EQ(atlas.width, 8 * 9 + 1);
    EXPECT_EQ(atlas.height, 4 * 9 + 1);
    const std::vector<std::uint8_t> png = test::MaskAtlasPng(8);
    const std::string path = std::string(MRTH_SOURCE_DIR) +
                             "/libs/tarnwick/morvith3/worldmap/tests/golden/mask-atlas.png";
    const std::string golden = test::GoldenText(path, std::string(png.begin(), png.end()));
    ASSERT_FALSE(golden.empty()) << path;
    // The golden is decoded and compared by pixel, so a PNG that is encoded differently but holds
    // the same image still passes.
    const std::vector<std::uint32_t> expected = test::PngArgb(
        std::vector<std::uint8_t>(golden.begin(), golden.end()), atlas.width, atlas.height);
    ASSERT_EQ(expected.size(), atlas.pixels.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The counter rises only on a mismatch, because && skips it for equal pixels. The first
        // five are reported one by one and the rest only counted.
        if (atlas.pixels[i] != expected[i] && differing++ < 5) {
            ADD_FAILURE() << "pixel (" << i % static_cast<std::size_t>(atlas.width) << ", "
                          << i / static_cast<std::size_t>(atlas.width) << ") " << std::hex
                          << atlas.pixels[i] << " where the golden has " << expected[i];
        }
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
