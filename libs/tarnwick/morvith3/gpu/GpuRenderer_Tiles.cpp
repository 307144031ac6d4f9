// The canvas's tile path: only the 32 x 32 tiles with content cross to the
// GPU, through a mapped pixel-unpack buffer, and only their quads are drawn.
#include <algorithm>
#include <cstring>

#include "hal/render/BufferInterface.h"
#include "hal/render/GlDispatch.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"

namespace mrth::tarnwick {
namespace {

// A pixel counts as content when any of its 32 bits is set; the scan stops at the first one.
bool RowHasContent(const std::uint32_t* row, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (row[i] != 0) return true;
    }
    return false;
}

}  // namespace

void GpuRenderer::DestroyUnpackBuffers() {
    // A buffer still mapped is unmapped first, so m_uiUpload must still select the one BeginUpload
    // mapped.
    if (m_mappedUnpack != nullptr) {
        (void)render::BufferInterface::Unmap(m_unpackBuffers[m_uiUpload], "Canvas pixels",
                                             GL_PIXEL_UNPACK_BUFFER);
        m_mappedUnpack = nullptr;
    }
    for (render::GpuBuffer& buffer : m_unpackBuffers) {
        render::BufferInterface::Destroy(buffer, GL_PIXEL_UNPACK_BUFFER);
    }
}

void GpuRenderer::BeginUpload() {
    // A mapping that is still open is kept, so a repeated call does not map twice.
    if (!m_usePixelUnpack || m_mappedUnpack != nullptr) return;
    render::GpuBuffer& buffer = m_unpackBuffers[m_uiUpload];
    if (buffer.name == 0) return;
    m_mappedUnpack = static_cast<std::uint32_t*>(render::BufferInterface::Map(
        buffer, "Canvas pixels", GL_PIXEL_UNPACK_BUFFER, GL_STREAM_DRAW, GL_STREAM_DRAW,
        render::BufferMapType::WriteUnsynchronised, 0, 0));
}

void GpuRenderer::UploadTiles(const std::uint32_t* pixels, std::int32_t width,
                              std::int32_t height) {
    std::uint32_t* const mapped = m_mappedUnpack;
    // Nothing is uploaded unless BeginUpload has left a mapping.
    if (mapped == nullptr) return;
    // Rounds up so that a partial tile at the edge counts: width 765 gives 796 / 32 = 24 tiles,
    // the last only 765 - 736 = 29 columns wide.
    const std::int32_t across = (width + CanvasTileSize - 1) / CanvasTileSize;
    const std::int32_t down = (height + CanvasTileSize - 1) / CanvasTileSize;
    // Flags go with one buffer, as each keeps the pixels of its own last turn; 1 means old pixels
    // may remain in that tile.
    std::vector<std::uint8_t>& flags = m_tileFlags[m_uiUpload];
    const auto tileCount = static_cast<std::size_t>(across) * static_cast<std::size_t>(down);
    // A new tile count marks all tiles filled, so empty ones are zeroed once instead of being
    // taken as blank.
    if (flags.size() != tileCount) flags.assign(tileCount, 1);
    std::vector<float>& staging = m_uiStaging[m_uiUpload];
    const float invWidth = 1.0f / static_cast<float>(width);
    const float invHeight = 1.0f / static_cast<float>(height);
    const auto stride = static_cast<std::size_t>(width);
    for (std::int32_t tileY = 0; tileY < down; ++tileY) {
        const std::int32_t top = tileY * CanvasTileSize;
        const std::int32_t rows = std::min(CanvasTileSize, height - top);
        for (std::int32_t tileX = 0; tileX < across; ++tileX) {
            const std::int32_t left = tileX * CanvasTileSize;
            const std::int32_t columns = std::min(CanvasTileSize, width - left);
            // The same offset serves source and buffer, so the mapping needs room for width *
            // height pixels.
            const std::size_t first =
                static_cast<std::size_t>(top) * stride + static_cast<std::size_t>(left);
            bool content = false;
            for (std::int32_t r = 0; r < rows && !content; ++r) {
                content =
                    RowHasContent(pixels + first + static_cast<std::size_t>(r) * stride, columns);
            }
            std::uint8_t& flag =
                flags[static_cast<std::size_t>(tileY) * static_cast<std::size_t>(across) +
                      static_cast<std::size_t>(tileX)];
            const std::size_t rowBytes = static_cast<std::size_t>(columns) * 4;
            if (content) {
                for (std::int32_t r = 0; r < rows; ++r) {
                    const std::size_t at = first + static_cast<std::size_t>(r) * stride;
                    std::memcpy(mapped + at, pixels + at, rowBytes);
                }
                flag = 1;
                // Each quad is six vertices of two floats. When the list is full the quad is
                // dropped, though pixels and flag are already updated.
                if (staging.size() + 12 > UiVertexCapacity * 2) continue;
                const float x0 = static_cast<float>(left) * invWidth;
                const float x1 = static_cast<float>(left + columns) * invWidth;
                // Canvas rows run down while y runs up: at height 100, the tile over rows 32 to 63
                // spans y 0.68 down to 0.36.
                const float yTop = 1.0f - static_cast<float>(top) * invHeight;
                const float yBottom = 1.0f - static_cast<float>(top + rows) * invHeight;
                const float quad[12] = {x0, yTop, x0, yBottom, x1, yBottom,
                                        x0, yTop, x1, yBottom, x1, yTop};
                staging.insert(staging.end(), std::begin(quad), std::end(quad));
            } else if (flag != 0) {
                // Wipes what an earlier pass left; with the flag then 0, later empty passes write
                // nothing here.
                for (std::int32_t r = 0; r < rows; ++r) {
                    std::memset(mapped + first + static_cast<std::size_t>(r) * stride, 0, rowBytes);
                }
                flag = 0;
            }
        }
    }
}

}  // namespace mrth::tarnwick
