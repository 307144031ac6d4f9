/*
 * Fills one byte array with 32 masks laid end to end and hands out views into it. get() asks
 * isMaskOverlay about every pixel and writes 255 where the answer is yes; mask() then finds a mask
 * by the index that get() used to place it. An empty array is what marks a set as not built, so
 * get() has to run before mask() returns anything.
 */
#include "tarnwick/morvith3/worldmap/OverlayShapeMasks.h"

#include "tarnwick/morvith3/pix/PixToolkit.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint8_t MaskOverlayPixel = 255;

// Whether row r, column c of an n x n tile is an overlay pixel of mask
// shape 1..8 at the rotation.
bool isMaskOverlay(std::int32_t shape, std::int32_t rotation, std::int32_t n, std::int32_t r,
                   std::int32_t c) {
    const std::int32_t rr = n - 1 - r;  // rows from the bottom
    const std::int32_t cc = n - 1 - c;  // columns from the right
    const std::int32_t half = n / 2;
    // One number picks the case, so rotation must be 0..3: shape 1 with rotation 4 would give 8,
    // which is shape 2 unturned. Each rotation step is a quarter turn clockwise: shape 1 goes from
    // the lower-left triangle to the upper-left, upper-right and lower-right.
    switch (shape * 4 + rotation) {
        case 1 * 4 + 0:
            return r >= c;
        case 1 * 4 + 1:
            return rr >= c;
        case 1 * 4 + 2:
            return r <= c;
        case 1 * 4 + 3:
            return rr <= c;
        case 2 * 4 + 0:
            return c <= rr >> 1;
        case 2 * 4 + 1:
            return c >= 2 * r;
        case 2 * 4 + 2:
            return cc <= r >> 1;
        case 2 * 4 + 3:
            return cc >= 2 * rr;
        case 3 * 4 + 0:
            return cc <= rr >> 1;
        case 3 * 4 + 1:
            return c >= 2 * rr;
        case 3 * 4 + 2:
            return c <= r >> 1;
        case 3 * 4 + 3:
            return cc >= 2 * r;
        // The other side of shape 2's slope, with the pixels on the line in both: for n = 4, row 0
        // takes c >= 1 here and c <= 1 there.
        case 4 * 4 + 0:
            return c >= rr >> 1;
        case 4 * 4 + 1:
            return c <= 2 * r;
        case 4 * 4 + 2:
            return cc >= r >> 1;
        case 4 * 4 + 3:
            return cc <= 2 * rr;
        case 5 * 4 + 0:
            return cc >= rr >> 1;
        case 5 * 4 + 1:
            return c <= 2 * rr;
        case 5 * 4 + 2:
            return c >= r >> 1;
        case 5 * 4 + 3:
            return cc <= 2 * r;
        case 6 * 4 + 0:
            return c <= half;
        case 6 * 4 + 1:
            return r <= half;
        case 6 * 4 + 2:
            return c >= half;
        case 6 * 4 + 3:
            return r >= half;
        // Only rows from half down can pass: for n = 4, row 2 takes 1 pixel and row 3 takes 2.
        case 7 * 4 + 0:
            return r - half >= c;
        case 7 * 4 + 1:
            return rr - half >= c;
        case 7 * 4 + 2:
            return rr - half >= cc;
        case 7 * 4 + 3:
            return r - half >= cc;
        case 8 * 4 + 0:
            return r - half <= c;
        case 8 * 4 + 1:
            return rr - half <= c;
        case 8 * 4 + 2:
            return rr - half <= cc;
        case 8 * 4 + 3:
            return r - half <= cc;
        default:
            return false;
    }
}

}  // namespace

void OverlayShapeMasks::get() {
    // A size below 1 must stop here: cast to size_t, a negative one would ask for a huge array.
    if (isBuilt() || m_tileSize < 1) return;
    const auto n = static_cast<std::size_t>(m_tileSize);
    m_masks.assign(MaskCount * n * n, 0);
    for (std::int32_t rotation = 0; rotation < Rotations; ++rotation) {
        for (std::int32_t shape = 1; shape <= MaskShapes; ++shape) {
            // Shape 3 at rotation 2 is mask 2 + 16 = 18, which for n = 4 starts at byte 288.
            std::uint8_t* mask =
                m_masks.data() +
                static_cast<std::size_t>(shape - 1 + MaskShapes * rotation) * n * n;
            for (std::int32_t r = 0; r < m_tileSize; ++r) {
                for (std::int32_t c = 0; c < m_tileSize; ++c) {
                    if (isMaskOverlay(shape, rotation, m_tileSize, r, c))
                        mask[static_cast<std::size_t>(r) * n + static_cast<std::size_t>(c)] =
                            MaskOverlayPixel;
                }
            }
        }
    }
}

std::span<const std::uint8_t> OverlayShapeMasks::mask(std::int32_t index) const {
    if (!isBuilt() || index < 0 || index >= MaskCount) return {};
    const auto area = static_cast<std::size_t>(m_tileSize) * static_cast<std::size_t>(m_tileSize);
    // The view points into m_masks, so it must not outlive this object.
    return std::span<const std::uint8_t>(m_masks).subspan(static_cast<std::size_t>(index) * area,
                                                          area);
}

}  // namespace mrth::tarnwick
