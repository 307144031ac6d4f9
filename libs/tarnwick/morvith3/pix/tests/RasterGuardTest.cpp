// Every fill, line, shape and sprite operation and every base operation, with shapes partly
// and wholly outside the raster and at the ends of the 32-bit range, over a
// raster that sits inside a sentinel-filled block: nothing may write outside
// the raster, and the clipped operations nothing outside the clip.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/SharedArray.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {
namespace {

// Differs from 0, 0xFF336699 and 0x40123456, the backgrounds used below, so a guard pixel
// overwritten with the background still shows as damage.
constexpr std::uint32_t Sentinel = 0x5EB71A11u;
// More than one 50-pixel row, so a write one row above or below the raster lands in a guard and is
// seen.
constexpr std::size_t GuardPixels = 64;

// One block laid out as guard, raster, guard. The toolkit is given just the middle slice, so a
// write that strays a little past either end lands in memory the test can inspect.
class GuardedRaster {
public:
    // For 50 x 50 the block has 2 * 64 + 2500 = 2628 pixels: the raster takes 64 to 2563 and the
    // second guard 2564 to 2627.
    GuardedRaster(std::int32_t width, std::int32_t height)
        : m_width(width),
          m_height(height),
          m_block(SharedArray<std::uint32_t>::Make(GuardPixels * 2 + pixels(), Sentinel)),
          m_raster(m_block.Slice(GuardPixels, pixels())) {
        // The block starts full of sentinels, the raster part included. Clearing it gives the
        // tests that do not call fill() themselves a known 0 to compare against.
        fill(0);
    }

