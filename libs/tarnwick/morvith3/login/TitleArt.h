#pragma once
// The loading screen's built-in art, embedded at build time (tools/titleart
// draws it): PNG files, and the font's glyph file and metrics.

#include <cstdint>
#include <span>

namespace mrth::tarnwick {

enum class TitleArtItem {
    ErrorPicture,
    Stroke0,
    Stroke1,
    Stroke2,
    Stroke3,
    Stroke4,
    Emblem,
    RingBase,
    RingHighlight1,
    RingHighlight2,
    RingHighlight3,
    FontGlyphs,
    FontMetrics,
};

[[nodiscard]] std::span<const std::uint8_t> titleArt(TitleArtItem item);

}  // namespace mrth::tarnwick
