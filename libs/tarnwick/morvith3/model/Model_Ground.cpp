// Bending lit models to the terrain under them.
#include "tarnwick/morvith3/model/GroundHeight.h"
#include "tarnwick/morvith3/model/Model.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t TileUnits = GroundTileUnits;
constexpr std::int32_t TileShift = GroundTileShift;
constexpr std::int32_t TileFraction = GroundTileFraction;

}  // namespace

std::shared_ptr<Model> Model::copyContouredToGround(std::int32_t plane, std::int32_t x,
                                                    std::int32_t height, std::int32_t z,
                                                    std::int32_t limit) const {
    const std::shared_ptr<Model> copy = create();
    copy->m_vertexCount = m_vertexCount;
    copy->m_faceCount = m_faceCount;
    copy->m_textureTriangleCount = m_textureTriangleCount;
    copy->m_vertexX = m_vertexX;
    copy->m_vertexY = m_vertexY;
    copy->m_vertexZ = m_vertexZ;
    copy->m_faceA = m_faceA;
    copy->m_faceB = m_faceB;
    copy->m_faceC = m_faceC;
    copy->m_faceColourA = m_faceColourA;
    copy->m_faceColourB = m_faceColourB;
    copy->m_faceColourC = m_faceColourC;
    copy->m_textureP = m_textureP;
    copy->m_textureM = m_textureM;
    copy->m_textureN = m_textureN;
    copy->m_priority = m_priority;
    copy->m_boxMargin = m_boxMargin;
    copy->m_facePriorities = ownSharedCopy(m_facePriorities);
    copy->m_faceAlphas = ownSharedCopy(m_faceAlphas);
    copy->m_faceTextureCoords = ownSharedCopy(m_faceTextureCoords);
    copy->m_faceTextures = ownSharedCopy(m_faceTextures);
    copy->m_vertexGroups = m_vertexGroups;
    copy->m_faceGroups = m_faceGroups;
    copy->m_vertexLabels = m_vertexLabels;
    copy->m_faceLabels = m_faceLabels;
    copy->contourGround(plane, x, height, z, limit);
    return copy;
}

void Model::contourGround(std::int32_t plane, std::int32_t x, std::int32_t height, std::int32_t z,
                          std::int32_t limit) {
    const PlaneMap<std::int32_t>& heights = tileHeights();
    const std::int32_t side = heights.side();
    if (plane < 0 || plane >= RegionPlanes) return;
    calculateBoundsCylinder();
    const std::int32_t radius = m_xzRadius;
    // Nothing when the footprint leaves the height map.
    const std::int64_t left = std::int64_t{x} - radius;
    const std::int64_t right = std::int64_t{x} + radius;
    const std::int64_t near = std::int64_t{z} - radius;
    const std::int64_t far = std::int64_t{z} + radius;
    if (left < 0 || ((right + TileUnits) >> TileShift) >= side || near < 0 ||
        ((far + TileUnits) >> TileShift) >= side) {
        return;
    }
    const auto tile = [](std::int64_t at) { return static_cast<std::int32_t>(at >> TileShift); };
    const auto tileUp = [](std::int64_t at) {
        return static_cast<std::int32_t>((at + TileFraction) >> TileShift);
    };
    if (heights.get(plane, tile(left), tile(near)) == height &&
        heights.get(plane, tileUp(right), tile(near)) == height &&
        heights.get(plane, tile(left), tileUp(far)) == height &&
        heights.get(plane, tileUp(right), tileUp(far)) == height) {
        return;  // flat at the reference height: the bounds stay
    }
    // A model with nothing above its base has no height ratio: it follows
    // the ground whole, as without a limit.
    const bool whole = limit == 0 || m_modelHeight <= 0;
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        const std::int32_t ground =
            interpolatedGroundHeight(heights, plane, x + m_vertexX[v], z + m_vertexZ[v]);
        const std::int64_t rise = std::int64_t{ground} - height;
        if (whole) {
            m_vertexY[v] = static_cast<std::int32_t>(m_vertexY[v] + rise);
            continue;
        }
        const std::int64_t ratio = (-std::int64_t{m_vertexY[v]} * 65536) / m_modelHeight;
        if (ratio >= limit) continue;
        m_vertexY[v] = static_cast<std::int32_t>(m_vertexY[v] + rise * (limit - ratio) / limit);
    }
    resetBounds();
}

}  // namespace mrth::tarnwick
