#include "tarnwick/morvith3/gpu/CanvasShadow.h"

#include <algorithm>
#include <cstring>

namespace mrth::tarnwick {
namespace {

// Clean tiles between two changed ones of a band that are sent along
// rather than starting a second rectangle: a call costs more than 4 KB.
constexpr std::int32_t JoinedGapTiles = 2;
// Past this share of the canvas changed, one write of the whole canvas.
constexpr std::int64_t WholeShareNumerator = 1;
constexpr std::int64_t WholeShareDenominator = 2;

}  // namespace

void CanvasShadow::Reset() {
    m_pixels.clear();
    m_width = 0;
    m_height = 0;
}

void CanvasShadow::Update(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                          std::vector<Rect>& changed) {
    changed.clear();
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    const auto stride = static_cast<std::size_t>(width);
    const std::size_t count = stride * static_cast<std::size_t>(height);
    if (width != m_width || height != m_height || m_pixels.size() != count) {
        m_pixels.assign(pixels, pixels + count);
        m_width = width;
        m_height = height;
        changed.push_back({0, 0, width, height});
        return;
    }

    const std::int32_t across = (width + TileSize - 1) / TileSize;
    m_bandTiles.assign(static_cast<std::size_t>(across), 0);
    m_open.clear();
    std::int64_t changedPixels = 0;
    for (std::int32_t top = 0; top < height; top += TileSize) {
        const std::int32_t rows = std::min(TileSize, height - top);
        std::fill(m_bandTiles.begin(), m_bandTiles.end(), std::uint8_t{0});
        bool any = false;
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::size_t at = static_cast<std::size_t>(top + r) * stride;
            const std::uint32_t* const row = pixels + at;
            const std::uint32_t* const held = m_pixels.data() + at;
            // Most rows of a still canvas are equal: one compare of the row.
            if (std::memcmp(row, held, stride * sizeof(std::uint32_t)) == 0) continue;
            for (std::int32_t tile = 0; tile < across; ++tile) {
                if (m_bandTiles[static_cast<std::size_t>(tile)] != 0) continue;
                const std::int32_t left = tile * TileSize;
                const auto columns = static_cast<std::size_t>(std::min(TileSize, width - left));
                if (std::memcmp(row + left, held + left, columns * sizeof(std::uint32_t)) != 0) {
                    m_bandTiles[static_cast<std::size_t>(tile)] = 1;
                    any = true;
                }
            }
        }
        m_nextOpen.clear();
        if (any) {
            for (std::int32_t tile = 0; tile < across;) {
                if (m_bandTiles[static_cast<std::size_t>(tile)] == 0) {
                    ++tile;
                    continue;
                }
                // A run of changed tiles, with short clean gaps taken along.
                std::int32_t last = tile;
                for (std::int32_t next = tile + 1;
                     next < across && next <= last + JoinedGapTiles + 1; ++next) {
                    if (m_bandTiles[static_cast<std::size_t>(next)] != 0) last = next;
                }
                const std::int32_t left = tile * TileSize;
                const std::int32_t right = std::min(width, (last + 1) * TileSize);
                for (std::int32_t r = 0; r < rows; ++r) {
                    const std::size_t at =
                        static_cast<std::size_t>(top + r) * stride + static_cast<std::size_t>(left);
                    std::memcpy(m_pixels.data() + at, pixels + at,
                                static_cast<std::size_t>(right - left) * sizeof(std::uint32_t));
                }
                changedPixels += static_cast<std::int64_t>(right - left) * rows;
                // The same columns changed in the band above: one taller rectangle.
                const auto above = std::find_if(m_open.begin(), m_open.end(), [&](std::size_t i) {
                    return changed[i].x == left && changed[i].width == right - left;
                });
                if (above != m_open.end()) {
                    changed[*above].height += rows;
                    m_nextOpen.push_back(*above);
                } else {
                    m_nextOpen.push_back(changed.size());
                    changed.push_back({left, top, right - left, rows});
                }
                tile = last + 1;
            }
        }
        m_open.swap(m_nextOpen);
    }
    if (changedPixels * WholeShareDenominator >
        static_cast<std::int64_t>(count) * WholeShareNumerator) {
        changed.assign(1, Rect{0, 0, width, height});
    }
}

}  // namespace mrth::tarnwick
