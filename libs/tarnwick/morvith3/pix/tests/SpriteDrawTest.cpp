// The sprite slots' rules, case by case, and the equivalences between them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tarnwick/morvith3/pix/BlendOver.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/pix/TurnedSamples.h"
#include "tarnwick/morvith3/pix/tests/ToolkitFixture.h"

namespace mrth::tarnwick {
namespace {

using test::SmallRaster;

// A sprite of the given pixels, row-major, trimmed to (x, y) of a full
// image of fullWidth x fullHeight.
Sprite MakeSprite(std::int32_t width, std::int32_t height, std::vector<std::uint32_t> pixels,
                  std::int32_t x = 0, std::int32_t y = 0, std::int32_t fullWidth = 0,
                  std::int32_t fullHeight = 0) {
    Sprite sprite(width, height);
    for (std::size_t i = 0; i < pixels.size(); ++i) sprite.m_pixels[i] = pixels[i];
    sprite.m_xOffset = x;
    sprite.m_yOffset = y;
    sprite.m_fullWidth = fullWidth == 0 ? width + x : fullWidth;
    sprite.m_fullHeight = fullHeight == 0 ? height + y : fullHeight;
    return sprite;
}

// Distinct opaque colours, 0 where (x + y) % 5 == 4.
Sprite NumberedDrawSprite(std::int32_t width, std::int32_t height, std::int32_t x = 0, std::int32_t y = 0,
                std::int32_t fullWidth = 0, std::int32_t fullHeight = 0) {
    std::vector<std::uint32_t> pixels;
    for (std::int32_t row = 0; row < height; ++row) {
        for (std::int32_t column = 0; column < width; ++column) {
            pixels.push_back((row + column) % 5 == 4 ? 0
                                                     : 0xFF000000u | static_cast<std::uint32_t>(
                                                                         row * 256 + column + 1));
        }
    }
    return MakeSprite(width, height, pixels, x, y, fullWidth, fullHeight);
}

TEST(SpriteDraw, UnscaledDrawsPlaceAndCombinePixels) {
    SmallRaster raster(20, 20, 0xFF909090u);
    PixToolkit& t = raster.toolkit();
    // Offset 3 puts the first stored column at x = 13; a half-transparent
    // pixel is written as it is.
    const Sprite one = MakeSprite(2, 1, {0x80123456u, 0}, 3, 0, 6, 1);
    t.DrawSprite(one, 10, 10);
    EXPECT_EQ(raster.at(13, 10), 0x80123456u);
    EXPECT_EQ(raster.at(14, 10), 0xFF909090u);
    t.BlitSprite(one, 10, 11);
    EXPECT_EQ(raster.at(14, 11), 0u);

    const Sprite grey = MakeSprite(1, 1, {0xFF808080u});
    t.DrawSpriteAdditive(grey, 0, 0, 255);
    EXPECT_EQ(raster.at(0, 0), 0xFEFFFFFFu);
    t.DrawSpriteAdditive(grey, 1, 0, 0);  // alpha 0 still runs the blend
    EXPECT_EQ(raster.at(1, 0), BlendOverFilled(0xFF909090u, 0xFF808080u, 0));
    t.DrawSpriteAdditive(grey, 2, 0, 100);
    EXPECT_EQ(raster.at(2, 0), BlendOverFilled(0xFF909090u, 0xFF808080u, 100));

    t.DrawSpriteRecoloured(grey, 3, 0, 0xFF0000);
    EXPECT_EQ(raster.at(3, 0), 0xFF7F0000u);
    t.DrawSpriteRecoloured(MakeSprite(1, 1, {0xFF808081u}), 4, 0, 0xFF0000);
    EXPECT_EQ(raster.at(4, 0), 0xFF808081u);

    // Tint: s x a / 256 + c x (255 - a) / 256 per channel, opaque.
    t.DrawSpriteTinted(MakeSprite(1, 1, {0x10204080u}), 5, 0, 128, 0xFFFFFF);
    EXPECT_EQ(raster.at(5, 0), 0xFF000000u | (0x20 * 128 / 256 + 126) << 16 |
                                   (0x40 * 128 / 256 + 126) << 8 | (0x80 * 128 / 256 + 126));
    // Alpha: over empty the colour with alpha on top, over opaque a blend.
    raster.fill(0);
    t.FillRect(0, 1, 20, 1, 0x203040);
    const Sprite red = MakeSprite(1, 1, {0xFFFF0000u});
    t.DrawSpriteAlpha(red, 0, 0, 100);
    t.DrawSpriteAlpha(red, 0, 1, 100);
    EXPECT_EQ(raster.at(0, 0), 0x64FF0000u);
    EXPECT_EQ(raster.at(0, 1), BlendOver(0xFF203040u, 0xFF0000, 100));
    t.DrawSpriteAlpha(red, 1, 0, 0);
    EXPECT_EQ(raster.at(1, 0), 0u);

    IndexedSprite indexed;
    indexed.m_indices = {0, 1, 2, 0};
    indexed.m_palette = SharedArray<std::uint32_t>::Make(3);
    indexed.m_palette[1] = 0xFF111111u;
    indexed.m_palette[2] = 0xFF222222u;
    indexed.m_width = indexed.m_height = 2;
    indexed.m_fullWidth = indexed.m_fullHeight = 2;
    raster.fill(7);
    t.DrawIndexedSprite(indexed, 10, 10);
    EXPECT_EQ(raster.at(10, 10), 7u);
    EXPECT_EQ(raster.at(11, 10), 0xFF111111u);
    EXPECT_EQ(raster.at(10, 11), 0xFF222222u);
    t.DrawIndexedSpriteScaled(indexed, 0, 0, 4, 4);
    EXPECT_EQ(raster.at(3, 0), 0xFF111111u);
    EXPECT_EQ(raster.at(1, 3), 0xFF222222u);
    EXPECT_EQ(raster.at(0, 0), 7u);
}

// Rows long enough for the wide kernels: whole groups opaque, transparent
// and mixed, then a tail shorter than a group; nothing outside the sprite
// is touched.
TEST(SpriteDraw, TransparentPixelsOfLongRowsLeaveTheCanvas) {
    constexpr std::int32_t Width = 27;
    constexpr std::uint32_t Background = 0xFF909090u;
    std::vector<std::uint32_t> pixels;
    for (std::int32_t row = 0; row < 3; ++row) {
        for (std::int32_t column = 0; column < Width; ++column) {
            const bool clear = (row == 1 && (column % 8 == 3 || (column >= 8 && column < 16))) ||
                               (row == 2 && column % 2 == 1);
            pixels.push_back(clear ? 0 : 0xFF000000u | static_cast<std::uint32_t>(row * 64 + column + 1));
        }
    }
    const Sprite sprite = MakeSprite(Width, 3, pixels);
    SmallRaster raster(Width + 5, 5, Background);
    raster.toolkit().DrawSprite(sprite, 2, 1);
    for (std::int32_t y = 0; y < 5; ++y) {
        for (std::int32_t x = 0; x < Width + 5; ++x) {
            const bool inside = x >= 2 && x < Width + 2 && y >= 1 && y < 4;
            const std::uint32_t source =
                inside ? pixels[static_cast<std::size_t>((y - 1) * Width + x - 2)] : 0;
            ASSERT_EQ(raster.at(x, y), source != 0 ? source : Background) << x << ", " << y;
        }
    }
}

TEST(SpriteDraw, RegionsFlipCutAndStartAtTheStoredPixels) {
    const Sprite strip = MakeSprite(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, 4, 2);
    struct Case {
        std::int32_t orientation;
        std::int32_t sourceWidth;
        std::vector<std::uint32_t> row0;
        std::vector<std::uint32_t> row1;
    };
    const Case cases[] = {{0, 4, {1, 2, 3, 4}, {5, 6, 7, 8}},
                          {1, 4, {5, 6, 7, 8}, {1, 2, 3, 4}},
                          {2, 4, {4, 3, 2, 1}, {8, 7, 6, 5}},
                          {3, -1, {8, 7, 6, 5}, {4, 3, 2, 1}},
                          {7, -1, {1, 2, 3, 4}, {5, 6, 7, 8}}};
    // Source alpha 0 leaves the destination: make every pixel opaque.
    Sprite opaque = strip;
    opaque.m_pixels = SharedArray<std::uint32_t>::Make(8);
    for (std::size_t i = 0; i < 8; ++i) opaque.m_pixels[i] = 0xFF000000u | strip.m_pixels[i];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        SmallRaster raster(6, 3);
        raster.toolkit().DrawSpriteRegion(opaque, 1, 1, 0, 0, c.sourceWidth, 2, 255, c.orientation);
        for (std::int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(raster.at(1 + x, 1), 0xFF000000u | c.row0[x]);
            EXPECT_EQ(raster.at(1 + x, 2), 0xFF000000u | c.row1[x]);
        }
    }
    // Mirrored after the clip: the left column shows the clipped region's last.
    SmallRaster clipped(6, 3);
    clipped.toolkit().SetClip(2, 0, 6, 3);
    clipped.toolkit().DrawSpriteRegion(opaque, 0, 0, 0, 0, 4, 1, 255, 2);
    EXPECT_EQ(clipped.at(2, 0), 0xFF000004u);
    EXPECT_EQ(clipped.at(3, 0), 0xFF000003u);
    EXPECT_EQ(clipped.at(4, 0), 0u);

