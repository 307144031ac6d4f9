#pragma once
// Sprite archive files for tests, fuzz seeds and the sample caches: palette
// files (row or column order, with or without alpha bytes) and the
// true-colour variant, whole and valid, or with one field damaged on
// request.

#include <cstdint>
#include <functional>
#include <vector>

namespace mrth::test {

struct SpriteArchiveImageSpec {
    std::uint32_t xOffset = 0;
    std::uint32_t yOffset = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> indices;  // row-major, width x height
    std::vector<std::uint8_t> alpha;    // row-major; empty writes none
    bool columnOrder = false;
    // A flags byte written as given (0..255), in place of the one the
    // order and alpha bytes make; -1 for that one.
    std::int32_t flags = -1;
};

// The palette index of pixel (x, y).
using SpriteShade = std::function<std::uint8_t(std::uint32_t x, std::uint32_t y)>;

// A width x height image whose indices the shade gives, row by row.
SpriteArchiveImageSpec ShadedImage(std::uint32_t width, std::uint32_t height,
                                   const SpriteShade& shade);

struct SpriteArchiveLayout {
    std::uint32_t fullWidth = 0;
    std::uint32_t fullHeight = 0;
    std::vector<std::uint32_t> palette;  // entries 1..P as 0xRRGGBB
    std::vector<SpriteArchiveImageSpec> images;
};

// A sprite of one width x height image whose indices the shade gives.
[[nodiscard]] SpriteArchiveLayout ShadedSprite(std::uint32_t width, std::uint32_t height,
                                               std::vector<std::uint32_t> palette,
                                               const SpriteShade& shade);

// One field of a palette file written wrong. The directory and palette
// faults need a file under about 2 KB (the sample files are).
enum class SpriteArchiveFault {
    None,
    TooManyImages,          // the count says 257 images
    DirectoryBeforeStart,   // the count (256) puts the directory before byte 0
    PaletteBeforeStart,     // the palette size (255) puts the palette before byte 0
    PixelsBeyondData,       // image 0 (and the full image) 1000 rows taller than its bytes
    OffsetBeyondFullWidth,  // full width 0: every image passes it
    IndexAbovePalette,      // image 0's first index is P + 1
    TrueColourFlag,         // bit 15 of the count set on a palette file
};

[[nodiscard]] std::vector<std::uint8_t> EncodeSpriteArchive(
    const SpriteArchiveLayout& layout, SpriteArchiveFault fault = SpriteArchiveFault::None);

struct TrueColourImageSpec {
    std::vector<std::uint32_t> rgb;   // 0xRRGGBB, row-major
    std::vector<std::uint8_t> alpha;  // row-major; used when the file has alpha
};

// The true-colour variant: every image width x height; firstByte is 0 in a
// valid file.
[[nodiscard]] std::vector<std::uint8_t> EncodeTrueColourSpriteArchive(
    std::uint32_t width, std::uint32_t height, bool withAlpha,
    const std::vector<TrueColourImageSpec>& images, std::uint8_t firstByte = 0);

// A small file of one image: a w x h checker of two colours (black among
// them) inside a full image one pixel larger each way; seed varies the
// colours.
[[nodiscard]] SpriteArchiveLayout SampleSpriteArchive(std::uint32_t width, std::uint32_t height,
                                                      std::uint32_t seed);

}  // namespace mrth::test
