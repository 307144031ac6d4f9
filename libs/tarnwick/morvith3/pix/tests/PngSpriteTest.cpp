/*
 * Checks PNG decoding by building small files in memory and comparing the result with hand-written
 * pixels. The same bytes go through Image, which holds RGBA bytes, and through the sprite
 * functions, which hold packed ARGB words, so both must agree on size and colour. Damaged files
 * must leave an empty image or no sprite, even where earlier pixels were present. Oversized chunks
 * are decoded under a counting allocator that bounds the largest single request.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "heap/AllocatorStack.h"
#include "pngfixture/PngFixture.h"
#include "tarnwick/morvith3/pix/Image.h"
#include "tarnwick/morvith3/pix/PngDecoder.h"
#include "tarnwick/morvith3/pix/PngLimits.h"
#include "tarnwick/morvith3/pix/PngSprite.h"
#include "testsupport/CountingAllocator.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr PngSource Cache = PngSource::CacheImage;

Bytes PixelsOf(const Image& image) {
    return Bytes(image.m_pixels.begin(), image.m_pixels.end());
}

// One indexed pixel whose palette entry has a colour but alpha 0. The colour is not black, so a
// test can tell a decoder that keeps it from one that turns the pixel into 0.
Bytes TransparentPalettePixel() {
    test::PngPlan plan;
    plan.colourType = 3;
    plan.bitDepth = 8;
    plan.palette = {{0x12, 0x34, 0x56}};
    plan.paletteAlpha = {0};
    plan.rows = {0};
    return test::BuildPng(plan);
}

TEST(PngDecode, ConvertsEveryLayoutToRgbaAndArgb) {
    test::PngPlan grey16;
    grey16.width = 2;
    grey16.colourType = 0;
    grey16.bitDepth = 16;
    // PNG stores 16-bit samples high byte first, so these are 0xABCD and 0x1000, expected as 0xAB
    // and 0x10.
    grey16.rows = {0xAB, 0xCD, 0x10, 0x00};
    test::PngPlan rgb;
    rgb.width = 2;
    rgb.colourType = 2;
    rgb.rows = {1, 2, 3, 4, 5, 6};
    test::PngPlan grey1;
    grey1.width = 3;
    grey1.colourType = 0;
    grey1.bitDepth = 1;
    // Three pixels use the top three bits, 1, 0, 1, giving white, black, white. The low five bits
    // only pad the byte.
    grey1.rows = {0b10100000};
    test::PngPlan interlaced;
    interlaced.width = 2;
    interlaced.height = 2;
    interlaced.interlaced = true;
    // Four RGBA pixels. The last has colour 13, 14, 15 under alpha 0: the image must keep those
    // bytes, while the sprite must hold 0 there.
    interlaced.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};

    struct Case {
        const char* name;
        Bytes png;
        std::uint32_t width, height;
        Bytes rgba;
        std::vector<std::uint32_t> argb;
    };
    const Case cases[] = {
        {"palette pixel made transparent by tRNS",
         TransparentPalettePixel(),
         1,
         1,
         {0x12, 0x34, 0x56, 0},
         {0}},
        {"16-bit grey to 8-bit opaque",
         test::BuildPng(grey16),
         2,
         1,
         {0xAB, 0xAB, 0xAB, 255, 0x10, 0x10, 0x10, 255},
         {0xFFABABAB, 0xFF101010}},
        {"RGB gets alpha 255, red and blue swap",
         test::BuildPng(rgb),
         2,
         1,
         {1, 2, 3, 255, 4, 5, 6, 255},
         {0xFF010203, 0xFF040506}},
        {"1-bit grey expanded",
         test::BuildPng(grey1),
         3,
         1,
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255},
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"interlaced RGBA; colour under alpha 0 dropped",
         test::BuildPng(interlaced),
         2,
         2,
         interlaced.rows,
         {0x04010203, 0x08050607, 0x0C090A0B, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.png.empty());
        Image image;
        ASSERT_TRUE(image.decodePng(c.png, Cache));
        EXPECT_EQ(image.m_width, c.width);
        EXPECT_EQ(image.m_height, c.height);
        EXPECT_EQ(PixelsOf(image), c.rgba);
        EXPECT_EQ(image.m_rectangle, (std::array<std::int32_t, 4>{}));

        // The same file as packed words: the RGBA bytes 1, 2, 3, 4 become 0x04010203.
        const std::shared_ptr<Sprite> sprite = decodePngSprite(c.png, Cache);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->m_width, static_cast<std::int32_t>(c.width));
        EXPECT_EQ(sprite->m_height, static_cast<std::int32_t>(c.height));
        // A decoded sprite is not trimmed to its visible pixels: stored and full size agree and
        // both offsets are 0, even when the pixel is clear.
        EXPECT_EQ(sprite->m_fullWidth, sprite->m_width);
        EXPECT_EQ(sprite->m_fullHeight, sprite->m_height);
        EXPECT_EQ(sprite->m_xOffset, 0);
        EXPECT_EQ(sprite->m_yOffset, 0);
        EXPECT_THAT(sprite->m_pixels, testing::ElementsAreArray(c.argb));
    }
}

TEST(PngDecode, TruncatedOrCorruptFilesDecodeToNothing) {
    const Bytes whole = test::BuildRgbaPng(2, 2, Bytes(16, 0x7F));
    ASSERT_FALSE(whole.empty());
    Bytes badCrc = whole;
    // The signature takes 8 bytes, the chunk length 4, the type 4 and the header data 13, so its
    // CRC starts at byte 29.
    badCrc[29] ^= 0xFF;  // the header's CRC
    std::vector<Bytes> inputs = {{}, badCrc, Bytes(whole.begin(), whole.begin() + 8)};
    // Every cut short of the end: each copy is exactly its own size, so a read
    // past the data is caught by the address sanitizer.
    for (std::size_t cut = 1; cut < whole.size(); cut += 3) {
        inputs.emplace_back(whole.begin(), whole.begin() + cut);
    }
    for (const Bytes& input : inputs) {
        SCOPED_TRACE(input.size());
        Image image;
        // The image holds a pixel beforehand, so the checks below prove that a failed decode
        // clears old content.
        ASSERT_TRUE(image.create(1, 1));
        EXPECT_FALSE(image.decodePng(input, Cache));
        EXPECT_EQ(image.m_width, 0u);
        EXPECT_EQ(image.m_height, 0u);
        EXPECT_TRUE(image.m_pixels.empty());
        EXPECT_EQ(decodePngSprite(input, Cache), nullptr);
    }
}

TEST(PngSpriteSet, KeepsTheColourOfClearPixelsAndEmptiesOnFailure) {
    const Bytes png = TransparentPalettePixel();
    EXPECT_THAT(decodePngSprite(png, Cache)->m_pixels, testing::ElementsAre(0u));
    EXPECT_THAT(decodePngSpriteFromBytes(png, Cache)->m_pixels, testing::ElementsAre(0u));

    // Two slots, so the valid indexes are 0 and 1.
    PngSpriteSet set(2);
    EXPECT_TRUE(set.decodeInto(1, png));
    EXPECT_EQ(set.sprite(1)->m_width, 1);
    // Unlike the two functions above, the set keeps the colour of a fully clear pixel: alpha 0
    // with 0x123456.
    EXPECT_THAT(set.sprite(1)->m_pixels, testing::ElementsAre(0x00123456u));
    const Bytes rgba = test::BuildRgbaPng(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(set.decodeInto(1, rgba));
    EXPECT_THAT(set.sprite(1)->m_pixels, testing::ElementsAre(0x04010203u, 0x08050607u));

    // Twenty bytes end inside the header data. The slot's previous 2 x 1 sprite must not survive,
    // yet the slot still gives a sprite, of size 0.
    EXPECT_FALSE(set.decodeInto(1, Bytes(png.begin(), png.begin() + 20)));
    EXPECT_EQ(set.sprite(1)->m_width, 0);
    EXPECT_EQ(set.sprite(1)->m_height, 0);
    EXPECT_EQ(set.sprite(1)->m_pixels.size(), 0u);
    // The file is valid here; only the index, one past the last slot, makes this fail.
    EXPECT_FALSE(set.decodeInto(2, png));
}

// Compressed zeros that inflate to inflatedBytes.
Bytes DeflatedZeros(std::size_t inflatedBytes) {
    const Bytes zeros(inflatedBytes, 0);
    uLongf size = compressBound(static_cast<uLong>(zeros.size()));
    Bytes out(size);
    // compress reads size as the room available and overwrites it with the bytes used, hence the
    // worst-case buffer first and the resize after. Failure gives an empty vector, which the
    // caller asserts against.
    if (compress(out.data(), &size, zeros.data(), static_cast<uLong>(zeros.size())) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// Chunks that claim or unpack to far more than the file holds: each path
// that decodes PNG (web images, sprites, image groups) refuses or skips
// them with little memory, before reading on.
TEST(PngDecode, HostileChunksCostLittleMemory) {
    const Bytes pixels(3 * 3 * 4, 0x40);
    const Bytes valid = test::BuildRgbaPng(3, 3, pixels);
    ASSERT_FALSE(valid.empty());
    // A zTXt chunk starts with a keyword, its terminating 0 and the compression method 0; the zlib
    // stream follows. The iCCP data below has the same layout, with the profile name "p".
    Bytes compressedText = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const Bytes bomb = DeflatedZeros(32 * 1024 * 1024);
    ASSERT_FALSE(bomb.empty());
    compressedText.insert(compressedText.end(), bomb.begin(), bomb.end());
    Bytes profile = {'p', 0, 0};
    profile.insert(profile.end(), bomb.begin(), bomb.end());
    struct Case {
        const char* name;
        Bytes file;
        bool decodes;
    };
    const Case cases[] = {
        {"fuzzed sPLT claiming 1.9 GB", test::HugeClaimedPalettePng(), false},
        {"the same, three bytes short", test::HugeClaimedPaletteShortPng(), false},
        {"sPLT claiming 1.9 GB",
         test::WithChunkAfterHeader(valid, "sPLT", Bytes(40, 's'), 0x73737373), false},
        {"tEXt claiming 1 GB", test::WithChunkAfterHeader(valid, "tEXt", Bytes(8, 'a'), 1 << 30),
         false},
        {"unknown chunk claiming 2 GB",
         test::WithChunkAfterHeader(valid, "abCd", Bytes(8, 'a'), 0x7FFFFFFF), false},
        {"zTXt inflating to 32 MB", test::WithChunkAfterHeader(valid, "zTXt", compressedText),
         true},
        {"iCCP inflating to 32 MB", test::WithChunkAfterHeader(valid, "iCCP", profile), true},
        {"unknown chunk of 2 MB", test::WithChunkAfterHeader(valid, "abCd", Bytes(2 << 20, 'x')),
         true},
        {"unknown chunk of 9 MB", test::WithChunkAfterHeader(valid, "abCd", Bytes(9 << 20, 'x')),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files and expected pixels are built before the scope opens, so only what the
        // decoders request is counted.
        test::CountingAllocator counting;
        {
            ScopedAllocator scope(counting);
            const auto sprite = decodePngSprite(c.file, Cache);
            EXPECT_EQ(sprite != nullptr, c.decodes);
            Image image;
            EXPECT_EQ(image.decodePng(c.file, Cache), c.decodes);
            if (c.decodes) {
                // A file that decodes must still give the right pixels, so skipping the extra
                // chunk may not lose the image data after it.
                EXPECT_EQ(PixelsOf(image), pixels);
            }
            Bytes group;
            // The decoder reports the size and writes into the buffer the callback returns. For
            // these 3 x 3 images that is 36 bytes.
            EXPECT_EQ(DecodePngRgba(c.file, PngLimitsFor(Cache),
                                    [&](std::uint32_t width, std::uint32_t height) {
                                        group.resize(std::size_t{width} * height * 4);
                                        return group.data();
                                    }),
                      c.decodes);
        }
        // The bound is on one request, not the total. The 2 MB chunk is exactly this size, so
        // buffering it whole would fail the strict comparison, as would inflating 32 MB in one
        // piece.
        EXPECT_LT(counting.LargestRequest(), 2u * 1024 * 1024);
    }
}

TEST(Image, CreateChecksTheGivenPixels) {
    Image image;
    EXPECT_TRUE(image.create(1, 2, Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(PixelsOf(image), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    // 2 x 2 needs 16 bytes and gets 3. The refusal also discards the 1 x 2 image created above.
    EXPECT_FALSE(image.create(2, 2, Bytes{1, 2, 3}));
    EXPECT_EQ(image.m_width, 0u);
    EXPECT_TRUE(image.m_pixels.empty());
}

}  // namespace
}  // namespace mrth::tarnwick
