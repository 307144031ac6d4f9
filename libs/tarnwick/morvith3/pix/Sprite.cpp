#include "tarnwick/morvith3/pix/Sprite.h"

#include <algorithm>
#include <cstddef>

namespace mrth::tarnwick {

Sprite::Sprite(std::int32_t width, std::int32_t height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_fullWidth(m_width),
      m_fullHeight(m_height) {
    m_pixels.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0);
}

}  // namespace mrth::tarnwick
