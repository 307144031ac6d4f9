#pragma once
// An RGBA picture (bytes red, green, blue, alpha per pixel, rows from the
// top) as PNG files decode to.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace mrth::tarnwick {

class Image {
public:
    // True when bytes were a readable PNG within CurrentPngLimits; the image
    // then holds it with the rectangle (0, 0, 0, 0). Otherwise false and
    // the image is empty.
    [[nodiscard]] bool decodePng(std::span<const std::uint8_t> bytes);

    // width x height pixels, copied from pixels when it is not empty (it must
    // then hold width x height x 4 bytes, else false and the image is
    // empty), zero otherwise; rectangle four zeros.
    [[nodiscard]] bool create(std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint8_t> pixels = {});
    void clear();

    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::array<std::int32_t, 4> m_rectangle{};
    std::vector<std::uint8_t> m_pixels;
};

}  // namespace mrth::tarnwick
