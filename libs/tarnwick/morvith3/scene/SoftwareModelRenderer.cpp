/*
 * Draws a model in two halves: a projection step fills shared scratch arrays with screen
 * positions, depths and, on request, camera coordinates, and projectAndSort then culls the faces,
 * puts them in depth buckets and draws them. The plain and scaled draws share drawOriented and
 * draw nothing when the projection fails. drawRenderable first rejects scene objects outside the
 * view, and settles mouse picks and the need for near-plane clipping. Flags set for each face
 * while sorting tell drawFace which path to take, so sorting has to finish before drawing starts.
 */
#include "tarnwick/morvith3/scene/SoftwareModelRenderer.h"

#include <algorithm>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/scene/PickRay.h"
#include "tarnwick/morvith3/scene/PickedTags.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"

namespace mrth::tarnwick {
namespace {

// The margin in pixels of the face picking box.
constexpr std::int32_t FacePickMargin = 5;
constexpr std::int32_t NearDepth = Rasteriser3D::NearPlaneDepth;

// Drops the 16 fraction bits left by a product with a sine or cosine: 200 * 32768 is 6553600,
// which becomes 100. Negative values round down.
std::int32_t Shift16(std::int64_t value) {
    return static_cast<std::int32_t>(value >> 16);
}

}  // namespace

void SoftwareModelRenderer::drawModel(const Model& model, std::int32_t pitch, std::int32_t yaw,
                                      std::int32_t roll, std::int32_t cameraPitch, std::int32_t x,
                                      std::int32_t y, std::int32_t z) {
    drawOriented(model, pitch, yaw, roll, cameraPitch, x, y, z, 0);
}

void SoftwareModelRenderer::drawModelScaled(const Model& model, std::int32_t pitch,
                                            std::int32_t yaw, std::int32_t roll,
                                            std::int32_t cameraPitch, std::int32_t x,
                                            std::int32_t y, std::int32_t z, std::int32_t divisor) {
    // Zero is drawOriented's mark for dividing by each vertex's own depth, so letting it through
    // would draw without the scaling asked for.
    if (divisor == 0) {
        ++m_refusedModels;
        return;
    }
    drawOriented(model, pitch, yaw, roll, cameraPitch, x, y, z, divisor);
}

void SoftwareModelRenderer::drawOriented(const Model& model, std::int32_t pitch, std::int32_t yaw,
                                         std::int32_t roll, std::int32_t cameraPitch,
                                         std::int32_t x, std::int32_t y, std::int32_t z,
                                         std::int32_t divisor) {
    if (!projectModel(model, pitch, yaw, roll, cameraPitch, x, y, z, divisor)) return;
    projectAndSort(model, false, false, 0);
}

void SoftwareModelRenderer::drawRenderable(Renderable& renderable, std::int32_t orientation,
                                           std::int32_t sinPitch, std::int32_t cosPitch,
                                           std::int32_t sinYaw, std::int32_t cosYaw, std::int32_t x,
                                           std::int32_t y, std::int32_t z, SceneTagValue tag,
                                           std::int32_t, const void*, bool) {
    // The shared pointer keeps the model alive until the draw ends, even if the renderable lets go
    // of it.
    const std::shared_ptr<Model> held = renderable.getModel();
    if (!held) return;
    Model& model = *held;
    if (!accepts(model)) return;
    model.calculateBoundsCylinder();
    const ModelBox box = model.calculateBoundingBox(orientation & TrigAngleMask);
    const std::int64_t radius = model.m_xzRadius;
    const std::int64_t height = model.m_modelHeight;
    const Rasteriser3D& r = *m_rasteriser;
    const std::int64_t zoom = r.m_zoom;

    const std::int32_t zr = Shift16(std::int64_t{z} * cosYaw - std::int64_t{x} * sinYaw);
    const std::int32_t depth0 = Shift16(std::int64_t{zr} * cosPitch + std::int64_t{y} * sinPitch);
    const std::int32_t rc = Shift16(radius * cosPitch);
    // With the radius added, this is the depth at the far side of the base; if even that is not
    // past the near plane, nothing is drawn. Dividing by this larger depth below pulls the
    // projected edges towards the centre, so the bounds tests lean towards keeping a model.
    const std::int64_t nearest = std::int64_t{depth0} + rc;
    if (nearest <= NearDepth) return;
    if (depth0 >= r.m_farDistance) return;
    const std::int64_t xr = Shift16(std::int64_t{x} * cosYaw + std::int64_t{z} * sinYaw);
    // The bounds are offsets from the projection centre. With xr 600, radius 100, zoom 512 and
    // nearest 1000 the left edge is 500 * 512 / 1000 = 256, so a right bound of 256 rejects the
    // model.
    if (!((xr - radius) * zoom / nearest < r.m_rightBound &&
          r.m_leftBound < (xr + radius) * zoom / nearest))
        return;
    const std::int64_t yr = Shift16(std::int64_t{y} * cosPitch - std::int64_t{zr} * sinPitch);
    const std::int64_t rs = Shift16(radius * sinPitch);
    if (!(r.m_topBound < (rs + yr) * zoom / nearest &&
          (yr - Shift16(height * cosPitch) - rs) * zoom / nearest < r.m_bottomBound))
        return;

    // Estimates the closest depth. With depth0 100, no pitch and radius 64 it is 36, short of the
    // near plane at 50, so camera coordinates are stored for clipping. Textured models need them
    // as well, because the texture fill takes camera-space points.
    const bool mayReachNearPlane = depth0 - Shift16(height * sinPitch) - rc < NearDepth + 1;
    const bool storeCamera = mayReachNearPlane || hasTexturing(model);
    bool facePick = false;
    // The pick ray is worked out only for an interactable tag while picking is on. A non-zero box
    // margin makes the box hit enough; otherwise projectAndSort must also find a face near the
    // mouse.
    if (SceneObjectTag::isInteractable(tag) && PickedTags::getFlag() &&
        rayHitsBox(box, sinPitch, cosPitch, sinYaw, cosYaw, x, y, z)) {
        if (model.m_boxMargin != 0) {
            PickedTags::add(tag);
        } else {
            facePick = true;
        }
    }
    bool nearPlane = projectOriented(model, orientation, sinPitch, cosPitch, sinYaw, cosYaw, x, y,
                                     z, depth0, storeCamera);
    // Clipping reads camera coordinates: a model the estimate said stays
    // clear of the near plane but reaches it after all gets them too.
    if (nearPlane && !storeCamera) {
        nearPlane = projectOriented(model, orientation, sinPitch, cosPitch, sinYaw, cosYaw, x, y, z,
                                    depth0, true);
    }
    projectAndSort(model, nearPlane, facePick, tag);
}

bool SoftwareModelRenderer::rayHitsBox(const ModelBox& box, std::int32_t sinPitch,
                                       std::int32_t cosPitch, std::int32_t sinYaw,
                                       std::int32_t cosYaw, std::int32_t x, std::int32_t y,
                                       std::int32_t z) const {
    if (!m_rasteriser->computePickRay(sinPitch, cosPitch, sinYaw, cosYaw)) return false;
    return PickRay::current().crossesBox(box, x, y, z);
}

void SoftwareModelRenderer::projectAndSort(const Model& model, bool nearPlane, bool pick,
                                           SceneTagValue tag) {
    const std::int32_t range = model.m_diameter;
    // The diameter serves as the number of depth buckets, so it has to be positive and below the
    // limit.
    if (range >= MaxDepthRange || range <= 0) return;
    clearBuckets(range);
    Storage& s = *m_storage;
    const auto vertices = static_cast<std::uint32_t>(model.m_vertexCount);
    const std::int32_t width = m_rasteriser->m_viewportWidth;
    const std::int32_t offset = model.m_topRadius;
    const std::int32_t* const sx = s.screenX.data();
    const std::int32_t* const sy = s.screenY.data();
    for (std::int32_t face = 0; face < model.m_faceCount; ++face) {
        const auto f = static_cast<std::size_t>(face);
        if (model.m_faceColourC[f] == -2) continue;
        const auto a = static_cast<std::uint32_t>(model.m_faceA[f]);
        const auto b = static_cast<std::uint32_t>(model.m_faceB[f]);
        const auto c = static_cast<std::uint32_t>(model.m_faceC[f]);
        // The casts turn a negative index into a huge one, so a single comparison for each corner
        // covers both ends of the range.
        if (a >= vertices || b >= vertices || c >= vertices) continue;
        // A corner marked NearVertex has no screen position, so facing is tested in camera
        // coordinates. drawRenderable projects again if needed, so they are stored whenever
        // nearPlane is true.
        if (nearPlane && (sx[a] == NearVertex || sx[b] == NearVertex || sx[c] == NearVertex)) {
            // Facing test in camera space: b . ((a - b) x (c - b)) > 0.
            const std::int64_t bx = s.cameraX[b], by = s.cameraY[b], bz = s.cameraZ[b];
            const std::int64_t ux = s.cameraX[a] - bx, uy = s.cameraY[a] - by,
                               uz = s.cameraZ[a] - bz;
            const std::int64_t wx = s.cameraX[c] - bx, wy = s.cameraY[c] - by,
                               wz = s.cameraZ[c] - bz;
            const std::int64_t facing =
                bx * (uy * wz - uz * wy) + by * (uz * wx - ux * wz) + bz * (ux * wy - uy * wx);
            if (facing <= 0) continue;
            s.nearFlags[f] = 1;
        } else {
            // Picking comes before the facing test, so a back face under the mouse counts too.
            // Clearing pick keeps later faces from adding the tag again.
            if (pick &&
                isMouseInTriangleBox(sy[a], sy[b], sy[c], sx[a], sx[b], sx[c], FacePickMargin)) {
                PickedTags::add(tag);
                pick = false;
            }
            // Twice the signed screen area. Corners (0,0), (0,10), (10,0) give 100 and are kept;
            // swapping the last two gives -100. Faces with no area are dropped as well.
            const std::int64_t area =
                (std::int64_t{sy[c]} - sy[b]) * (std::int64_t{sx[a]} - sx[b]) -
                (std::int64_t{sy[a]} - sy[b]) * (std::int64_t{sx[c]} - sx[b]);
            if (area < 1) continue;
            // Written for each face that goes on to a bucket, so drawFace does not meet a flag
            // left by another model. Near faces need no edge flag, as drawClippedFace tests its
            // own points.
            s.nearFlags[f] = 0;
            const auto outside = [width](std::int32_t value) { return value < 0 || value > width; };
            s.edgeFlags[f] = outside(sx[a]) || outside(sx[b]) || outside(sx[c]) ? 1 : 0;
        }
        const std::int64_t sum = std::int64_t{s.depth[a]} + s.depth[b] + s.depth[c];
        // The average depth, shifted by the offset to make it a bucket number. Depths -30, 0 and
        // 60 with offset 100 give 30 / 3 + 100 = 110; a result outside the range goes to the first
        // or last bucket rather than being lost.
        const std::int64_t bucket = sum / 3 + offset;
        addToBucket(static_cast<std::int32_t>(std::clamp<std::int64_t>(bucket, 0, range - 1)),
                    range, face);
    }
    drawInOrder(model, range, [this, &model](std::int32_t face) { drawFace(model, face); });
}

}  // namespace mrth::tarnwick
