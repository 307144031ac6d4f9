/*
 * Turns a model's vertices into screen points and depths, then sorts its faces by depth and
 * priority for drawing. A model is checked first; projectModel makes that check itself, while
 * projectOriented relies on it having been made. Both write vertex results into m_storage under
 * the vertex's own index, where they last until the next model is projected. Faces then go through
 * clearBuckets, addToBucket and fillPriorityLists, in that order and with one common range, since
 * each step reads the counts the previous one left.
 */
#include "tarnwick/morvith3/scene/ModelRenderer.h"

#include <algorithm>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"

namespace mrth::tarnwick {
namespace {

// A negative count would turn into a huge size here and fail the test.
template <class T>
bool Holds(const std::vector<T>& values, std::int32_t count) {
    return values.size() >= static_cast<std::size_t>(count);
}

// A null vector passes, since the face attribute is optional; one that exists must still cover
// every face.
template <class T>
bool HoldsIfPresent(const SharedVector<T>& values, std::int32_t count) {
    return !values || values->size() >= static_cast<std::size_t>(count);
}

}  // namespace

// Storage lives on the heap because of its size: the buckets alone take 6,000 x 512 x 2 =
// 6,144,000 bytes.
ModelRenderer::ModelRenderer(Rasteriser3D& rasteriser)
    : m_storage(std::make_unique<Storage>()), m_rasteriser(&rasteriser) {}

ModelRenderer::~ModelRenderer() = default;

// The count limits come before the array sizes, and the array sizes before any element is read.
// The vertex indices of the texture sets are checked too, because texturePoints hands them out as
// indices into the camera arrays.
bool ModelRenderer::accepts(const Model& model) {
    const std::int32_t vertices = model.m_vertexCount;
    const std::int32_t faces = model.m_faceCount;
    const std::int32_t sets = model.m_textureTriangleCount;
    const bool fits =
        vertices >= 0 && vertices <= MaxVertices && faces >= 0 && faces <= MaxFaces && sets >= 0 &&
        Holds(model.m_vertexX, vertices) && Holds(model.m_vertexY, vertices) &&
        Holds(model.m_vertexZ, vertices) && Holds(model.m_faceA, faces) &&
        Holds(model.m_faceB, faces) && Holds(model.m_faceC, faces) &&
        Holds(model.m_faceColourA, faces) && Holds(model.m_faceColourB, faces) &&
        Holds(model.m_faceColourC, faces) && HoldsIfPresent(model.m_facePriorities, faces) &&
        HoldsIfPresent(model.m_faceAlphas, faces) && HoldsIfPresent(model.m_faceTextures, faces) &&
        HoldsIfPresent(model.m_faceTextureCoords, faces) && Holds(model.m_textureP, sets) &&
        Holds(model.m_textureM, sets) && Holds(model.m_textureN, sets);
    // One unsigned comparison covers both ends: -1 becomes 4,294,967,295 and fails like any index
    // past the last vertex.
    const auto inside = [vertices](std::int32_t vertex) {
        return static_cast<std::uint32_t>(vertex) < static_cast<std::uint32_t>(vertices);
    };
    // Starting from fits keeps the loop from reading P, M and N arrays that are shorter than the
    // set count.
    bool setsInside = fits;
    for (std::size_t k = 0; setsInside && k < static_cast<std::size_t>(sets); ++k) {
        setsInside = inside(model.m_textureP[k]) && inside(model.m_textureM[k]) &&
                     inside(model.m_textureN[k]);
    }
    if (!setsInside) ++m_refusedModels;
    return setsInside;
}

// Each vertex is turned by roll, pitch and yaw in that order, moved to its place, and then tilted
// by the camera pitch. On false the storage may hold the vertices done so far, so nothing in it
// may be drawn.
bool ModelRenderer::projectModel(const Model& model, std::int32_t pitch, std::int32_t yaw,
                                 std::int32_t roll, std::int32_t cameraPitch, std::int32_t x,
                                 std::int32_t y, std::int32_t z, std::int32_t divisor) {
    // Products with the 16.16 sines are made in 64 bits and shifted back, rounding down: 100 x
    // 46,341 gives 70, but -100 x 46,341 gives -71.
    const auto shift16 = [](std::int64_t value) { return static_cast<std::int32_t>(value >> 16); };
    const auto projectOnto = [](std::int32_t value, std::int32_t zoom, std::int32_t depth) {
        return static_cast<std::int32_t>(std::int64_t{value} * zoom / depth);
    };
    if (!accepts(model)) return false;
    if (model.m_bounds != Model::Bounds::Cylinder && model.m_bounds != Model::Bounds::Sphere) {
        // The bounds are a memo of the vertices: models are made mutable
        // (Model::create) and handed out as const.
        const_cast<Model&>(model).calculateBoundsSphere();
    }
    const std::int32_t* const sine = Rasteriser3D::getSineTable();
    const std::int32_t* const cosine = Rasteriser3D::getCosineTable();
    const auto angle = [](std::int32_t a) { return static_cast<std::size_t>(a & TrigAngleMask); };
    const std::int32_t sinRoll = sine[angle(roll)], cosRoll = cosine[angle(roll)];
    const std::int32_t sinPitch = sine[angle(pitch)], cosPitch = cosine[angle(pitch)];
    const std::int32_t sinYaw = sine[angle(yaw)], cosYaw = cosine[angle(yaw)];
    const std::int32_t sinCamera = sine[angle(cameraPitch)];
    const std::int32_t cosCamera = cosine[angle(cameraPitch)];
    const Rasteriser3D& r = *m_rasteriser;
    const std::int32_t zoom = r.m_zoom;
    const std::int32_t originDepth =
        shift16(std::int64_t{y} * sinCamera + std::int64_t{z} * cosCamera);
    const bool storeCamera = hasTexturing(model);
    Storage& s = *m_storage;
    for (std::size_t v = 0; v < static_cast<std::size_t>(model.m_vertexCount); ++v) {
        std::int32_t vx = model.m_vertexX[v];
        std::int32_t vy = model.m_vertexY[v];
        std::int32_t vz = model.m_vertexZ[v];
        // The new x waits in rolledX because the y formula still needs the old x; the pitch and
        // yaw turns hold back their new z for the same reason.
        if (roll != 0) {
            const std::int32_t rolledX =
                shift16(std::int64_t{vx} * cosRoll + std::int64_t{vy} * sinRoll);
            vy = shift16(std::int64_t{vy} * cosRoll - std::int64_t{vx} * sinRoll);
            vx = rolledX;
        }
        if (pitch != 0) {
            const std::int32_t pitchedZ =
                shift16(std::int64_t{vy} * sinPitch + std::int64_t{vz} * cosPitch);
            vy = shift16(std::int64_t{vy} * cosPitch - std::int64_t{vz} * sinPitch);
            vz = pitchedZ;
        }
        if (yaw != 0) {
            const std::int32_t turnedZ =
                shift16(std::int64_t{vz} * cosYaw - std::int64_t{vx} * sinYaw);
            vx = shift16(std::int64_t{vz} * sinYaw + std::int64_t{vx} * cosYaw);
            vz = turnedZ;
        }
        const std::int64_t tx = std::int64_t{vx} + x;
        const std::int64_t ty = std::int64_t{vy} + y;
        const std::int64_t tz = std::int64_t{vz} + z;
        const std::int32_t d = shift16(tz * cosCamera + ty * sinCamera);
        const std::int32_t viewY = shift16(ty * cosCamera - tz * sinCamera);
        // This holds for a fixed divisor as well, although the depth is then not divided by. The
        // refusal is counted here because accepts has already passed the model.
        if (d <= 0) {
            // Behind the camera: the callers place models well in front.
            ++m_refusedModels;
            return false;
        }
        // With zoom 512 and x 30, a vertex at depth 256 lands 60 pixels from the centre; a divisor
        // of 1,024 makes that 15 at every depth.
        const std::int32_t divide = divisor != 0 ? divisor : d;
        // Depth is kept relative to the model's origin, so it is negative for vertices nearer than
        // the origin: origin 400 and vertex 430 give 30.
        s.depth[v] = d - originDepth;
        s.screenX[v] = r.m_centreX + projectOnto(static_cast<std::int32_t>(tx), zoom, divide);
        s.screenY[v] = r.m_centreY + projectOnto(viewY, zoom, divide);
        if (storeCamera) {
            s.cameraX[v] = static_cast<std::int32_t>(tx);
            s.cameraY[v] = viewY;
            s.cameraZ[v] = d;
        }
    }
    return true;
}

// Unlike projectModel, a vertex too near does not stop the loop: depths, and camera points when
// asked, are still stored for all vertices. The vertex count must already be within the storage
// limits, as nothing here checks it.
bool ModelRenderer::projectOriented(const Model& model, std::int32_t orientation,
                                    std::int32_t sinPitch, std::int32_t cosPitch,
                                    std::int32_t sinYaw, std::int32_t cosYaw, std::int32_t x,
                                    std::int32_t y, std::int32_t z, std::int32_t depth0,
                                    bool storeCamera) {
    const auto shift16 = [](std::int64_t value) { return static_cast<std::int32_t>(value >> 16); };
    const auto projectOnto = [](std::int32_t value, std::int32_t zoom, std::int32_t depth) {
        return static_cast<std::int32_t>(std::int64_t{value} * zoom / depth);
    };
    const auto turn = static_cast<std::size_t>(orientation & TrigAngleMask);
    const std::int32_t sinTurn = Rasteriser3D::getSineTable()[turn];
    const std::int32_t cosTurn = Rasteriser3D::getCosineTable()[turn];
    const Rasteriser3D& r = *m_rasteriser;
    const std::int32_t zoom = r.m_zoom;
    Storage& s = *m_storage;
    bool nearPlane = false;
    for (std::size_t v = 0; v < static_cast<std::size_t>(model.m_vertexCount); ++v) {
        std::int32_t vx = model.m_vertexX[v];
        std::int32_t vz = model.m_vertexZ[v];
        // Tested after masking, so a whole turn also skips the rotation.
        if (turn != 0) {
            const std::int32_t turnedX = rotateFixedX(vx, vz, cosTurn, sinTurn);
            vz = rotateFixedY(vx, vz, cosTurn, sinTurn);
            vx = turnedX;
        }
        const std::int64_t xa = std::int64_t{vx} + x;
        const std::int64_t ya = std::int64_t{model.m_vertexY[v]} + y;
        const std::int64_t za = std::int64_t{vz} + z;
        // Yaw comes first, and the z it yields feeds the pitch step for both yc and the depth.
        const std::int64_t zy = shift16(za * cosYaw - xa * sinYaw);
        const std::int32_t xc = shift16(za * sinYaw + xa * cosYaw);
        const std::int32_t yc = shift16(ya * cosPitch - zy * sinPitch);
        const std::int32_t d = shift16(ya * sinPitch + zy * cosPitch);
        s.depth[v] = d - depth0;
        if (d < Rasteriser3D::NearPlaneDepth) {
            // Only screenX carries the mark; screenY keeps whatever an earlier model left there,
            // so test screenX before using either.
            s.screenX[v] = NearVertex;
            nearPlane = true;
        } else {
            s.screenX[v] = projectOnto(xc, zoom, d) + r.m_centreX;
            s.screenY[v] = projectOnto(yc, zoom, d) + r.m_centreY;
        }
        if (storeCamera) {
            s.cameraX[v] = xc;
            s.cameraY[v] = yc;
            s.cameraZ[v] = d;
        }
    }
    return nearPlane;
}

bool ModelRenderer::hasTexturing(const Model& model) {
    return model.m_textureTriangleCount > 0 || model.m_faceTextures != nullptr;
}

// A set number equal to or above the set count falls back to the corners: with 3 sets, 0 to 2 are
// used and 3 is not.
ModelRenderer::TexturePoints ModelRenderer::texturePoints(const Model& model, std::size_t face) {
    if (model.m_faceTextureCoords) {
        const std::int32_t set = (*model.m_faceTextureCoords)[face];
        if (set != NoTextureCoord && set < model.m_textureTriangleCount) {
            const auto k = static_cast<std::size_t>(set);
            return {static_cast<std::size_t>(model.m_textureP[k]),
                    static_cast<std::size_t>(model.m_textureM[k]),
                    static_cast<std::size_t>(model.m_textureN[k])};
        }
    }
    return {static_cast<std::size_t>(model.m_faceA[face]),
            static_cast<std::size_t>(model.m_faceB[face]),
            static_cast<std::size_t>(model.m_faceC[face])};
}

// Only the counts are reset. Old face numbers stay in the buckets but are not read, as reading
// stops at the count. The range must not exceed MaxDepthRange.
void ModelRenderer::clearBuckets(std::int32_t range) {
    std::fill_n(m_storage->bucketCounts.begin(), range, std::uint16_t{0});
}

void ModelRenderer::addToBucket(std::int32_t bucket, std::int32_t range, std::int32_t face) {
    // With range 1,000, bucket 1,003 goes to 999 and -4 to 0. The range must be at least 1, or the
    // clamp's bounds would be reversed.
    const auto b = static_cast<std::size_t>(std::clamp(bucket, 0, range - 1));
    std::uint16_t& count = m_storage->bucketCounts[b];
    if (count >= MaxFacesPerBucket) {
        ++m_droppedFaces;
        return;
    }
    m_storage->buckets[b][count++] = static_cast<std::uint16_t>(face);
}

// Walking the buckets from the highest depth down leaves each priority's list ordered far to near,
// with faces of equal depth in the order they were added.
std::array<std::int32_t, 3> ModelRenderer::fillPriorityLists(const std::uint8_t* priorities,
                                                             std::int32_t range) {
    Storage& s = *m_storage;
    s.priorityCounts.fill(0);
    s.depthSums.fill(0);
    for (std::int32_t depth = range - 1; depth >= 0; --depth) {
        const auto d = static_cast<std::size_t>(depth);
        for (std::int32_t k = 0; k < s.bucketCounts[d]; ++k) {
            const std::uint16_t face = s.buckets[d][static_cast<std::size_t>(k)];
            // Priorities above 11 count as 11, which keeps the index inside the lists.
            const std::size_t p = std::min<std::size_t>(priorities[face], Priorities - 1);
            std::int32_t& count = s.priorityCounts[p];
            // A dropped face skips the depth sums too, so the averages cover just the faces that
            // are listed.
            if (count >= MaxFacesPerPriority) {
                ++m_droppedFaces;
                continue;
            }
            if (p < 10) s.depthSums[p] += depth;
            // Priorities 10 and 11 record a depth for each face instead of a sum, at the same
            // index as the face in its list; count must therefore not advance until the list entry
            // is written.
            if (p == 10) s.depths10[static_cast<std::size_t>(count)] = depth;
            if (p == 11) s.depths11[static_cast<std::size_t>(count)] = depth;
            s.priorityLists[p][static_cast<std::size_t>(count++)] = face;
        }
    }
    // Averages over the faces of both priorities together, not over two averages: depths 100 and
    // 200 in one and 330 in the other give 630 / 3 = 210. Two empty lists give 0 rather than a
    // division by zero.
    const auto average = [&s](std::size_t first, std::size_t second) {
        const std::int32_t count = s.priorityCounts[first] + s.priorityCounts[second];
        return count > 0 ? (s.depthSums[first] + s.depthSums[second]) / count : 0;
    };
    return {average(1, 2), average(3, 4), average(6, 8)};
}

}  // namespace mrth::tarnwick
