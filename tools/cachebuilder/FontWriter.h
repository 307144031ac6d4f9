#pragma once
// Bitmap font files for tests, fuzz seeds and the sample caches: the
// metrics file in its short (257-byte) and long (profile) forms, and the
// project's own font, a 3 x 5 glyph table drawn at several sizes, as a
// glyph sprite file with its metrics.

#include <array>
#include <cstdint>
#include <vector>

#include "cachebuilder/SpriteArchiveWriter.h"

namespace mrth::test {

// Advances of characters 0..255, then the base.
[[nodiscard]] std::vector<std::uint8_t> EncodeShortFontMetrics(
    const std::array<std::uint8_t, 256>& advances, std::uint8_t base);

// The long form: per character the top row and two profiles of equal
// length (its row count); the profiles are written delta-coded.
struct LongFontMetrics {
    std::array<std::uint8_t, 256> advances{};
    std::array<std::uint8_t, 256> tops{};
    std::array<std::vector<std::int8_t>, 256> firstProfiles;
    std::array<std::vector<std::int8_t>, 256> secondProfiles;
};
// dropBytes cuts that many bytes off the end (a file shorter than its
// tables announce).
[[nodiscard]] std::vector<std::uint8_t> EncodeLongFontMetrics(const LongFontMetrics& metrics,
                                                              std::size_t dropBytes = 0);

struct SampleFontFiles {
    SpriteArchiveLayout glyphs;      // 256 images, one per character
    std::vector<std::uint8_t> metrics;
};

// Font ids 0..5 of the client: the project font at scale 1, 1, 1 (bold), 2,
// 2 and 3; odd ids carry long-form metrics with kerning profiles.
[[nodiscard]] SampleFontFiles SampleFont(std::int32_t id);

}  // namespace mrth::test
