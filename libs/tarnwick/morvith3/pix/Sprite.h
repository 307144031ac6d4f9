#pragma once
// The toolkit's ARGB image record: 0xAARRGGBB pixels, 0 transparent. A
// sprite may be trimmed: the stored width x height sits at (x offset,
// y offset) inside the full image. Shared through std::shared_ptr.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

class Sprite {
public:
    // width x height pixels, all 0; offsets 0, full size = size. Negative
    // sizes count as 0.
    Sprite(std::int32_t width, std::int32_t height);

    std::vector<std::uint32_t> m_pixels;  // row-major, width x height
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_xOffset = 0;
    std::int32_t m_yOffset = 0;
    std::int32_t m_fullWidth = 0;
    std::int32_t m_fullHeight = 0;
};

}  // namespace mrth::tarnwick
