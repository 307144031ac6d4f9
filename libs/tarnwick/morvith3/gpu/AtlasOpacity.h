#pragma once
// Which atlas tiles hold no black texel. The Triangle program makes a
// black texel transparent, so a face whose alpha is whole and whose tile
// has none draws the same with blending off, and a software rasteriser
// then need not read the target. Main thread only, beside the atlas.

#include <array>
#include <cstdint>

#include "tarnwick/morvith3/gpu/SceneVertex.h"

namespace mrth::tarnwick {

class AtlasOpacity {
public:
    static constexpr std::int32_t Columns = 16;
    static constexpr std::int32_t Tiles = Columns * Columns;
    static constexpr std::int32_t TilePixels = 128 * 128;
    static constexpr std::uint16_t WholeAlpha = 0xFFFF;

    // Every tile as the atlas starts: white.
    AtlasOpacity() { m_opaque.fill(1); }
    void reset() { m_opaque.fill(1); }

    // The tile's new 128 x 128 ARGB pixels.
    void setTile(std::int32_t tile, const std::uint32_t* pixels) {
        if (tile < 0 || tile >= Tiles || pixels == nullptr) return;
        std::uint32_t black = 0;
        for (std::int32_t i = 0; i < TilePixels; ++i)
            black |= static_cast<std::uint32_t>((pixels[i] & 0x00FFFFFFu) == 0);
        m_opaque[static_cast<std::size_t>(tile)] = black == 0 ? 1 : 0;
    }

    bool tileOpaque(std::int32_t tile) const {
        return tile >= 0 && tile < Tiles && m_opaque[static_cast<std::size_t>(tile)] != 0;
    }

    // The vertex's slot is column + row * 256; a slot off the grid counts
    // as see-through.
    bool vertexOpaque(const SceneVertex& vertex) const {
        const auto slot = static_cast<std::uint16_t>(vertex.atlasSlot);
        const std::uint32_t column = slot & 0xFFu;
        const std::uint32_t row = slot >> 8;
        return vertex.alpha == WholeAlpha && column < Columns && row < Columns &&
               m_opaque[row * Columns + column] != 0;
    }

    bool facesOpaque(const SceneVertex* vertices, std::uint32_t count) const {
        bool opaque = true;
        for (std::uint32_t i = 0; i < count; ++i) opaque = opaque && vertexOpaque(vertices[i]);
        return opaque;
    }

private:
    std::array<std::uint8_t, Tiles> m_opaque{};
};

}  // namespace mrth::tarnwick