    // A region starting left of and above the stored pixels starts at them,
    // the destination moved to match; the alpha scales the source alpha.
    const Sprite trimmed = MakeSprite(2, 2, {0xFF0000AAu, 0x800000BBu, 0xFF0000CCu, 0}, 3, 2, 8, 6);
    SmallRaster moved(10, 10, 0xFF000000u);
    moved.toolkit().DrawSpriteRegion(trimmed, 0, 0, 1, 1, -1, -1, 255, 0);
    EXPECT_EQ(moved.changed(0xFF000000u), (std::set<std::pair<int, int>>{{2, 1}, {3, 1}, {2, 2}}));
    EXPECT_EQ(moved.at(2, 1), 0xFF0000AAu);
    EXPECT_EQ(moved.at(3, 1), BlendOverFilled(0xFF000000u, 0xBB, 0x80));
    moved.fill(0xFF000000u);
    moved.toolkit().DrawSpriteRegion(trimmed, 0, 0, 3, 2, -1, -1, 128, 0);
    EXPECT_EQ(moved.at(0, 0), BlendOverFilled(0xFF000000u, 0xAA, 0xFF * 128 / 256));
}

TEST(SpriteDraw, ScalingDownscalingAndMasks) {
    // Scaled up twice with an offset: the stored pixel (0, 0) covers
    // destination (2..3, 2..3).
    const Sprite dot = MakeSprite(1, 1, {0xFF00FF00u}, 1, 1, 2, 2);
    SmallRaster up(8, 8);
    up.toolkit().DrawSpriteScaled(dot, 0, 0, 4, 4);
    EXPECT_EQ(up.changed(0), (std::set<std::pair<int, int>>{{2, 2}, {3, 2}, {2, 3}, {3, 3}}));
    // Stretches past 65536 times, or of an empty image, draw nothing.
    up.fill(0);
    up.toolkit().DrawSpriteScaled(dot, 0, 0, 2 * 65536 + 1, 4);
    up.toolkit().DrawSpriteScaled(MakeSprite(0, 0, {}, 0, 0, 0, 0), 0, 0, 4, 4);
    up.toolkit().DrawSpriteScaledAlpha(dot, 0, 0, 4, 4, 0);
    EXPECT_TRUE(up.changed(0).empty());

    // Downscaled to half: a full 2 x 2 block shows, opaque; one pixel of
    // four does not (256 of 1024).
    const Sprite block = MakeSprite(2, 2, {0x80102030u, 0x80102030u, 0x80102030u, 0x80102030u});
    const Sprite lone = MakeSprite(2, 2, {0xFF102030u, 0, 0, 0});
    SmallRaster down(2, 1, 5);
    down.toolkit().DrawSpriteDownscaled(block, 0, 0, 1, 1);
    down.toolkit().DrawSpriteDownscaled(lone, 1, 0, 1, 1);
    EXPECT_EQ(down.at(0, 0), 0xFF102030u);
    EXPECT_EQ(down.at(1, 0), 5u);
    down.toolkit().DrawSpriteDownscaled(block, 0, 0, 0, 0);
    down.toolkit().DrawSpriteDownscaled(block, 0, 0, 3, 1);  // larger than the image

    // Masked: the sprite's row i uses mask row my + i; the clip is ignored
    // but the raster is not (column 5 is past it).
    const Sprite square = NumberedDrawSprite(3, 3);
    SmallRaster masked(5, 6);
    masked.toolkit().SetClip(0, 0, 1, 1);
    const std::vector<std::int32_t> starts = {0, 2, 1, 0};
    const std::vector<std::int32_t> lengths = {0, 2, 9, 1};
    masked.toolkit().DrawSpriteMasked(square, 1, 1, 2, 2, 4, 4, starts, lengths);
    EXPECT_EQ(masked.changed(0), (std::set<std::pair<int, int>>{{4, 3}, {3, 4}, {4, 4}}));
    EXPECT_EQ(masked.at(4, 3), square.pixel(1, 0));
    EXPECT_EQ(masked.at(3, 4), square.pixel(0, 1));
}

TEST(SpriteDraw, RotationsSampleAndSkip) {
    // Masked rotation at angle 0, zoom 256: a straight copy around the anchor
    // where the samples inside the sprite are written and the one outside
    // leaves its pixel, the next landing one further on.
    const Sprite row = MakeSprite(2, 1, {0xFF0000AAu, 0xFF0000BBu});
    SmallRaster raster(6, 1, 9);
    const std::vector<std::int32_t> starts = {0};
    const std::vector<std::int32_t> lengths = {4};
    // u = i - 2: samples x = -1 (outside the stored row... element -1), 0, 1, 2 (element 2:
    // outside).
    raster.toolkit().DrawSpriteRotatedMasked(row, 0, 0, 4, 1, 1, 0, 0, 256, starts, lengths);
    EXPECT_EQ(raster.at(0, 0), 9u);
    EXPECT_EQ(raster.at(1, 0), 0xFF0000AAu);
    EXPECT_EQ(raster.at(2, 0), 0xFF0000BBu);
    EXPECT_EQ(raster.at(3, 0), 9u);

    // Half a turn mirrors both ways; zero samples are skipped.
    const Sprite square = NumberedDrawSprite(3, 3);
    SmallRaster turned(3, 3, 9);
    turned.toolkit().DrawSpriteRotated(square, 0, 0, 3, 3, 1, 1, 3.14159265358979, 256);
    EXPECT_EQ(square.pixel(2, 2), 0u);
    EXPECT_EQ(turned.at(0, 0), 9u);
    EXPECT_EQ(turned.at(2, 1), square.pixel(0, 1));
    EXPECT_EQ(turned.at(2, 2), square.pixel(0, 0));

    // Rotate-scale: opaque black stays opaque black; half alpha blends.
    SmallRaster scaled(4, 4, 0xFFFFFFFFu);
    const Sprite black = MakeSprite(2, 2, {0xFF000000u, 0x80000000u, 0, 0xFF000000u});
    scaled.toolkit().DrawSpriteRotatedScaled(black, 16, 16, 32, 32, 0, 4096);
    EXPECT_EQ(scaled.at(1, 1), 0xFF000000u);
    EXPECT_EQ(scaled.at(2, 1), BlendOverFilled(0xFFFFFFFFu, 0, 0x80));
    EXPECT_EQ(scaled.at(1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(scaled.at(2, 2), 0xFF000000u);
    // A quarter turn: the bottom row runs up the right-hand column.
    SmallRaster quarter(4, 4);
    const Sprite two = MakeSprite(2, 2, {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u});
    quarter.toolkit().DrawSpriteRotatedScaled(two, 16, 16, 32, 32, 16384, 4096);
    EXPECT_EQ(quarter.changed(0), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(quarter.at(2, 1), 0xFF000004u);
    EXPECT_EQ(quarter.at(2, 2), 0xFF000003u);
    EXPECT_EQ(quarter.at(1, 1), 0xFF000002u);
    EXPECT_EQ(quarter.at(1, 2), 0xFF000001u);
}

// Pairs of draws that must give the same pixels.
TEST(SpriteDraw, EquivalentDrawsGiveTheSamePixels) {
    const Sprite sprite = NumberedDrawSprite(6, 4, 2, 3, 10, 8);
    struct Case {
        std::string name;
        std::function<void(PixToolkit&)> draw;
        std::function<void(PixToolkit&)> same;
    };
    const Case cases[] = {
        {"scaled to full size", [&](PixToolkit& t) { t.DrawSpriteScaled(sprite, 3, 1, 10, 8); },
         [&](PixToolkit& t) { t.DrawSprite(sprite, 3, 1); }},
        {"scaled alpha to full size",
         [&](PixToolkit& t) { t.DrawSpriteScaledAlpha(sprite, 3, 1, 10, 8, 90); },
         [&](PixToolkit& t) { t.DrawSpriteAlpha(sprite, 3, 1, 90); }},
        {"tint 255", [&](PixToolkit& t) { t.DrawSpriteTinted(sprite, -2, 5, 255, 0xFF); },
         [&](PixToolkit& t) { t.DrawSprite(sprite, -2, 5); }},
        {"rotate-scale at 0 about the centre",
         [&](PixToolkit& t) { t.DrawSpriteRotatedScaled(sprite, 80, 64, 7 * 16, 6 * 16, 0, 4096); },
         [&](PixToolkit& t) { t.DrawSprite(sprite, 7 - 5, 6 - 4); }},
        {"rotated centred",
         [&](PixToolkit& t) { t.DrawSpriteRotatedCentred(sprite, 7, 6, 65536, 4096); },
         [&](PixToolkit& t) { t.DrawSprite(sprite, 7 - 5, 6 - 4); }},
        {"whole region",
         [&](PixToolkit& t) { t.DrawSpriteRegion(sprite, 1, 2, 0, 0, -1, -1, 255, 0); },
         [&](PixToolkit& t) { t.DrawSprite(sprite, 1, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallRaster a(16, 14, 0xFF405060u);
        SmallRaster b(16, 14, 0xFF405060u);
        a.toolkit().SetClip(1, 0, 15, 13);
        b.toolkit().SetClip(1, 0, 15, 13);
        c.draw(a.toolkit());
        c.same(b.toolkit());
        EXPECT_EQ(a.changed(0xFF405060u).size(), b.changed(0xFF405060u).size());
        for (std::int32_t y = 0; y < 14; ++y) {
            for (std::int32_t x = 0; x < 16; ++x)
                ASSERT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick

namespace mrth::tarnwick {
namespace {

// The turned blits' kernels against the plain per-sample loop: runs of
// every length up to three steps of eight, at turns that step both ways,
// and the largest sprite side they take.
TEST(TurnedSamples, BothKernelsCopyWhatThePlainLoopDoes) {
    struct Case {
        std::int32_t width, height;
        std::int64_t x, y, dx, dy;
    };
    // Each row stays inside its sprite for 27 steps.
    const Case cases[] = {
        {61, 47, 2 << 16, 40 << 16, 65536, 0},                         // straight
        {61, 47, (30 << 16) + 123, (20 << 16) + 45678, 39321, 52428},  // down and right
        {61, 47, (40 << 16) + 9, (3 << 16) + 7, -45000, -47000},       // up and left
        {32767, 3, 32740LL << 16, 2 << 16, 65536, 0},  // the last columns of the widest
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * c.height);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
        for (std::int64_t count = 0; count <= 24; ++count) {
            std::vector<std::uint32_t> want(static_cast<std::size_t>(count));
            for (std::int64_t k = 0; k < count; ++k) {
                const std::int64_t x = c.x + k * c.dx;
                const std::int64_t y = c.y - k * c.dy;
                want[static_cast<std::size_t>(k)] =
                    pixels[static_cast<std::size_t>((y >> 16) * c.width + (x >> 16))];
            }
            const auto check = [&](std::int64_t (*kernel)(const TurnedRun&), const char* name,
                                   std::int64_t step) {
                std::vector<std::uint32_t> got(static_cast<std::size_t>(count) + 8, 7u);
                const std::int64_t copied = kernel(
                    {pixels.data(), c.width, c.height, got.data(), count, c.x, c.y, c.dx, c.dy});
                EXPECT_EQ(copied, count / step * step + (step == 8 && count % 8 >= 4 ? 4 : 0))
                    << name << " count " << count;
                for (std::int64_t k = 0; k < copied; ++k)
                    ASSERT_EQ(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)])
                        << name << " count " << count << " sample " << k;
                for (std::size_t k = static_cast<std::size_t>(copied); k < got.size(); ++k)
                    ASSERT_EQ(got[k], 7u) << name << ": past what it copied";
            };
            check(&CopyTurnedSamplesSse2, "sse2", 4);
            if (CpuHasAvx2()) check(&CopyTurnedSamplesAvx2, "avx2", 8);
        }
    }
    // A side of 32768 is the plain loop's.
    std::vector<std::uint32_t> wide(32768);
    std::vector<std::uint32_t> out(8);
    const TurnedRun tooWide{wide.data(), 32768, 1, out.data(), 8, 0, 0, 65536, 0};
    EXPECT_EQ(CopyTurnedSamplesSse2(tooWide), 0);
    EXPECT_EQ(CopyTurnedSamples(tooWide), 0);
}

}  // namespace
}  // namespace mrth::tarnwick
