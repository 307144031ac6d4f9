#pragma once
// The pixel masks that split a world-map tile of N x N pixels between its
// underlay colour (byte 0) and its overlay colour (byte 255), for the
// eight mask shapes at the four rotations: mask k = (shape - 1) + 8 x
// rotation, each N x N bytes, row-major from the top-left. Built once, on
// first use; the renderer keeps one set per tile size. Logic thread only.
//
// Tile shapes 1 to 8 use their own mask; 9 and 10 use mask shape 1 turned
// one step either way, 11 mask shape 8 turned back one step. Shape 0 (a
// whole-tile overlay, which the caller fills itself) and shapes past 11
// (no mask) draw nothing.

#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "tarnwick/morvith3/pix/PixToolkit.h"

namespace mrth::tarnwick {

class OverlayShapeMasks {
public:
    static constexpr std::int32_t MaskShapes = 8;
    static constexpr std::int32_t Rotations = 4;
    static constexpr std::int32_t MaskCount = MaskShapes * Rotations;

    // Nothing built yet; a size below 1 never builds.
    explicit OverlayShapeMasks(std::int32_t tileSize) : m_tileSize(tileSize) {}

    // Builds the masks when they are not built yet.
    void get();
    [[nodiscard]] bool isBuilt() const { return !m_masks.empty(); }
    [[nodiscard]] std::int32_t tileSize() const { return m_tileSize; }
    // Mask k (0..31) of a built set; empty otherwise.
    [[nodiscard]] std::span<const std::uint8_t> mask(std::int32_t index) const;

    // Paints one tile cell of width x height pixels at (x, y) through the
    // toolkit's masked fill, the mask repeated across the cell: the
    // underlay colour where the mask is 0, the overlay colour elsewhere
    // (ARGB: alpha 0 leaves the pixel). Nothing for shape 0, shapes past
    // 11, or a set that is not built.
    // Inline: a square paints 4096 tiles, at one pixel each as often as not.
    void drawTile(std::int32_t x, std::int32_t y, std::uint32_t underlayColour,
                  std::uint32_t overlayColour, std::int32_t width, std::int32_t height,
                  std::int32_t shape, std::int32_t rotation, PixToolkit& toolkit) const {
        const std::int32_t index = maskIndex(shape, rotation);
        if (index < 0 || !isBuilt()) return;
        const auto area =
            static_cast<std::size_t>(m_tileSize) * static_cast<std::size_t>(m_tileSize);
        toolkit.FillMaskedRect(x, y, width, height, underlayColour, overlayColour,
                               std::span<const std::uint8_t>(
                                   m_masks.data() + static_cast<std::size_t>(index) * area, area),
                               m_tileSize);
    }
    // The mask (0..31) of a tile shape at a rotation, -1 for shape 0 (filled
    // by the caller) and shapes without a mask.
    [[nodiscard]] static constexpr std::int32_t maskIndex(std::int32_t shape,
                                                          std::int32_t rotation) {
        if (shape < 0 || shape >= static_cast<std::int32_t>(std::size(Picks))) return -1;
        const MaskPick pick = Picks[shape];
        if (pick.shape == 0) return -1;
        return pick.shape - 1 + MaskShapes * ((rotation + pick.turn) & 3);
    }

private:
    // By tile shape: the mask shape (0: none) and the turn added to the
    // tile's rotation. A table, not a switch: squares mix their shapes
    // freely, and a branch by shape would often be mispredicted.
    struct MaskPick {
        std::int8_t shape;
        std::int8_t turn;
    };
    static constexpr MaskPick Picks[] = {
        {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},  {5, 0},
        {6, 0}, {7, 0}, {8, 0}, {1, 1}, {1, -1}, {8, -1},
    };

    std::int32_t m_tileSize;
    std::vector<std::uint8_t> m_masks;  // MaskCount x N x N, empty until built
};

}  // namespace mrth::tarnwick
