/*
 * Reads the framebuffer in one call into a scratch buffer, then copies it row by row into the
 * image in reverse order.
 */
#include "rendertest/FramebufferRead.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "hal/render/GlDispatch.h"

namespace mrth::test {

void ReadFramebuffer(std::int32_t width, std::int32_t height, RgbaImage& image) {
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    image.width = width;
    image.height = height;
    image.pixels.assign(rowBytes * static_cast<std::size_t>(height), 0);
    std::vector<std::uint8_t> rows(image.pixels.size());
    // Four bytes a pixel keep each row a multiple of GL's default pack alignment of 4, so rows
    // arrive without padding.
    render::gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL counts rows from the bottom.
    for (std::int32_t y = 0; y < height; ++y)
        std::copy_n(&rows[static_cast<std::size_t>(height - 1 - y) * rowBytes], rowBytes,
                    &image.pixels[static_cast<std::size_t>(y) * rowBytes]);
}

}  // namespace mrth::test
