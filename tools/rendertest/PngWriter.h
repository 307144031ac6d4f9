#pragma once
// Writes an 8-bit RGBA picture to a PNG file, for tests that keep what
// they saw on screen.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 4 bytes a pixel

    const std::uint8_t* At(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)) * 4;
    }
};

// false with the reason in error.
[[nodiscard]] bool WritePng(const std::string& path, const RgbaImage& image, std::string& error);

}  // namespace mrth::test
