/*
 * Does the pixel work for an image whose stored rectangle may be smaller than its full size:
 * making, copying, growing, turning and recolouring it while the offsets stay in step with the
 * full image. Growing goes through placeInNewArray, which swaps in a larger zeroed array and
 * leaves its callers to correct the offsets and full size. mirror, flipVertical, shadow and
 * multiplyColour write into the present array, while outline builds a second one. A value of 0
 * means transparent throughout, so the steps that choose or scale colours test for it.
 */
#include "tarnwick/morvith3/pix/Sprite.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

#include "tarnwick/morvith3/pix/PixelBlock.h"

namespace mrth::tarnwick {
namespace {

// Same sizes and offsets as sprite, pixels all 0.
std::shared_ptr<Sprite> EmptyLike(const Sprite& sprite) {
    // The constructor makes the full size equal to the stored size and leaves the offsets at 0, so
    // all four fields must be set afterwards or a trimmed sprite would lose its place in the full
    // image.
    auto result = std::make_shared<Sprite>(sprite.m_width, sprite.m_height);
    result->m_xOffset = sprite.m_xOffset;
    result->m_yOffset = sprite.m_yOffset;
    result->m_fullWidth = sprite.m_fullWidth;
    result->m_fullHeight = sprite.m_fullHeight;
    return result;
}

}  // namespace

// m_pixels is declared before m_width and m_height and so is initialised before them; its size has
// to come from the clamped parameters, not from those members.
Sprite::Sprite(std::int32_t width, std::int32_t height)
    : m_pixels(
          SharedArray<std::uint32_t>::Make(BlockElements(std::max(width, 0), std::max(height, 0)))),
      m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_fullWidth(m_width),
      m_fullHeight(m_height) {}

Sprite::Sprite(SharedArray<std::uint32_t> pixels, std::int32_t width, std::int32_t height)
    : m_pixels(std::move(pixels)),
      m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_fullWidth(m_width),
      m_fullHeight(m_height) {
    // The array may be longer than the rectangle needs. Rows are found from m_width, so any
    // surplus lies after the last row.
    assert(m_pixels.size() >= BlockElements(m_width, m_height));
}

std::shared_ptr<Sprite> Sprite::copy() const {
    auto result = EmptyLike(*this);
    // Copies the rectangle alone, so surplus elements of an array that was taken over do not pass
    // to the copy.
    std::copy_n(m_pixels.data(), BlockElements(m_width, m_height), result->m_pixels.data());
    return result;
}

std::shared_ptr<Sprite> Sprite::mirroredCopy() const {
    auto result = EmptyLike(*this);
    for (std::int32_t y = 0; y < m_height; ++y) {
        const std::size_t row = BlockElements(m_width, y);
        std::reverse_copy(m_pixels.data() + row, m_pixels.data() + row + m_width,
                          result->m_pixels.data() + row);
    }
    // The gap right of the rectangle becomes the gap left of it: full width 10, offset 2 and width
    // 5 give 10 - 2 - 5 = 3.
    result->m_xOffset = m_fullWidth - m_xOffset - m_width;
    return result;
}

std::shared_ptr<Sprite> Sprite::toFullSize() const {
    auto result = std::make_shared<Sprite>(m_fullWidth, m_fullHeight);
    PlaceBlock(m_pixels.data(), m_width, m_height, result->m_pixels.data(), m_fullWidth, m_xOffset,
               m_yOffset);
    return result;
}

void Sprite::reset(std::int32_t width, std::int32_t height) {
    // The clamped sizes must be stored first, because the new array is sized from them.
    m_width = m_fullWidth = std::max(width, 0);
    m_height = m_fullHeight = std::max(height, 0);
    m_xOffset = m_yOffset = 0;
    m_pixels = SharedArray<std::uint32_t>::Make(BlockElements(m_width, m_height));
}

// Changes neither the offsets nor the full size, so each caller must adjust them to restore the
// class invariant.
void Sprite::placeInNewArray(std::int32_t width, std::int32_t height, std::int32_t left,
                             std::int32_t top) {
    assert(left >= 0 && top >= 0 && left + m_width <= width && top + m_height <= height);
    auto pixels = SharedArray<std::uint32_t>::Make(BlockElements(width, height));
    // Needs the old array with the old width and height, so it has to run before the three members
    // are replaced.
    PlaceBlock(m_pixels.data(), m_width, m_height, pixels.data(), width, left, top);
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
}

void Sprite::expandToFullSize() {
    // By the invariant, a stored size equal to the full size means that both offsets are already
    // 0.
    if (m_width == m_fullWidth && m_height == m_fullHeight) return;
    placeInNewArray(m_fullWidth, m_fullHeight, m_xOffset, m_yOffset);
    m_xOffset = m_yOffset = 0;
}

void Sprite::padTrimmed(std::int32_t n) {
    // A border of less than one pixel would cut the stored pixels.
    if (n < 1) return;
    if (m_width == m_fullWidth && m_height == m_fullHeight) return;
    // Each side grows by n or by the room left on that side, whichever is smaller. With full width
    // 20, offset 3, width 10 and n = 5, left is 3 and right is 5, since 3 + 10 + 5 = 18 still
    // fits; the stored width becomes 18.
    const std::int32_t left = std::min(m_xOffset, n);
    const std::int32_t top = std::min(m_yOffset, n);
    const std::int32_t right =
        m_xOffset + m_width + n <= m_fullWidth ? n : m_fullWidth - m_xOffset - m_width;
    const std::int32_t bottom =
        m_yOffset + m_height + n <= m_fullHeight ? n : m_fullHeight - m_yOffset - m_height;
    placeInNewArray(left + m_width + right, top + m_height + bottom, left, top);
    // The rectangle's corner moved by the border added there, so the offsets shrink by the same
    // amount and every pixel keeps its position in the full image.
    m_xOffset -= left;
    m_yOffset -= top;
}

void Sprite::pad(std::int32_t n) {
    if (n < 1) return;
    // Must come first: the full size is taken from the stored size below, and the offsets have to
    // be 0 because the whole padded image is stored. A full image of 10 x 8 with n = 2 ends as 14
    // x 12.
    expandToFullSize();
    placeInNewArray(m_fullWidth + 2 * n, m_fullHeight + 2 * n, n, n);
    m_fullWidth = m_width;
    m_fullHeight = m_height;
}

void Sprite::mirror() {
    for (std::int32_t y = 0; y < m_height; ++y) {
        std::uint32_t* const row = m_pixels.data() + BlockElements(m_width, y);
        std::reverse(row, row + m_width);
    }
    m_xOffset = m_fullWidth - m_xOffset - m_width;
}

void Sprite::flipVertical() {
    // Swaps rows from the outside inwards. With 5 rows, 0 swaps with 4 and 1 with 3, and row 2
    // stays; with no rows, bottom starts at -1 and nothing runs.
    for (std::int32_t top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(m_pixels.data() + BlockElements(m_width, top),
                         m_pixels.data() + BlockElements(m_width, top + 1),
                         m_pixels.data() + BlockElements(m_width, bottom));
    }
    m_yOffset = m_fullHeight - m_yOffset - m_height;
}

void Sprite::outline(std::uint32_t colour) {
    // Reads only the old array, so the outline never grows from itself.
    auto result = SharedArray<std::uint32_t>::Make(m_pixels.size());
    const auto width = static_cast<std::size_t>(std::max(m_width, 0));
    if (width == 0) {
        m_pixels = std::move(result);
        return;
    }
    // The rows above the first and below the last are empty. Each pixel is
    // chosen without a branch, so the rows run vectorised.
    const std::vector<std::uint32_t> empty(width, 0);
    const std::uint32_t* const pixels = m_pixels.data();
    for (std::int32_t y = 0; y < m_height; ++y) {
        const std::uint32_t* const row = pixels + BlockElements(m_width, y);
        const std::uint32_t* const up = y > 0 ? row - width : empty.data();
        const std::uint32_t* const down = y < m_height - 1 ? row + width : empty.data();
        std::uint32_t* const out = result.data() + BlockElements(m_width, y);
        // near is the neighbours' values ORed together, which is nonzero exactly when at least one
        // of them is coloured, so a single test covers them all. A pixel that is already coloured
        // keeps its value.
        const auto put = [&](std::size_t x, std::uint32_t near) {
            out[x] = row[x] != 0 ? row[x] : (near != 0 ? colour : 0u);
        };
        if (width == 1) {
            put(0, up[0] | down[0]);
            continue;
        }
        // The first and last columns are handled outside the loop because row[x - 1] or row[x + 1]
        // would there belong to another row. A width of 1 has neither neighbour and is dealt with
        // above.
        put(0, row[1] | up[0] | down[0]);
        for (std::size_t x = 1; x + 1 < width; ++x)
            put(x, row[x - 1] | row[x + 1] | up[x] | down[x]);
        put(width - 1, row[width - 2] | up[width - 1] | down[width - 1]);
    }
    m_pixels = std::move(result);
}

void Sprite::shadow(std::uint32_t colour) {
    // Bottom row first: a row written here is never read as a source again.
    // Within a row nothing written is read, so each row runs vectorised.
    for (std::int32_t y = m_height - 1; y >= 1; --y) {
        std::uint32_t* const row = m_pixels.data() + BlockElements(m_width, y);
        const std::uint32_t* const above = row - m_width;
        // Row 0 and column 0 have no upper-left neighbour, so both loops start at 1. A coloured
        // pixel at (2, 3) shades (3, 4) if that one is 0.
        for (std::int32_t x = 1; x < m_width; ++x) {
            row[x] = row[x] == 0 && above[x - 1] != 0 ? colour : row[x];
        }
    }
}

void Sprite::multiplyColour(std::uint32_t rgb) {
    const std::uint32_t mr = (rgb >> 16) & 0xFF;
    const std::uint32_t mg = (rgb >> 8) & 0xFF;
    const std::uint32_t mb = rgb & 0xFF;
    for (std::uint32_t& p : m_pixels) {
        if (p == 0) continue;
        // Dividing by 255 makes a factor of 255 leave the channel as it is; other results round
        // down, as in 200 * 128 / 255 = 100. The top eight bits of p are not carried over.
        const std::uint32_t r = ((p >> 16) & 0xFF) * mr / 255;
        const std::uint32_t g = ((p >> 8) & 0xFF) * mg / 255;
        const std::uint32_t b = (p & 0xFF) * mb / 255;
        // A coloured pixel never turns transparent.
        p = std::max(r << 16 | g << 8 | b, 1u);
    }
}

}  // namespace mrth::tarnwick
