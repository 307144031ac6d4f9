#pragma once
// A palette image: one index byte a pixel (0 transparent) and a palette of
// ARGB colours that the images of one file share. Trimmed like Sprite: the
// stored width x height sits at (x offset, y offset) inside the full image.
// Logic thread.

#include <cstdint>
#include <vector>

#include "core/SharedArray.h"

namespace mrth::tarnwick {

class IndexedSprite {
public:
    // Index bytes of full width x full height with the stored bytes at the
    // offsets, the rest 0; offsets 0. Nothing when already full size.
    void expandToFullSize();
    // Adds the deltas to red, green and blue of every palette entry (entry
    // 0 too), each kept within 0..255; alpha is kept. The palette is
    // shared, so every image of the file changes with it.
    void offsetPalette(std::int32_t red, std::int32_t green, std::int32_t blue);

    std::vector<std::uint8_t> m_indices;  // row-major, width x height
    SharedArray<std::uint32_t> m_palette;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_xOffset = 0;
    std::int32_t m_yOffset = 0;
    std::int32_t m_fullWidth = 0;
    std::int32_t m_fullHeight = 0;
};

}  // namespace mrth::tarnwick
