#pragma once
// A map square's ground texture: a PNG of at least 64 x 64 pixels whose
// pixel (x, y) is the underlay colour of tile (x, y) of the square (row y
// of the image is tile row y, so the image is upside down against the
// map). Its 64 x 64 pixels are kept opaque and in the painted image's
// order, top row first, so that painting at one pixel a tile copies them
// whole. A smaller image, or bytes that are no readable PNG, give an
// empty texture: the underlays then take the background colour, as
// without a file.

#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <span>

namespace mrth::tarnwick {

class Buffer;
class Sprite;

class SquareTexture {
public:
    static constexpr std::int32_t Side = 64;

    SquareTexture() = default;
    // The top-left 64 x 64 pixels of an image of at least that size.
    explicit SquareTexture(const Sprite& sprite);

    [[nodiscard]] bool empty() const { return m_pixels == nullptr; }
    // The pixel of tile (x, y), x and y in 0..63, with alpha 0xFF; only for
    // a texture that is not empty.
    [[nodiscard]] std::uint32_t getPixel(std::int32_t x, std::int32_t y) const { return row(y)[x]; }
    // The pixels of tiles (0..63, y), alpha 0xFF; only for a texture that
    // is not empty.
    [[nodiscard]] const std::uint32_t* row(std::int32_t y) const {
        assert(m_pixels && y >= 0 && y < Side);
        return m_pixels->data() + static_cast<std::size_t>(Side - 1 - y) * Side;
    }
    // All 64 x 64 as an image of one pixel a tile: row 0 is tile row 63.
    [[nodiscard]] const std::uint32_t* image() const { return m_pixels->data(); }

private:
    std::shared_ptr<const std::array<std::uint32_t, Side * Side>> m_pixels;
};

[[nodiscard]] SquareTexture loadSquareTexture(std::span<const std::uint8_t> file);
// The file from the buffer's position to its readable end.
[[nodiscard]] SquareTexture loadSquareTexture(const Buffer& file);

}  // namespace mrth::tarnwick
