// Lit models: creation, merging and bounds.
#include "tarnwick/morvith3/model/Model.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/morvith3/scene/TrigTables.h"

namespace mrth::tarnwick {
namespace {

// Boxes are at least this wide around the origin in x and z, plus the margin.
constexpr std::int32_t MinBoxHalfExtent = 32;
constexpr std::int32_t BoxMargin = 8;
// A merged model keeps this in m_priority when no part supplies a single priority, that is when
// each part has its own per-face array or there are no parts.
constexpr std::uint8_t MergedPriorityUnset = 255;

// √value rounded up unless its fraction is below 0.01.
std::int32_t roundedUpRoot(double value) {
    // The cast truncates, so adding 0.99 first does the rounding: a root of 5.02 becomes 6.01 and
    // gives 6, while an exact 5 becomes 5.99 and stays 5.
    return static_cast<std::int32_t>(std::sqrt(value) + 0.99);
}

// Half the span with an odd span rounded up, so that centre plus or minus this still covers both
// ends. For -3..4 the centre is 0 and the half extent (7 + 1) / 2 = 4. The sums are 64-bit because
// high - low can exceed 32 bits.
std::int32_t halfExtent(std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>((std::int64_t{high} - low + 1) / 2);
}

std::int32_t centre(std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>((std::int64_t{low} + high) / 2);
}

}  // namespace

std::int32_t Model::nextId() {
    // Wraps rather than overflows in a very long run.
    static std::uint32_t counter = 0;
    return static_cast<std::int32_t>(counter++);
}

// Only construction draws a new id. The defaulted copy constructor and assignment carry the
// source's id over.
Model::Model() : m_id(nextId()) {}

std::shared_ptr<Model> Model::create() {
    // Shared ownership is what lets getModel find this model through weak_from_this; for a Model
    // with no shared owner it answers null.
    return std::make_shared<Model>();
}

// Works in two passes: the first adds up sizes and decides which optional per-face arrays the
// result needs, the second appends part after part. Delegating to Model() gives the result an id
// of its own. Labels, label groups, bone lists and the box margin are not merged and keep their
// defaults.
Model::Model(std::span<const Model* const> parts) : Model() {
    std::int32_t vertices = 0;
    std::int32_t faces = 0;
    std::int32_t triangles = 0;
    bool priorityTaken = false;
    bool needPriorities = false;
    bool needAlphas = false;
    bool needTextures = false;
    bool needCoords = false;
    m_priority = MergedPriorityUnset;
    for (const Model* part : parts) {
        if (part == nullptr) continue;
        vertices += part->m_vertexCount;
        faces += part->m_faceCount;
        triangles += part->m_textureTriangleCount;
        if (part->m_facePriorities) {
            needPriorities = true;
        } else if (!priorityTaken) {
            // One shared priority is enough while the parts without an array agree. Priorities 5
            // and 5 leave m_priority at 5 with no array; 5 and 7 force a per-face array.
            m_priority = part->m_priority;
            priorityTaken = true;
        } else if (part->m_priority != m_priority) {
            needPriorities = true;
        }
        // One part with an array is enough to need it in the result.
        needAlphas |= static_cast<bool>(part->m_faceAlphas);
        needTextures |= static_cast<bool>(part->m_faceTextures);
        needCoords |= static_cast<bool>(part->m_faceTextureCoords);
    }
    const auto faceSlots = static_cast<std::size_t>(faces);
    m_vertexX.reserve(static_cast<std::size_t>(vertices));
    m_vertexY.reserve(static_cast<std::size_t>(vertices));
    m_vertexZ.reserve(static_cast<std::size_t>(vertices));
    for (auto* faceArray :
         {&m_faceA, &m_faceB, &m_faceC, &m_faceColourA, &m_faceColourB, &m_faceColourC})
        faceArray->reserve(faceSlots);
    for (auto* triangleArray : {&m_textureP, &m_textureM, &m_textureN})
        triangleArray->reserve(static_cast<std::size_t>(triangles));
    // These arrays are created at full size and written by index, unlike the reserved ones that
    // grow by push_back. Faces of a part that lacks an array therefore keep the fill value, such
    // as NoTexture.
    if (needPriorities) m_facePriorities = makeSharedVector<std::uint8_t>(faceSlots);
    if (needAlphas) m_faceAlphas = makeSharedVector<std::uint8_t>(faceSlots);
    if (needTextures) m_faceTextures = makeSharedVector<std::int16_t>(faceSlots, NoTexture);
    if (needCoords) m_faceTextureCoords = makeSharedVector<std::uint8_t>(faceSlots, NoTextureCoord);

    for (const Model* part : parts) {
        if (part == nullptr) continue;
        // Vertices of the parts already appended. With 10 of them, index 2 of this part becomes 12
        // in the merged model.
        const std::int32_t firstVertex = m_vertexCount;
        for (std::size_t j = 0; j < static_cast<std::size_t>(part->m_faceCount); ++j) {
            const auto f = static_cast<std::size_t>(m_faceCount) + j;
            m_faceA.push_back(part->m_faceA[j] + firstVertex);
            m_faceB.push_back(part->m_faceB[j] + firstVertex);
            m_faceC.push_back(part->m_faceC[j] + firstVertex);
            m_faceColourA.push_back(part->m_faceColourA[j]);
            m_faceColourB.push_back(part->m_faceColourB[j]);
            m_faceColourC.push_back(part->m_faceColourC[j]);
            if (needPriorities)
                (*m_facePriorities)[f] =
                    part->m_facePriorities ? (*part->m_facePriorities)[j] : part->m_priority;
            if (part->m_faceAlphas) (*m_faceAlphas)[f] = (*part->m_faceAlphas)[j];
            if (part->m_faceTextures) (*m_faceTextures)[f] = (*part->m_faceTextures)[j];
            // Coordinates index the texture triangles, so they shift by the triangles already
            // merged: 3 after four earlier triangles becomes 7. NoTextureCoord is a marker and
            // must not be shifted.
            if (part->m_faceTextureCoords && (*part->m_faceTextureCoords)[j] != NoTextureCoord)
                (*m_faceTextureCoords)[f] = static_cast<std::uint8_t>(
                    (*part->m_faceTextureCoords)[j] + m_textureTriangleCount);
        }
        for (std::size_t t = 0; t < static_cast<std::size_t>(part->m_textureTriangleCount); ++t) {
            m_textureP.push_back(part->m_textureP[t] + firstVertex);
            m_textureM.push_back(part->m_textureM[t] + firstVertex);
            m_textureN.push_back(part->m_textureN[t] + firstVertex);
        }
        // A part's vertex arrays may be longer than its count. Copying the slack as well would
        // push later parts' vertices away from the indices computed for them.
        const auto partVertices = static_cast<std::ptrdiff_t>(part->m_vertexCount);
        m_vertexX.insert(m_vertexX.end(), part->m_vertexX.begin(),
                         part->m_vertexX.begin() + partVertices);
        m_vertexY.insert(m_vertexY.end(), part->m_vertexY.begin(),
                         part->m_vertexY.begin() + partVertices);
        m_vertexZ.insert(m_vertexZ.end(), part->m_vertexZ.begin(),
                         part->m_vertexZ.begin() + partVertices);
        // The counts advance only once the part is fully copied, because the steps above use them
        // as the offsets at which the part starts.
        m_vertexCount += part->m_vertexCount;
        m_faceCount += part->m_faceCount;
        m_textureTriangleCount += part->m_textureTriangleCount;
    }
}

void Model::calculateBoundsCylinder() {
    // m_bounds tells which kind of bounds the fields hold now. Cylinder and sphere share
    // m_xzRadius, m_topRadius and m_diameter, so computing one replaces the other.
    if (m_bounds == Bounds::Cylinder) return;
    m_bounds = Bounds::Cylinder;
    std::int64_t height = 0;
    std::int64_t bottom = 0;
    std::int64_t radiusSquared = 0;
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        const std::int64_t x = m_vertexX[v];
        const std::int64_t y = m_vertexY[v];
        const std::int64_t z = m_vertexZ[v];
        // y points down, so -y is the height above the origin. Both maxima start at 0: a model
        // wholly below its origin has height 0, and one without vertices has 0 for both.
        height = std::max(height, -y);
        bottom = std::max(bottom, y);
        radiusSquared = std::max(radiusSquared, x * x + z * z);
    }
    m_modelHeight = static_cast<std::int32_t>(height);
    m_bottom = static_cast<std::int32_t>(bottom);
    const auto radius = static_cast<double>(roundedUpRoot(static_cast<double>(radiusSquared)));
    m_xzRadius = static_cast<std::int32_t>(radius);
    const auto h = static_cast<double>(height);
    const auto b = static_cast<double>(bottom);
    // The distance from the origin to the rim of the cylinder's top. The diameter adds the same
    // distance to the bottom rim, plus 1: height 40, radius 30 and bottom 0 give 50 and 50 + 30 +
    // 1 = 81.
    m_topRadius = roundedUpRoot(h * h + radius * radius);
    m_diameter = m_topRadius + roundedUpRoot(b * b + radius * radius) + 1;
}

