#pragma once
// Sprite archive files into the toolkit's images. decode reads one file
// into the process-wide decode tables; a builder then turns the tables
// into sprites and empties them, so each decode is followed by one build.
// A file that is refused leaves the tables empty (one log line says why)
// and every builder then answers empty.
//
// Logic thread only: the tables are unlocked.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

class Buffer;

class SpriteData {
public:
    // Replaces the tables with the file; false when it was refused.
    static bool decode(std::span<const std::uint8_t> bytes);
    // The buffer's readable bytes from its start.
    static bool decode(const Buffer& file);

    // Image 0: its size and offsets, the file's full size, pixels the
    // opaque palette colours of its indices. Null when the tables are empty.
    [[nodiscard]] static std::shared_ptr<Sprite> firstSprite();
    [[nodiscard]] static std::vector<std::shared_ptr<Sprite>> allSprites();
    // Palette images sharing one palette of opaque colours.
    [[nodiscard]] static std::shared_ptr<IndexedSprite> firstIndexedSprite();
    [[nodiscard]] static std::vector<std::shared_ptr<IndexedSprite>> allIndexedSprites();

    // A bitmap font of the images as glyphs 0, 1, ... (characters past the
    // last image have empty glyphs) with the metrics file. Null when the
    // tables are empty or the metrics are refused.
    [[nodiscard]] static std::shared_ptr<Font> makeFont(std::span<const std::uint8_t> metrics);

    static void clear();
    // Images in the tables (0 when empty).
    [[nodiscard]] static std::size_t imageCount();
};

// decode, then makeFont.
[[nodiscard]] std::shared_ptr<Font> decodeFont(std::span<const std::uint8_t> spriteFile,
                                              std::span<const std::uint8_t> metrics);

}  // namespace mrth::tarnwick
