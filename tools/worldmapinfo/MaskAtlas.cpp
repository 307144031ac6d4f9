/*
 * Fills a raster with the grid colour, has OverlayShapeMasks draw each shape and rotation into it
 * through a software toolkit, and copies the result out. The grid is never drawn: it is what the
 * tiles leave uncovered. The PNG function encodes that same atlas.
 */
#include "worldmapinfo/MaskAtlas.h"

#include "core/SharedArray.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/pix/SoftwarePixToolkit.h"
#include "tarnwick/morvith3/worldmap/OverlayShapeMasks.h"

namespace mrth::test {

MaskAtlas BuildMaskAtlas(std::int32_t tileSize) {
    using tarnwick::OverlayShapeMasks;
    // Each cell carries its left and top grid line, and the extra 1 below closes the far edges:
    // tileSize 4 gives cells of 5 and a height of 4 * 5 + 1 = 21.
    const std::int32_t cell = tileSize + 1;
    MaskAtlas atlas;
    atlas.width = OverlayShapeMasks::MaskShapes * cell + 1;
    atlas.height = OverlayShapeMasks::Rotations * cell + 1;
    auto raster = SharedArray<std::uint32_t>::Make(
        static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height),
        MaskAtlasGrid);
    tarnwick::SoftwarePixToolkit toolkit(raster, atlas.width, atlas.height);
    OverlayShapeMasks masks(tileSize);
    masks.get();
    for (std::int32_t rotation = 0; rotation < OverlayShapeMasks::Rotations; ++rotation) {
        for (std::int32_t shape = 1; shape <= OverlayShapeMasks::MaskShapes; ++shape) {
            masks.drawTile(1 + (shape - 1) * cell, 1 + rotation * cell, MaskAtlasUnderlay,
                           MaskAtlasOverlay, tileSize, tileSize, shape, rotation, toolkit);
        }
    }
    atlas.pixels.assign(raster.begin(), raster.end());
    return atlas;
}

std::vector<std::uint8_t> MaskAtlasPng(std::int32_t tileSize) {
    const MaskAtlas atlas = BuildMaskAtlas(tileSize);
    return ArgbPng(atlas.width, atlas.height, atlas.pixels);
}

}  // namespace mrth::test