void Model::calculateBoundsSphere() {
    if (m_bounds == Bounds::Sphere) return;
    // Leaves m_modelHeight and m_bottom as they were; only the three shared fields are written.
    m_bounds = Bounds::Sphere;
    std::int64_t farthest = 0;
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        const std::int64_t x = m_vertexX[v];
        const std::int64_t y = m_vertexY[v];
        const std::int64_t z = m_vertexZ[v];
        farthest = std::max(farthest, x * x + y * y + z * z);
    }
    const std::int32_t radius = roundedUpRoot(static_cast<double>(farthest));
    m_xzRadius = radius;
    m_topRadius = radius;
    m_diameter = 2 * radius + 1;
}

ModelBox Model::calculateBoundingBox(std::int32_t yaw) {
    // Boxes are stored under the yaw as passed, before it is masked for the tables.
    for (const YawBox& known : m_yawBoxes)
        if (known.yaw == yaw) return known.box;
    const std::int32_t sine = sineTable()[yaw & TrigAngleMask];
    const std::int32_t cosine = cosineTable()[yaw & TrigAngleMask];
    // From 0: the box always holds the model's origin.
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
    std::int32_t minZ = 0;
    std::int32_t maxZ = 0;
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        // A turn about the vertical axis: z takes the place of the second coordinate, and y is
        // left alone.
        const std::int32_t x = rotateFixedX(m_vertexX[v], m_vertexZ[v], cosine, sine);
        const std::int32_t z = rotateFixedY(m_vertexX[v], m_vertexZ[v], cosine, sine);
        const std::int32_t y = m_vertexY[v];
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
    ModelBox box;
    box.centreX = centre(minX, maxX);
    box.centreY = centre(minY, maxY);
    box.centreZ = centre(minZ, maxZ);
    // The minimum comes before the margin, so a model spanning -10..10 in x gets 32, or 40 with
    // the margin. The height has neither.
    box.halfX = std::max(MinBoxHalfExtent, halfExtent(minX, maxX));
    box.halfY = halfExtent(minY, maxY);
    box.halfZ = std::max(MinBoxHalfExtent, halfExtent(minZ, maxZ));
    if (m_boxMargin != 0) {
        box.halfX += BoxMargin;
        box.halfZ += BoxMargin;
    }
    m_yawBoxes.push_back({yaw, box});
    return box;
}

std::int32_t Model::getXZRadius() {
    // When sphere bounds are current this replaces them with the cylinder's, so the diameter and
    // top radius change too.
    calculateBoundsCylinder();
    return m_xzRadius;
}

// Needed after any change to the vertices: until then the bounds methods return early with the old
// results. Nothing is recomputed here; the next request does it.
void Model::resetBounds() {
    m_bounds = Bounds::None;
    m_yawBoxes.clear();
    m_changed = 1;
}

}  // namespace mrth::tarnwick
