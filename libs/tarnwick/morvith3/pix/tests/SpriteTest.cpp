/*
 * Builds small sprites by hand, changes them, and compares their sizes, offsets and pixels with
 * values worked out beforehand. The stored pixels are a rectangle placed by its offset inside a
 * full image, so most cases check that the offset and the full size stay in step with the pixels.
 * Pixel value 0 stands for empty throughout. Where an edit must leave another holder or the source
 * alone, the test takes a snapshot first and compares it afterwards. The last two cases do the
 * same for palette sprites, whose pixels are indices.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// A w x h sprite whose pixel (x, y) is 0xFF000000 | (y << 8) | (x + 1),
// trimmed at (x offset, y offset) inside a full image.
Sprite Numbered(std::int32_t w, std::int32_t h, std::int32_t xOffset = 0, std::int32_t yOffset = 0,
                std::int32_t fullWidth = 0, std::int32_t fullHeight = 0) {
    // x + 1 and the set alpha keep each stored pixel distinct and non-zero, so a 0 found later can
    // only be padding.
    Sprite sprite(w, h);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            sprite.m_pixels[static_cast<std::size_t>(y * w + x)] =
                0xFF000000u | static_cast<std::uint32_t>(y) << 8 |
                static_cast<std::uint32_t>(x + 1);
        }
    }
    sprite.m_xOffset = xOffset;
    sprite.m_yOffset = yOffset;
    // The default full size is w x h without the offset, so a caller that passes an offset must
    // pass a full size that has room for it.
    sprite.m_fullWidth = fullWidth > 0 ? fullWidth : w;
    sprite.m_fullHeight = fullHeight > 0 ? fullHeight : h;
    return sprite;
}

// Copies the values out, so the snapshot does not follow later edits to the sprite's own array.
std::vector<std::uint32_t> PixelsOf(const Sprite& sprite) {
    return {sprite.m_pixels.begin(), sprite.m_pixels.end()};
}

TEST(Sprite, PadTrimmedGrowsWithinTheFullImage) {
    Sprite sprite = Numbered(10, 10, 1, 0, 20, 12);
    sprite.padTrimmed(2);
    EXPECT_EQ(sprite.m_width, 13);   // one on the left, two on the right
    EXPECT_EQ(sprite.m_height, 12);  // none at the top, two at the bottom
    EXPECT_EQ(sprite.m_xOffset, 0);
    EXPECT_EQ(sprite.m_yOffset, 0);
    EXPECT_EQ(sprite.pixel(1, 0), 0xFF000001u);
    EXPECT_EQ(sprite.pixel(10, 9), 0xFF00090Au);
    EXPECT_EQ(sprite.pixel(0, 0), 0u);
    EXPECT_EQ(sprite.pixel(12, 11), 0u);

    // Each side grows by the smaller of 3 and the room left: 14 and 7 on the left and top give 3
    // each, 20 - 14 - 4 = 2 on the right, 12 - 7 - 4 = 1 at the bottom.
    Sprite nearEdge = Numbered(4, 4, 14, 7, 20, 12);
    nearEdge.padTrimmed(3);
    EXPECT_EQ(nearEdge.m_xOffset, 11);
    EXPECT_EQ(nearEdge.m_width, 3 + 4 + 2);
    EXPECT_EQ(nearEdge.m_height, 3 + 4 + 1);

    for (const std::int32_t n : {0, -1}) {
        Sprite unchanged = Numbered(4, 4, 2, 2, 8, 8);
        unchanged.padTrimmed(n);
        EXPECT_EQ(unchanged.m_width, 4);
        EXPECT_EQ(unchanged.m_xOffset, 2);
    }
}

TEST(Sprite, PadLeavesASecondHolderOfTheOldArrayIntact) {
    Sprite sprite = Numbered(3, 2, 1, 1, 5, 4);
    const SharedArray<std::uint32_t> held = sprite.m_pixels;
    const std::vector<std::uint32_t> before = PixelsOf(sprite);
    // pad first expands to the full 5 x 4 and then adds 2 on each side, giving 9 x 8 with nothing
    // trimmed any more.
    sprite.pad(2);
    EXPECT_EQ(sprite.m_width, 9);
    EXPECT_EQ(sprite.m_height, 8);
    EXPECT_EQ(sprite.m_fullWidth, 9);
    EXPECT_EQ(sprite.m_fullHeight, 8);
    EXPECT_EQ(sprite.m_xOffset, 0);
    EXPECT_EQ(sprite.pixel(3, 3), 0xFF000001u);  // 2 of padding + offset 1
    EXPECT_THAT(held, ElementsAreArray(before));

    for (const std::int32_t n : {0, -1}) {
        Sprite trimmed = Numbered(3, 2, 1, 1, 5, 4);
        trimmed.pad(n);  // not even expanded
        EXPECT_EQ(trimmed.m_width, 3);
        EXPECT_EQ(trimmed.m_xOffset, 1);
    }
}

TEST(Sprite, OutlineIsOnePixelWideAndShadowMovesTheShape) {
    // Only the pixels of interest are set here and below, so these cases rely on a new sprite
    // starting as all zeros.
    Sprite dot(5, 5);
    dot.m_pixels[12] = 0xFFFFFFFF;  // centre
    dot.outline(0xFF00FF00);
    std::vector<std::uint32_t> expected(25, 0);
    expected[12] = 0xFFFFFFFF;
    // Index 12 is (2, 2) in a row of 5, so these are the pixels above, left, right and below. The
    // diagonals 6, 8, 16 and 18 must stay 0.
    for (const int i : {7, 11, 13, 17}) expected[static_cast<std::size_t>(i)] = 0xFF00FF00;
    EXPECT_THAT(dot.m_pixels, ElementsAreArray(expected));
    // At the edges nothing wraps round to the next row, and a column of
    // one pixel's width has only the pixels above and below.
    Sprite edge(3, 2);
    // Index 2, the end of the top row, lies just before index 3 in memory but is no neighbour of
    // it, so it must stay 0.
    edge.m_pixels[3] = 9;  // bottom left
    edge.outline(5);
    EXPECT_THAT(edge.m_pixels, ElementsAre(5u, 0u, 0u, 9u, 5u, 0u));
    Sprite column(1, 3);
    column.m_pixels[1] = 9;
    column.outline(5);
    EXPECT_THAT(column.m_pixels, ElementsAre(5u, 9u, 5u));

    Sprite corner(3, 3);
    corner.m_pixels[0] = 0xFFFFFFFF;
    // The shadow falls one right and one down, from index 0 to 1 * 3 + 1 = 4. Index 8 staying 0
    // shows that the shadow pixel casts no shadow itself.
    corner.shadow(0xFF202020);
    EXPECT_THAT(corner.m_pixels, ElementsAre(0xFFFFFFFFu, 0u, 0u, 0u, 0xFF202020u, 0u, 0u, 0u, 0u));

    // The shadow is the shape as it was, moved: a diagonal does not smear.
    Sprite diagonal(3, 3);
    diagonal.m_pixels[0] = 1;
    diagonal.m_pixels[4] = 1;
    // The shadow of index 0 lands on index 4, which is already set and keeps its 1; only the
    // shadow of index 4 reaches an empty pixel, index 8.
    diagonal.shadow(7);
    EXPECT_THAT(diagonal.m_pixels, ElementsAre(1u, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 7u));
}

TEST(Sprite, MirrorAndFlipTwiceAreTheIdentity) {
    Sprite sprite = Numbered(3, 2, 1, 2, 7, 6);
    const std::vector<std::uint32_t> before = PixelsOf(sprite);
    sprite.mirror();
    // The right margin becomes the left one: 7 - 3 - 1 = 3.
    EXPECT_EQ(sprite.m_xOffset, 3);
    EXPECT_EQ(sprite.pixel(0, 0), 0xFF000003u);
    sprite.mirror();
    EXPECT_EQ(sprite.m_xOffset, 1);
    EXPECT_EQ(PixelsOf(sprite), before);

    sprite.flipVertical();
    EXPECT_EQ(sprite.m_yOffset, 2);  // 6 - 2 - 2
    EXPECT_EQ(sprite.pixel(0, 0), 0xFF000101u);
    sprite.flipVertical();
    EXPECT_EQ(PixelsOf(sprite), before);

    const std::shared_ptr<Sprite> mirrored = sprite.mirroredCopy();
    EXPECT_EQ(mirrored->m_xOffset, 3);
    EXPECT_EQ(mirrored->pixel(2, 1), 0xFF000101u);
    EXPECT_EQ(PixelsOf(sprite), before);  // the source is unchanged
}

TEST(Sprite, CopiesAndFullSize) {
    const Sprite sprite = Numbered(2, 2, 1, 1, 4, 3);
    const std::shared_ptr<Sprite> copy = sprite.copy();
    EXPECT_EQ(PixelsOf(*copy), PixelsOf(sprite));
    EXPECT_EQ(copy->m_fullWidth, 4);
    // Writing through the copy must not reach the source, so the copy needs an array of its own.
    copy->m_pixels[0] = 5;
    EXPECT_EQ(sprite.pixel(0, 0), 0xFF000001u);

    const std::shared_ptr<Sprite> full = sprite.toFullSize();
    EXPECT_EQ(full->m_width, 4);
    EXPECT_EQ(full->m_height, 3);
    EXPECT_EQ(full->m_xOffset, 0);
    EXPECT_THAT(full->m_pixels, ElementsAre(0u, 0u, 0u, 0u,                    //
                                            0u, 0xFF000001u, 0xFF000002u, 0u,  //
                                            0u, 0xFF000101u, 0xFF000102u, 0u));
    Sprite expanded = sprite;
    expanded.expandToFullSize();
    EXPECT_EQ(PixelsOf(expanded), PixelsOf(*full));

    expanded.reset(2, 1);
    EXPECT_THAT(expanded.m_pixels, ElementsAre(0u, 0u));
    EXPECT_EQ(expanded.m_fullWidth, 2);

    // With no stored pixels the first three calls have nothing to change, yet pad still adds its
    // border: 0 + 2 by 5 + 2.
    Sprite empty(0, 5);
    empty.outline(1);
    empty.shadow(1);
    empty.mirror();
    empty.pad(1);
    EXPECT_EQ(empty.m_width, 2);
    EXPECT_EQ(empty.m_height, 7);
}

TEST(Sprite, MultiplyColourNeverMakesAPixelTransparent) {
    Sprite sprite(3, 1);
    sprite.m_pixels[0] = 0xFF808080;
    sprite.m_pixels[2] = 0x80FF4020;
    Sprite black = sprite;
    // black gets its own array because sprite's original pixels are needed again for the second
    // multiplication.
    black.m_pixels = SharedArray<std::uint32_t>::Make(3);
    std::copy(sprite.m_pixels.begin(), sprite.m_pixels.end(), black.m_pixels.begin());
    black.multiplyColour(0x000000);
    // A product of 0 would read as empty, so it becomes 1, while the pixel that was already 0
    // stays 0.
    EXPECT_THAT(black.m_pixels, ElementsAre(1u, 0u, 1u));
    sprite.multiplyColour(0xFF8000);
    // The alpha is dropped and each channel is scaled by 255ths: 0x80 * 0x80 / 255 = 0x40, and
    // 0x80 * 0xFF / 255 stays 0x80, where dividing by 256 would give 0x7F.
    EXPECT_THAT(sprite.m_pixels, ElementsAre(0x00804000u, 0u, 0x00FF2000u));
}

TEST(IndexedSprite, OffsetPaletteClampsAndKeepsAlpha) {
    IndexedSprite sprite;
    sprite.m_palette = SharedArray<std::uint32_t>::Make(3);
    sprite.m_palette[0] = 0x00000000;
    sprite.m_palette[1] = 0x80F01008;
    sprite.m_palette[2] = 0xFF7F7F7F;
    sprite.offsetPalette(20, -20, 0);
    // In entry 1, red 0xF0 + 20 stops at 0xFF and green 0x10 - 20 stops at 0. Entry 0 is shifted
    // as well, but its alpha stays 0.
    EXPECT_THAT(sprite.m_palette, ElementsAre(0x00140000u, 0x80FF0008u, 0xFF936B7Fu));
}

TEST(IndexedSprite, ExpandToFullSize) {
    IndexedSprite sprite;
    sprite.m_indices = {1, 2, 3, 4};
    sprite.m_width = sprite.m_height = 2;
    sprite.m_xOffset = 1;
    sprite.m_yOffset = 0;
    sprite.m_fullWidth = 3;
    sprite.m_fullHeight = 2;
    sprite.expandToFullSize();
    // The new left column is filled with index 0, and each row of two moves one to the right.
    EXPECT_EQ(sprite.m_indices, (std::vector<std::uint8_t>{0, 1, 2, 0, 3, 4}));
    EXPECT_EQ(sprite.m_width, 3);
    EXPECT_EQ(sprite.m_xOffset, 0);
}

}  // namespace
}  // namespace mrth::tarnwick
