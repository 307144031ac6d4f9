// Bending lit models to the terrain under them.
#include "tarnwick/morvith3/model/GroundHeight.h"
#include "tarnwick/morvith3/model/Model.h"

namespace mrth::tarnwick {
// The coordinates are copied by value, so bending the result leaves this model's heights alone. A
// copy is returned even when the ground needs no bending.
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
    // Group tables are shared with the source by pointer, as bending changes heights but not which
    // vertices or faces belong together.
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
    if (plane < 0 || plane >= RegionPlanes) return;
    // Fills m_xzRadius and m_modelHeight, both read below, so it has to precede the ground test.
    calculateBoundsCylinder();
    const std::int32_t radius = m_xzRadius;
    // Tests the square the model's radius covers: x = 6400 with radius 100 spans 6300 to 6500. The
    // 64-bit sums keep the edges from overflowing.
    if (!groundNeedsContour(heights, plane, std::int64_t{x} - radius, std::int64_t{x} + radius,
                            std::int64_t{z} - radius, std::int64_t{z} + radius, height)) {
        return;  // the bounds stay
    }
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        // Each vertex samples the ground beneath itself: a vertex at 64 in a model placed at 6400
        // reads the height at 6464.
        const std::int32_t ground =
            interpolatedGroundHeight(heights, plane, x + m_vertexX[v], z + m_vertexZ[v]);
        // The shift is the ground's difference from the placement height, so ground 60 under
        // height 50 passes 10. m_modelHeight stays the height from before bending throughout the
        // loop, giving all vertices the same reference.
        m_vertexY[v] =
            contouredHeight(m_vertexY[v], std::int64_t{ground} - height, limit, m_modelHeight);
    }
    // The heights have moved, so the bounds computed above no longer hold.
    resetBounds();
}

}  // namespace mrth::tarnwick
