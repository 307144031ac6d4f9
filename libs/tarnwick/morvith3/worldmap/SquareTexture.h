#pragma once
// A map square's ground texture: a PNG of at least 64 x 64 pixels whose
// pixel (x, y) is the underlay colour of tile (x, y) of the square (row y
// of the image is tile row y, so the image is upside down against the
// map). It shares its pixels with the decoded sprite. A smaller image, or
// bytes that are no readable PNG, give an empty texture: the underlays
// then take the background colour, as without a file.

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
    explicit SquareTexture(std::shared_ptr<const Sprite> sprite) : m_sprite(std::move(sprite)) {}

    [[nodiscard]] bool empty() const { return m_sprite == nullptr; }
    // The pixel of tile (x, y), x and y in 0..63, with alpha 0xFF; only for
    // a texture that is not empty.
    [[nodiscard]] std::uint32_t getPixel(std::int32_t x, std::int32_t y) const;
    // The pixels of tiles (0..63, y) as stored (alpha as the image gives
    // it); only for a texture that is not empty.
    [[nodiscard]] const std::uint32_t* row(std::int32_t y) const;

private:
    std::shared_ptr<const Sprite> m_sprite;
};

[[nodiscard]] SquareTexture loadSquareTexture(std::span<const std::uint8_t> file);
// The file from the buffer's position to its readable end.
[[nodiscard]] SquareTexture loadSquareTexture(const Buffer& file);

}  // namespace mrth::tarnwick
