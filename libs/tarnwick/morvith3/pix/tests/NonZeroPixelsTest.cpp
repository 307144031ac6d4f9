// The transparent-sprite kernels against the one-pixel rule: every kernel
// over runs of every length up to a few groups and past, with clear pixels
// in each place a group can hold them, at each alignment; and DrawSprite
// through them against a plain per-pixel draw, clipped on every side.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/pix/NonZeroPixels.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/pix/TurnedSamples.h"
#include "tarnwick/morvith3/pix/tests/ToolkitFixture.h"

namespace mrth::tarnwick {
namespace {

using Kernel = void (*)(const std::uint32_t*, std::uint32_t*, std::size_t);

struct NamedKernel {
    const char* name;
    Kernel kernel;
};

// The first three kernels run on every machine. The avx2 entry joins only when the CPU reports
// AVX2, because its instructions would otherwise end the test with an illegal instruction.
// "chosen" is the plain CopyNonZeroPixels, tested under the same rule as the named variants.
std::vector<NamedKernel> Kernels() {
    std::vector<NamedKernel> kernels{{"scalar", &CopyNonZeroPixelsScalar},
                                     {"sse2", &CopyNonZeroPixelsSse2},
                                     {"chosen", &CopyNonZeroPixels}};
    if (CpuHasAvx2()) kernels.push_back({"avx2", &CopyNonZeroPixelsAvx2});
    return kernels;
}

// Source pixel i of a pattern: 0 where the pattern clears it. The opaque
// ones include values that only one bit keeps from 0, and alpha 0 with a
// colour: only the whole word being 0 makes a pixel clear.
std::uint32_t Pixel(std::size_t i) {
    static constexpr std::uint32_t Awkward[] = {0x00000001u, 0x80000000u, 0x00FFFFFFu, 0xFF000000u,
                                                0x80123456u};
    // Neither branch can give 0, so the pattern alone decides which pixels are clear. Every third
    // index takes an awkward value: i = 3 gives Awkward[1], 0x80000000. The others are opaque with
    // a colour that varies by index: i = 4 gives 0xFF0278DC.
    return i % 3 == 0 ? Awkward[i / 3 % 5] : 0xFF000000u | static_cast<std::uint32_t>(i * 40503u);
}

struct Pattern {
    const char* name;
    // Returns true where pixel i must be 0. The index counts from the start of the run, not from
    // an aligned address, so shifting the run moves the clear pixels within a register.
    bool (*clear)(std::size_t i);
};

// The order matters: the DrawSprite test below picks entries 0, 1, 2 and 7 by index.
const Pattern Patterns[] = {
    {"all opaque", [](std::size_t) { return false; }},
    {"all clear", [](std::size_t) { return true; }},
    {"one in eight", [](std::size_t i) { return i % 8 == 7; }},
    {"every other", [](std::size_t i) { return i % 2 == 1; }},
    {"first only", [](std::size_t i) { return i == 0; }},
    {"last of a four", [](std::size_t i) { return i % 4 == 3; }},
    {"runs of five", [](std::size_t i) { return i / 5 % 2 == 1; }},
    {"scattered", [](std::size_t i) { return (i * 2654435761u >> 7) % 3 == 0; }},
};

TEST(NonZeroPixels, KernelsFollowTheOnePixelRule) {
    // Nine untouched pixels on each side of the run, one more than a 32-byte register holds, so a
    // group written past either end changes pixels that are compared.
    constexpr std::size_t Guard = 9;
    constexpr std::uint32_t Background = 0xFF445566u;
    std::vector<std::size_t> counts;
    for (std::size_t n = 0; n <= 41; ++n) counts.push_back(n);
    // Longer runs one below, at and one above 64 and 256, where a loop over groups hands over to
    // its remainder.
    for (const std::size_t n : {63u, 64u, 65u, 255u, 256u, 257u}) counts.push_back(n);
    for (const NamedKernel& k : Kernels()) {
        for (const Pattern& pattern : Patterns) {
            for (const std::size_t count : counts) {
                // Start and end inside a group at every alignment.
                for (std::size_t shift = 0; shift < 8; ++shift) {
                    // The source ends exactly with the run, so reading a whole group past it
                    // leaves the allocation. With shift and count both 0 it is empty, and the
                    // kernel has nothing it may read.
                    std::vector<std::uint32_t> source(shift + count);
                    for (std::size_t i = 0; i < count; ++i)
                        source[shift + i] = pattern.clear(i) ? 0u : Pixel(i);
                    std::vector<std::uint32_t> target(Guard + shift + count + Guard);
                    // Each background pixel has its own value, so a pixel written back one place
                    // off shows up too.
                    for (std::size_t i = 0; i < target.size(); ++i)
                        target[i] = Background + static_cast<std::uint32_t>(i);
                    // The expected result starts as the untouched target, so clear source pixels
                    // and both guards must keep their background.
                    std::vector<std::uint32_t> want = target;
                    for (std::size_t i = 0; i < count; ++i) {
                        if (source[shift + i] != 0) want[Guard + shift + i] = source[shift + i];
                    }
                    // Source and target start at different indexes, for example 3 and 12 for shift
                    // 3, so a kernel can't rely on both being aligned alike.
                    k.kernel(source.data() + shift, target.data() + Guard + shift, count);
                    ASSERT_EQ(target, want) << k.name << ", " << pattern.name << ", count " << count
                                            << ", shift " << shift;
                }
            }
        }
    }
}

// The stored pixels at (x + x offset, y + y offset), each that is not 0
// and inside the clip written as it is.
void PlainDraw(test::SmallRaster& raster, const Sprite& sprite, std::int32_t x, std::int32_t y,
               std::int32_t clipLeft, std::int32_t clipTop, std::int32_t clipRight,
               std::int32_t clipBottom, std::vector<std::uint32_t>& out) {
    const std::int32_t width = raster.toolkit().Width();
    // Starts from what the raster holds now, so this has to run before the sprite is drawn into
    // that raster.
    out.assign(raster.raster().begin(), raster.raster().end());
    for (std::int32_t row = 0; row < sprite.m_height; ++row) {
        for (std::int32_t column = 0; column < sprite.m_width; ++column) {
            const std::int32_t px = x + sprite.m_xOffset + column;
            const std::int32_t py = y + sprite.m_yOffset + row;
            const std::uint32_t s =
                sprite.m_pixels[static_cast<std::size_t>(row * sprite.m_width + column)];
            // Right and bottom are exclusive: a clip from 11 to 12 lets through column 11 alone.
            // This is also the only bounds check before the write, so the clip must lie inside the
            // raster.
            if (s == 0 || px < clipLeft || px >= clipRight || py < clipTop || py >= clipBottom)
                continue;
            out[static_cast<std::size_t>(py * width + px)] = s;
        }
    }
}

TEST(NonZeroPixels, DrawSpriteMatchesThePlainDrawClippedOnEverySide) {
    struct Clip {
        const char* name;
        std::int32_t left, top, right, bottom;
    };
    const Clip clips[] = {{"whole raster", 0, 0, 37, 23},
                          {"narrowed", 5, 3, 30, 19},
                          {"one column", 11, 0, 12, 23},
                          {"odd band", 2, 7, 33, 8}};
    struct Shape {
        std::int32_t width, height, xOffset, yOffset;
    };
    // Widths fall on both sides of multiples of eight. The 45 wide shape exceeds the 37 wide
    // raster: at x = -2 with its offset of 1 it covers columns -1 to 43, so a row is cut at both
    // ends at once.
    const Shape shapes[] = {{1, 1, 0, 0},  {7, 3, 0, 0},  {9, 5, 2, 1},
                            {17, 4, 0, 3}, {31, 9, 3, 0}, {45, 13, 1, 2}};
    // All opaque, all clear, one in eight, scattered.
    const Pattern patterns[] = {Patterns[0], Patterns[1], Patterns[2], Patterns[7]};
    for (const Shape& shape : shapes) {
        for (const Pattern& pattern : patterns) {
            Sprite sprite(shape.width, shape.height);
            sprite.m_xOffset = shape.xOffset;
            sprite.m_yOffset = shape.yOffset;
            // The full size takes in the offset, so the stored pixels end exactly at the right and
            // bottom edges of the full image.
            sprite.m_fullWidth = shape.width + shape.xOffset;
            sprite.m_fullHeight = shape.height + shape.yOffset;
            for (std::size_t i = 0; i < sprite.m_pixels.size(); ++i)
                sprite.m_pixels[i] = pattern.clear(i) ? 0u : Pixel(i);
            for (const Clip& clip : clips) {
                // Off each edge, across it and inside.
                for (std::int32_t y = -shape.height - 2; y <= 24; y += 3) {
                    // For the 1 x 1 shape x takes -3, 2, 7 and so on up to 37, which is just past
                    // the last raster column, 36.
                    for (std::int32_t x = -shape.width - 2; x <= 38; x += 5) {
                        // A new raster for each position, so pixels from an earlier draw can't
                        // hide a missing one.
                        test::SmallRaster raster(37, 23);
                        for (std::size_t i = 0; i < raster.raster().size(); ++i)
                            raster.toolkit().RasterPixels()[i] =
                                0xFF000000u | static_cast<std::uint32_t>(i);
                        raster.toolkit().SetClip(clip.left, clip.top, clip.right, clip.bottom);
                        std::vector<std::uint32_t> want;
                        // The expected pixels are taken before DrawSprite runs, while the raster
                        // still holds only the numbered background.
                        PlainDraw(raster, sprite, x, y, clip.left, clip.top, clip.right,
                                  clip.bottom, want);
                        raster.toolkit().DrawSprite(sprite, x, y);
                        const std::vector<std::uint32_t> got(raster.raster().begin(),
                                                             raster.raster().end());
                        ASSERT_EQ(got, want)
                            << shape.width << " x " << shape.height << ", " << pattern.name << ", "
                            << clip.name << ", at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace mrth::tarnwick
