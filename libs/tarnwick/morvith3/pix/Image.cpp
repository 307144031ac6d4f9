#include "tarnwick/morvith3/pix/Image.h"

#include <algorithm>
#include <cstddef>

#include "tarnwick/morvith3/pix/PngDecoder.h"

namespace mrth::tarnwick {

bool Image::decodePng(std::span<const std::uint8_t> bytes) {
    clear();
    const bool decoded = DecodePngRgba(bytes, [this](std::uint32_t width, std::uint32_t height) {
        return create(width, height) ? m_pixels.data() : nullptr;
    });
    if (!decoded) clear();
    return decoded;
}

bool Image::create(std::uint32_t width, std::uint32_t height,
                   std::span<const std::uint8_t> pixels) {
    const std::size_t bytes = std::size_t{width} * height * 4;
    if (!pixels.empty() && pixels.size() != bytes) {
        clear();
        return false;
    }
    m_width = width;
    m_height = height;
    m_rectangle = {};
    if (pixels.empty()) {
        m_pixels.assign(bytes, 0);
    } else {
        m_pixels.assign(pixels.begin(), pixels.end());
    }
    return true;
}

void Image::clear() {
    m_width = 0;
    m_height = 0;
    m_rectangle = {};
    m_pixels.clear();
    m_pixels.shrink_to_fit();
}

}  // namespace mrth::tarnwick
