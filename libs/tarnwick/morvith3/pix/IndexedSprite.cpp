/*
 * Expands a trimmed palette image to its full size and shifts the colours of its palette, leaving
 * the index bytes of the picture itself as they were.
 */
#include "tarnwick/morvith3/pix/IndexedSprite.h"

#include <algorithm>

#include "tarnwick/morvith3/pix/PixelBlock.h"

namespace mrth::tarnwick {

void IndexedSprite::expandToFullSize() {
    if (m_width == m_fullWidth && m_height == m_fullHeight) return;
    std::vector<std::uint8_t> indices(BlockElements(m_fullWidth, m_fullHeight), 0);
    // Needs the trimmed size and offsets, so the fields are updated only afterwards.
    PlaceBlock(m_indices.data(), m_width, m_height, indices.data(), m_fullWidth, m_xOffset,
               m_yOffset);
    m_indices = std::move(indices);
    m_width = m_fullWidth;
    m_height = m_fullHeight;
    m_xOffset = m_yOffset = 0;
}

void IndexedSprite::offsetPalette(std::int32_t red, std::int32_t green, std::int32_t blue) {
    const auto shifted = [](std::uint32_t colour, int shift, std::int32_t delta) {
        // In 64 bits no delta can overflow; clamping before the shift keeps a channel out of its
        // neighbour: 250 + 10 gives 255.
        const std::int64_t value = std::int64_t{(colour >> shift) & 0xFF} + delta;
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 255)) << shift;
    };
    for (std::uint32_t& colour : m_palette) {
        colour = (colour & 0xFF000000u) | shifted(colour, 16, red) | shifted(colour, 8, green) |
                 shifted(colour, 0, blue);
    }
}

}  // namespace mrth::tarnwick