    // The cast comes first so that the product is worked out in size_t and not in 32-bit int.
    // Neither size may be negative.
    std::size_t pixels() const { return static_cast<std::size_t>(m_width) * m_height; }
    const SharedArray<std::uint32_t>& raster() const { return m_raster; }
    void fill(std::uint32_t value) {
        for (std::uint32_t& p : m_raster) p = value;
    }
    // One index walks both guards, as the second begins right behind the raster at GuardPixels +
    // pixels().
    bool guardsIntact() const {
        for (std::size_t i = 0; i < GuardPixels; ++i) {
            if (m_block[i] != Sentinel || m_block[GuardPixels + pixels() + i] != Sentinel)
                return false;
        }
        return true;
    }
    // Whether any pixel outside [left, right) x [top, bottom) differs from value.
    bool changedOutside(std::uint32_t value, const ClipRect& clip) const {
        for (std::int32_t y = 0; y < m_height; ++y) {
            for (std::int32_t x = 0; x < m_width; ++x) {
                // The bounds are half open, so {0, 0, 0, 0} has no inside and the method then
                // tells whether the raster changed at all.
                const bool inside =
                    x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                if (!inside && m_raster[static_cast<std::size_t>(y) * m_width + x] != value) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    // Both sizes stand before m_block because members are initialised in declaration order and
    // pixels(), which sizes the block, reads them.
    std::int32_t m_width;
    std::int32_t m_height;
    SharedArray<std::uint32_t> m_block;
    // Cut from m_block in the constructor, so it has to be declared after it.
    SharedArray<std::uint32_t> m_raster;
};

struct Case {
    std::string name;
    // The toolkit comes in at call time, so one case can run over many rasters, backgrounds and
    // clips.
    std::function<void(PixToolkit&)> draw;
    bool clipped = true;  // the pattern fill and span mask answer to the raster only
};

// A trimmed sprite: 6 x 5 stored pixels at (2, 3) of an 11 x 9 image,
// every pixel coloured, some half transparent.
const Sprite& GuardSprite() {
    static const Sprite sprite = [] {
        Sprite made(6, 5);
        for (std::size_t i = 0; i < made.m_pixels.size(); ++i) {
            // Every third pixel gets alpha 0x80, the others 0xFF: pixel 0 is 0x80010203, pixel 1
            // is 0xFF020406. At i = 29 the largest channel is 3 * 30 = 90, so none carries into
            // the next.
            made.m_pixels[i] = (i % 3 == 0 ? 0x80000000u : 0xFF000000u) | (0x10203u * (i + 1));
        }
        // The trimmed margins are 2 columns left and 11 - 2 - 6 = 3 right, 3 rows above and 9 - 3
        // - 5 = 1 below, so the stored size and the full size differ on both axes.
        made.m_xOffset = 2;
        made.m_yOffset = 3;
        made.m_fullWidth = 11;
        made.m_fullHeight = 9;
        return made;
    }();
    return sprite;
}

const IndexedSprite& GuardIndexedSprite() {
    static const IndexedSprite sprite = [] {
        IndexedSprite made;
        // Twelve indices for 4 x 3 pixels, each below the palette size of 3.
        made.m_indices = {0, 1, 2, 1, 2, 0, 2, 1, 1, 2, 0, 1};
        // One colour serves for all entries, since the guard tests look at where pixels change and
        // not at which entry was read.
        made.m_palette = SharedArray<std::uint32_t>::Make(3, 0xFF00FF00u);
        made.m_width = 4;
        made.m_height = 3;
        made.m_xOffset = 1;
        made.m_yOffset = 2;
        made.m_fullWidth = 7;
        made.m_fullHeight = 6;
        return made;
    }();
    return sprite;
}

// Every sprite slot partly and wholly off the raster and at the ends of
// the 32-bit range.
void AddSpriteCases(std::vector<Case>& cases) {
    constexpr std::int32_t Min = INT_MIN;
    constexpr std::int32_t Max = INT_MAX;
    const Sprite& s = GuardSprite();
    const IndexedSprite& p = GuardIndexedSprite();
    // Paired by position these give the spans -5 for 20, 2 for INT_MAX, INT_MIN for 5, 40 for 100,
    // 0 for -3 and INT_MAX for INT_MAX. In the second and the last, start plus length no longer
    // fits in 32 bits.
    static const std::array<std::int32_t, 6> starts = {-5, 2, Min, 40, 0, Max};
    static const std::array<std::int32_t, 6> lengths = {20, Max, 5, 100, -3, Max};
    const std::vector<Case> sprites = {
        {"BlitSprite and DrawSprite",
         [=](PixToolkit& t) {
             // With the sprite's offset (2, 3) added, (-4, -5) puts the stored pixels at (-2, -2),
             // across the top left corner, and (45, 44) at (47, 47), across the bottom right. At
             // INT_MAX adding the offset already overflows; at INT_MAX - 3 the offset still fits
             // and adding the width of 6 does not.
             for (const auto& [x, y] : std::vector<std::pair<std::int32_t, std::int32_t>>{
                      {-4, -5}, {45, 44}, {Min, Min}, {Max, Max}, {Max - 3, 0}, {0, Min + 1}}) {
                 t.BlitSprite(s, x, y);
                 t.DrawSprite(s, x, y);
                 t.DrawSpriteAdditive(s, x, y, 255);
                 t.DrawSpriteAdditive(s, x, y, 0);
                 t.DrawSpriteTinted(s, x, y, 100, 0xFFFFFF);
                 t.DrawSpriteAlpha(s, x, y, 90);
                 t.DrawSpriteRecoloured(s, x, y, 0xFF0000);
             }
         }},
        {"DrawIndexedSprite",
         [=](PixToolkit& t) {
             t.DrawIndexedSprite(p, -3, -4);
             t.DrawIndexedSprite(p, 47, 48);
             t.DrawIndexedSprite(p, Max, Min);
             // From -20 a size of 90 reaches 70, past the raster on all four sides, so the scaled
             // sprite has to be cut at each edge.
             t.DrawIndexedSpriteScaled(p, -20, -20, 90, 90);
             t.DrawIndexedSpriteScaled(p, Max, Max, Max, Max);
             t.DrawIndexedSpriteScaled(p, Min, Min, Max, Max);
         }},
        {"DrawSpriteRegion",
         [=](PixToolkit& t) {
             for (const std::int32_t orientation : {0, 1, 2, 3, 7}) {
                 t.DrawSpriteRegion(s, -3, -2, 0, 0, -1, -1, 255, orientation);
                 t.DrawSpriteRegion(s, 45, 44, 1, 1, 9, 8, 128, orientation);
                 t.DrawSpriteRegion(s, 10, 10, Min, Min, Max, Max, 255, orientation);
                 t.DrawSpriteRegion(s, Min, Min, 3, 4, Max, Max, 255, orientation);
                 t.DrawSpriteRegion(s, Max, Max, 3, 4, 5, 5, 255, orientation);
             }
         }},
        {"DrawSpriteScaled",
         [=](PixToolkit& t) {
             for (const auto& [w, h] : std::vector<std::pair<std::int32_t, std::int32_t>>{
                      {3, 2}, {90, 70}, {Max, Max}, {1, 1}, {11, 9}}) {
                 t.DrawSpriteScaled(s, -7, -6, w, h);
                 t.DrawSpriteScaledAlpha(s, 40, 38, w, h, 77);
                 t.DrawSpriteScaled(s, Min, Max, w, h);
                 // The sizes are capped at the full 11 x 9, so this call is not asked to enlarge:
                 // {90, 70} becomes 11 x 9 while {3, 2} stays as it is.
                 t.DrawSpriteDownscaled(s, -2, -3, std::min(w, 11), std::min(h, 9));
                 t.DrawSpriteDownscaled(s, 46, 47, std::min(w, 11), std::min(h, 9));
             }
             // A sprite without pixels: the first call has a target but no source to sample, and
             // the second has no target either, so a ratio of the two sizes would divide by zero.
             Sprite empty(0, 0);
             t.DrawSpriteScaled(empty, 0, 0, 10, 10);
             t.DrawSpriteDownscaled(empty, 0, 0, 0, 0);
         }},
        {"DrawSpriteMasked",
         [=](PixToolkit& t) {
             t.DrawSpriteMasked(s, -2, -1, 46, 47, 6, 6, starts, lengths);
             t.DrawSpriteMasked(s, 1, 0, -3, -2, 6, 6, starts, lengths);
             // INT_MAX stands where the calls above pass 6, the length of both arrays, so a row
             // count taken from the arguments alone would run past them.
             t.DrawSpriteMasked(s, Min, Max, Max, Min, Max, Max, starts, lengths);
             t.DrawSpriteMasked(s, 0, 0, 0, 0, Max, Max, starts, lengths);
         },
         false},
        {"DrawSpriteRotated",
         [=](PixToolkit& t) {
             for (const std::int32_t angle : {0, 512, 1000, Max, Min}) {
                 t.DrawSpriteRotatedMasked(s, -5, -5, 30, 6, 3, 2, angle, 300, starts, lengths);
                 t.DrawSpriteRotatedMasked(s, 40, 40, 30, 30, 3, 2, angle, Max, starts, lengths);
                 // The angle is a floating-point value here: 512 gives 5.12, and INT_MAX about 21
                 // million.
                 t.DrawSpriteRotated(s, -5, 45, 30, 30, 3, 2, angle * 0.01, 256);
                 t.DrawSpriteRotated(s, Min, Max, 100, 100, Max, Min, angle, Min);
                 // The rectangle starts 20000 rows above the raster and is 30000 high, so it still
                 // crosses it. The angle 1e300 is finite but far outside the range of an integer
                 // type, where a plain conversion is undefined.
                 t.DrawSpriteRotated(s, 10, -20000, 40, 30000, 3, 2, 1e300, 256);
             }
         },
         false},
        {"DrawSpriteRotatedScaled",
         [=](PixToolkit& t) {
             for (const std::int32_t angle : {0, 8192, 16384, 12345, Max, Min}) {
                 // Six angles by six scales make 36 pairs and 108 draws in a run. The negative
                 // scale flips the sign of whatever is multiplied by it.
                 for (const std::int32_t scale : {1, 3, 4096, 100000, -4096, Max}) {
                     t.DrawSpriteRotatedScaled(s, 88, 72, -30, 790, angle, scale);
                     t.DrawSpriteRotatedScaled(s, Min, Max, Max, Min, angle, scale);
                     t.DrawSpriteRotatedCentred(s, 48, 2, angle, scale);
                 }
             }
         }},
    };
    cases.insert(cases.end(), sprites.begin(), sprites.end());
}

// Builds the whole list anew on each call, so the tests below run the same cases without sharing
// the list.
std::vector<Case> Cases() {
    constexpr std::int32_t Min = INT_MIN;
    constexpr std::int32_t Max = INT_MAX;
    // These arrays are static because the lambdas that use them capture nothing and run after this
    // function has returned.
    static const std::array<std::uint8_t, 6> pattern = {1, 0, 1, 0, 1, 1};
    static const std::array<std::uint8_t, 2> shortPattern = {1, 1};
    // The spans are -5 for 20, which crosses the left edge, 30 for 100, which crosses the right
    // edge, and INT_MAX for INT_MAX, whose end overflows.
    static const std::array<std::int32_t, 3> starts = {-5, 30, Max};
    static const std::array<std::int32_t, 3> lengths = {20, 100, Max};
    std::vector<Case> cases = {
        {"BeginFrame", [](PixToolkit& t) { t.BeginFrame(); }},
        {"ClearRect",
         [](PixToolkit& t) {
             t.ClearRect(-10, -10, 100, 100);
             // INT_MIN + INT_MAX is -1, so this rectangle is huge and yet ends just left of and
             // above the raster. The same pair is used for many of the shapes below.
             t.ClearRect(Min, Min, Max, Max);
             // 30 + INT_MAX is 2147483677, which wraps to -2147483619 in 32 bits. An end worked
             // out that way would lie before the start, although the rectangle covers the lower
             // right of the raster.
             t.ClearRect(30, 30, Max, Max);
         }},
        {"FillRectAlpha",
         [](PixToolkit& t) {
             t.FillRectAlpha(-10, 20, 100, 100, 0xFF00FF, 99);
             t.FillRectAlpha(Min, Min, Max, Max, 0xFF00FF, 99);
             t.FillRectAlpha(Max, Max, Max, Max, 0xFF00FF, 99);
         }},
        {"FillRect",
         [](PixToolkit& t) {
             t.FillRect(-10, 20, 100, 100, 0xFF00FF);
             t.FillRect(Min, Max, Max, Max, 1);
             t.FillRect(45, -3, Max, 5, 1);
         }},
        {"FillGradientAlpha",
         [](PixToolkit& t) {
             t.FillGradientAlpha(-10, -30, 100, 100, 0xFF0000, 0xFF, 20, 255);
             t.FillGradientAlpha(Min, Min, Max, Max, 1, 2, 255, 255);
             // A single row leaves no distance to interpolate over, and the alphas 300 and -5 lie
             // on either side of the 0 to 255 range.
             t.FillGradientAlpha(0, 30, 50, 1, 1, 2, 300, -5);
         }},
        {"FillRectPattern",
         [](PixToolkit& t) {
             // The six cells are read 3 wide here and 2 wide in the next call, so as two rows and
             // then as three.
             t.FillRectPattern(-7, -5, 100, 100, 0xFF000000, 0x80FFFFFF, pattern, 3,
                               PatternBlend::Blend);
             t.FillRectPattern(Min, Min, Max, Max, 0xFF000000, 0x80FFFFFF, pattern, 2,
                               PatternBlend::Overwrite);
             // Two cells do not fill one row of 3, and the next call gives INT_MIN as the width.
             // Neither describes a usable pattern, and the test asks just that nothing lands
             // outside the raster.
             t.FillRectPattern(0, 0, 40, 40, 1, 2, shortPattern, 3, PatternBlend::Overwrite);
             t.FillRectPattern(0, 0, 40, 40, 1, 2, pattern, Min, PatternBlend::Overwrite);
         },
         false},
        {"DrawHLine",
         [](PixToolkit& t) {
             t.DrawHLine(-5, 10, 100, 0xFF);
             t.DrawHLine(Min, 12, Max, 0xFF);
             t.DrawHLine(3, Max, 9, 0xFF);
             t.DrawHLine(10, 11, Max, 0xFF);
         }},
        {"DrawHLineAlpha",
         [](PixToolkit& t) {
             t.DrawHLineAlpha(-5, 10, 100, 0xFF, 77);
             t.DrawHLineAlpha(Min, 12, Max, 0xFF, 77);
             t.DrawHLineAlpha(10, 11, Max, 0xFF, 77);
         }},
        {"DrawVLine",
         [](PixToolkit& t) {
             t.DrawVLine(10, -5, 100, 0xFF);
             t.DrawVLine(12, Min, Max, 0xFF);
             t.DrawVLine(Max, 3, 9, 0xFF);
             t.DrawVLine(11, 10, Max, 0xFF);
         }},
        {"DrawVLineAlpha",
         [](PixToolkit& t) {
             t.DrawVLineAlpha(10, -5, 100, 0xFF, 77);
             t.DrawVLineAlpha(12, Min, Max, 0xFF, 77);
             t.DrawVLineAlpha(11, 10, Max, 0xFF, 77);
         }},
        {"DrawLine",
         [](PixToolkit& t) {
             // Both ends lie outside, but the line crosses the raster: at x = 7 it has reached y =
             // 11.
             t.DrawLine(-20, -7, 70, 55, 0xFF);
             // The difference between the ends is 4294967295, too large for a signed 32-bit value,
             // and the line still passes through the raster along its diagonal.
             t.DrawLine(Min, Min, Max, Max, 0xFF);
             t.DrawLine(Max, Min, Min, Max, 0xFF);
             t.DrawLine(Min, 5, Max, 5, 0xFF);
             t.DrawLine(5, Max, 5, Min, 0xFF);
             t.DrawLine(60, 60, 90, 99, 0xFF);
         }},
        {"DrawLineAlpha",
         [](PixToolkit& t) {
             t.DrawLineAlpha(-20, 55, 70, -7, 0xFF, 9);
             t.DrawLineAlpha(Min, Min, Max, Max, 0xFF, 9);
             t.DrawLineAlpha(Min, 5, Max, 5, 0xFF, 9);
             t.DrawLineAlpha(5, Max, 5, Min, 0xFF, 9);
         }},
        {"FillCircle",
         [](PixToolkit& t) {
             t.FillCircle(0, 0, 30, 0xFF);
             // The farthest corner, (0, 0), is about 64 pixels from the centre, so radius 200
             // covers the whole raster.
             t.FillCircle(45, 45, 200, 0xFF);
             t.FillCircle(Max, Max, Max, 0xFF);
             t.FillCircle(Min, Min, Max, 0xFF);
             t.FillCircle(25, 25, Max, 0xFF);
             // Reaches no further right than -100 + 50 = -50, so it misses the raster.
             t.FillCircle(-100, 20, 50, 0xFF);
         }},
        {"FillCircleAlpha",
         [](PixToolkit& t) {
             t.FillCircleAlpha(49, 0, 30, 0xFF, 128);
             // The centre is two billion rows up, but -2000000000 + 2147483647 = 147483647, so the
             // disc still covers the raster.
             t.FillCircleAlpha(25, -2000000000, Max, 0xFF, 128);
             t.FillCircleAlpha(25, 25, -4, 0xFF, 128);
         }},
        {"FillRing",
         [](PixToolkit& t) {
             t.FillRing(0, 49, 30, 7, 0xFF);
             // A band 3 thick at radius INT_MAX, which leaves the whole raster inside the hole.
             t.FillRing(25, 25, Max, 3, 0xFF);
             t.FillRing(Max, 0, Max, Min, 0xFF);
             // Thicker than its radius, so there is no hole and the shape is a full disc.
             t.FillRing(20, 20, 40, 80, 0xFF);
         }},
        {"FillRingAlpha",
         [](PixToolkit& t) {
             t.FillRingAlpha(49, 49, 30, 7, 0xFF, 50);
             t.FillRingAlpha(Min, 25, Max, 1, 0xFF, 50);
             t.FillRingAlpha(25, 25, 10, Max, 0xFF, 50);
         }},
        {"FillSector",
         [](PixToolkit& t) {
             // From 100 to 40000 is 39900 of the 65536 units in a turn, more than half of it.
             t.FillSector(0, 25, 40, 100, 40000, 0xFF);
             t.FillSector(25, 25, Max, Min, Max, 0xFF);
             t.FillSector(Max, Max, 5, 0, 0, 0xFF);
         }},
        {"FillSectorAlpha",
         [](PixToolkit& t) {
             // The end is below the start, so the sector runs through 0: 65536 - 40000 + 100 =
             // 25636 units, less than half a turn.
             t.FillSectorAlpha(49, 25, 40, 40000, 100, 0xFF, 200);
             t.FillSectorAlpha(25, 25, Max, 1, 2, 0xFF, 200);
         }},
        {"FillArc",
         [](PixToolkit& t) {
             t.FillArc(25, 0, 40, 0, 32768, 10, 0xFF);
             t.FillArc(25, 25, Max, 5, 6, Max, 0xFF);
             t.FillArc(Min, Max, Max, 0, 0, Min, 0xFF);
             t.FillArc(60, 60, 20, 9000, 1000, 100, 0xFF);
         }},
        {"FillArcAlpha",
         [](PixToolkit& t) {
             t.FillArcAlpha(25, 49, 40, 32768, 0, 50, 0xFF, 3);
             t.FillArcAlpha(25, 25, Max, 7, 7, 2, 0xFF, 3);
         }},
        {"FillGradient",
         [](PixToolkit& t) {
             t.FillGradient(-10, -30, 100, 100, 0xFF0000, 0xFF);
             t.FillGradient(Min, Min, Max, Max, 1, 2);
             t.FillGradient(10, 10, Max, Max, 1, 2);
         }},
        {"DrawRect",
         [](PixToolkit& t) {
             t.DrawRect(-10, -10, 100, 100, 0xFF);
             t.DrawRect(Min, Min, Max, Max, 0xFF);
             t.DrawRect(Max, Max, Max, Max, 0xFF);
             t.DrawRect(5, 5, Max, 3, 0xFF);
         }},
        {"DrawRectAlpha",
         [](PixToolkit& t) {
             t.DrawRectAlpha(-10, -10, 100, 100, 0xFF, 40);
             t.DrawRectAlpha(Min, Min, Max, Max, 0xFF, 40);
             t.DrawRectAlpha(Max, Max, Max, Max, 0xFF, 40);
         }},
        {"FillMaskedRect",
         [](PixToolkit& t) {
             // The six cells are read as 3 x 2, 2 x 3 and 1 x 6, under rectangles larger than the
             // mask.
             static constexpr std::uint8_t mask[] = {0, 255, 255, 0, 9, 0};
             t.FillMaskedRect(-10, -10, 100, 100, 0xFF0000FF, 0x80FF0000, mask, 3);
             t.FillMaskedRect(Min, Min, Max, Max, 0xFF0000FF, 0xFFFF0000, mask, 2);
             t.FillMaskedRect(Max, Max, Max, Max, 0xFF0000FF, 0xFFFF0000, mask, 2);
             t.FillMaskedRect(-3, 40, Max, 7, 0x400000FF, 0xFFFF0000, mask, 1);
         }},
        {"DrawSpanMask",
         [](PixToolkit& t) {
             t.DrawSpanMask(40, 47, starts, lengths);
             t.DrawSpanMask(Min, Max, starts, lengths);
             t.DrawSpanMask(Max, -1, starts, lengths);
             // Three starts with one length: counting the rows by the starts alone would read past
             // the lengths.
             t.DrawSpanMask(-100, 0, starts, std::span<const std::int32_t>(lengths).first(1));
         },
         false},
    };
    AddSpriteCases(cases);
    return cases;
}

TEST(PixToolkitGuard, NothingWritesOutsideTheRasterOrTheClip) {
    constexpr std::int32_t Size = 50;
    // Leaves 7 columns on the left and right, 5 rows above and 9 below, so a pixel that slips past
    // a clip edge still falls in the raster, where changedOutside() finds it.
    const ClipRect clip = {7, 5, 43, 41};
    for (const Case& c : Cases()) {
        // Clear, opaque and partly transparent pixels to blend over. A stray write that happens to
        // equal one background shows up over another.
        for (const std::uint32_t background : {0u, 0xFF336699u, 0x40123456u}) {
            SCOPED_TRACE(c.name + " over " + std::to_string(background));
            // A new raster for each run, so that pixels left by one case are not taken for those
            // of the next.
            GuardedRaster guarded(Size, Size);
            guarded.fill(background);
            SoftwarePixToolkit toolkit(guarded.raster(), Size, Size);
            toolkit.SetClip(clip.left, clip.top, clip.right, clip.bottom);
            c.draw(toolkit);
            EXPECT_TRUE(guarded.guardsIntact());
            // The guards are checked for each case, the clip just for those that answer to it.
            if (c.clipped) {
                EXPECT_FALSE(guarded.changedOutside(background, clip));
            }
        }
    }
}

// Disjoint intersections leave right <= left or bottom <= top, at any
// bounds the arguments reach.
TEST(PixToolkitGuard, AnEmptyClipDrawsNothing) {
    // After the first clip, which starts at 30, the first rectangle leaves right = 20 below left =
    // 30. The second gives left = INT_MAX and right = INT_MIN, where right - left overflows.
    const ClipRect disjoint[] = {{0, 0, 20, 20}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}};
    for (const Case& c : Cases()) {
        if (!c.clipped) continue;
        for (const ClipRect& second : disjoint) {
            SCOPED_TRACE(c.name + " then " + std::to_string(second.right));
            GuardedRaster guarded(50, 50);
            SoftwarePixToolkit toolkit(guarded.raster(), 50, 50);
            toolkit.IntersectClip(30, 30, 60, 60);
            toolkit.IntersectClip(second.left, second.top, second.right, second.bottom);
            c.draw(toolkit);
            // The clip has no inside here, so the whole raster must still hold the 0 it was made
            // with.
            EXPECT_FALSE(guarded.changedOutside(0, {0, 0, 0, 0}));
            EXPECT_TRUE(guarded.guardsIntact());
        }
    }
}

// A clip saved on a larger raster and restored after a rebind to a smaller
// one stays within the smaller one.
TEST(PixToolkitGuard, RestoredClipAfterARebindToASmallerRaster) {
    GuardedRaster large(200, 200);
    GuardedRaster small(50, 50);
    SoftwarePixToolkit toolkit(large.raster(), 200, 200);
    toolkit.SetClip(10, 10, 190, 190);
    ClipRect saved;
    toolkit.GetClip(saved);
    // Has to come between saving and restoring: the saved clip reaches to 190, which was valid for
    // the large raster and is far beyond the 50 x 50 one.
    toolkit.Init(small.raster(), 50, 50);
    toolkit.RestoreClip(saved);
    // Includes the unclipped cases, all drawn one over the other on the small raster, so
    // afterwards its guards are what can be checked.
    for (const Case& c : Cases()) c.draw(toolkit);
    EXPECT_TRUE(small.guardsIntact());
    EXPECT_TRUE(large.guardsIntact());
    // The large raster was bound first and nothing was drawn on it, so a changed pixel would mean
    // the toolkit kept using it after Init().
    EXPECT_FALSE(large.changedOutside(0, {0, 0, 0, 0}));
}

}  // namespace
}  // namespace mrth::tarnwick
