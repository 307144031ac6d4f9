// Adjusting unlit models before lighting: merging parts, the three copies,
// bending to the ground and the fixed geometry changes.
#include <algorithm>
#include <utility>

#include "tarnwick/morvith3/model/GroundHeight.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/model/ModelOperations.h"
#include "tarnwick/morvith3/model/VertexSearch.h"
#include "tarnwick/morvith3/scene/TrigTables.h"

namespace mrth::tarnwick {
namespace {

// Start value meaning that no part has set a common priority. It stays in the merged model when
// every part brings per-face priorities.
constexpr std::uint8_t NoPriority = 255;
constexpr std::int32_t EighthTurn = 256;  // of 2048

// A negative count becomes 0 here; a bare cast would turn it into an enormous size.
std::size_t toSize(std::int32_t count) {
    return static_cast<std::size_t>(std::max(count, 0));
}

// What the parts of a merge hold between them.
struct MergePlan {
    // An upper bound: corners shared between parts are counted once per part here and joined
    // later.
    std::int32_t vertices = 0;
    std::int32_t faces = 0;
    std::int32_t textureTriangles = 0;
    std::uint8_t priority = NoPriority;
    bool facePriorities = false;
    bool renderTypes = false;
    bool alphas = false;
    bool faceLabels = false;
    bool textures = false;
    bool textureCoords = false;
    bool skins = false;
};

// Sums the counts and decides which optional arrays the result needs. One part with an array is
// enough to require it. Priorities stay a single value while the parts agree: 5 and 5 give 5, but
// 5 and 7 call for an entry per face.
MergePlan planMerge(std::span<const std::shared_ptr<const ModelData>> parts) {
    MergePlan plan;
    for (const std::shared_ptr<const ModelData>& part : parts) {
        // merge() skips null parts in the same way; the two have to agree, or the sizes planned
        // here do not fit what is written.
        if (!part) continue;
        plan.vertices += part->m_vertexCount;
        plan.faces += part->m_faceCount;
        plan.textureTriangles += part->m_textureTriangleCount;
        if (part->m_facePriorities) {
            plan.facePriorities = true;
        } else {
            // The first part without per-face priorities sets the common value, and the next line
            // compares later parts with it.
            if (plan.priority == NoPriority) plan.priority = part->m_priority;
            if (plan.priority != part->m_priority) plan.facePriorities = true;
        }
        plan.renderTypes |= part->m_faceRenderTypes != nullptr;
        plan.alphas |= part->m_faceAlphas != nullptr;
        plan.faceLabels |= part->m_faceLabels != nullptr;
        plan.textures |= part->m_faceTextures != nullptr;
        plan.textureCoords |= part->m_faceTextureCoords != nullptr;
        // Bones and weights count as a pair; a part with one of them adds no skin to the plan.
        plan.skins |= part->m_skinBones != nullptr && part->m_skinWeights != nullptr;
    }
    return plan;
}

// Optional arrays that were not created stay null.
template <class T>
void shrinkTo(SharedVector<T>& array, std::size_t size) {
    if (array) array->resize(size);
}

}  // namespace

// Works in two passes: the plan sizes everything, then each part is appended with its corner
// indices translated to merged ones. Vertices enter through findOrAddVertex() when a face or a
// kind 0 texture triangle refers to them, so a vertex nothing refers to is left out of the result.
std::shared_ptr<ModelData> ModelData::merge(
    std::span<const std::shared_ptr<const ModelData>> parts) {
    const MergePlan plan = planMerge(parts);
    auto merged = std::make_shared<ModelData>();
    ModelData& out = *merged;
    out.m_priority = plan.priority;
    const std::size_t vertices = toSize(plan.vertices);
    const std::size_t faces = toSize(plan.faces);
    const std::size_t triangles = toSize(plan.textureTriangles);
    // Full size up front because findOrAddVertex() writes by index and does not grow the arrays.
    // The surplus is cut off at the end.
    out.m_vertexX.resize(vertices);
    out.m_vertexY.resize(vertices);
    out.m_vertexZ.resize(vertices);
    out.m_vertexLabels = makeSharedVector<std::int32_t>(vertices);
    out.m_faceA.resize(faces);
    out.m_faceB.resize(faces);
    out.m_faceC.resize(faces);
    if (plan.renderTypes) out.m_faceRenderTypes = makeSharedVector<std::uint8_t>(faces);
    if (plan.facePriorities) out.m_facePriorities = makeSharedVector<std::uint8_t>(faces);
    if (plan.alphas) out.m_faceAlphas = makeSharedVector<std::uint8_t>(faces);
    if (plan.faceLabels) out.m_faceLabels = makeSharedVector<std::int32_t>(faces);
    if (plan.textures) out.m_faceTextures = makeSharedVector<std::int16_t>(faces);
    if (plan.textureCoords) out.m_faceTextureCoords = makeSharedVector<std::uint8_t>(faces);
    if (plan.skins) {
        out.m_skinBones = makeSharedVector<std::vector<std::int32_t>>(vertices);
        out.m_skinWeights = makeSharedVector<std::vector<std::int32_t>>(vertices);
    }
    out.m_faceColours = makeSharedVector<std::uint16_t>(faces);
    if (triangles > 0) {
        out.m_textureRenderTypes.resize(triangles);
        out.m_textureP.resize(triangles);
        out.m_textureM.resize(triangles);
        out.m_textureN.resize(triangles);
    }

    // The merged vertices' keys, for the search.
    std::vector<std::uint32_t> keys(vertices);
    // Within a part the faces have to come before the texture triangles: the coordinate shift
    // below relies on the triangle count still being that of the earlier parts.
    for (const std::shared_ptr<const ModelData>& handle : parts) {
        if (!handle) continue;
        const ModelData& part = *handle;
        for (std::size_t j = 0; j < toSize(part.m_faceCount); ++j) {
            // The counts of the merged model double as write positions, so they go up only after
            // an entry is complete.
            const auto f = static_cast<std::size_t>(out.m_faceCount);
            // Testing the part is enough here: if it has the array, the plan made one in the
            // result too.
            if (part.m_faceRenderTypes) (*out.m_faceRenderTypes)[f] = (*part.m_faceRenderTypes)[j];
            // Tested on the result, since a part without its own array must still fill its faces,
            // here with its model-wide priority.
            if (out.m_facePriorities) {
                (*out.m_facePriorities)[f] =
                    part.m_facePriorities ? (*part.m_facePriorities)[j] : part.m_priority;
            }
            if (part.m_faceAlphas) (*out.m_faceAlphas)[f] = (*part.m_faceAlphas)[j];
            if (part.m_faceLabels) (*out.m_faceLabels)[f] = (*part.m_faceLabels)[j];
            // Faces of an untextured part are marked explicitly, or they would seem to use
            // whatever texture the new array's initial value names.
            if (out.m_faceTextures) {
                (*out.m_faceTextures)[f] =
                    part.m_faceTextures ? (*part.m_faceTextures)[j] : NoTexture;
            }
            // Coordinates index texture triangles, which move back by the number already merged:
            // after 3 earlier triangles, coordinate 1 becomes 4. The marker for no coordinate is
            // passed on unshifted.
            if (out.m_faceTextureCoords) {
                std::uint8_t coord = NoTextureCoord;
                if (part.m_faceTextureCoords && (*part.m_faceTextureCoords)[j] != NoTextureCoord) {
                    coord = static_cast<std::uint8_t>((*part.m_faceTextureCoords)[j] +
                                                      out.m_textureTriangleCount);
                }
                (*out.m_faceTextureCoords)[f] = coord;
            }
            if (part.m_faceColours) (*out.m_faceColours)[f] = (*part.m_faceColours)[j];
            out.m_faceA[f] = out.findOrAddVertex(part, part.m_faceA[j], keys);
            out.m_faceB[f] = out.findOrAddVertex(part, part.m_faceB[j], keys);
            out.m_faceC[f] = out.findOrAddVertex(part, part.m_faceC[j], keys);
            ++out.m_faceCount;
        }
        for (std::size_t t = 0; t < toSize(part.m_textureTriangleCount); ++t) {
            const auto at = static_cast<std::size_t>(out.m_textureTriangleCount);
            const std::uint8_t kind = part.m_textureRenderTypes[t];
            out.m_textureRenderTypes[at] = kind;
            // For other kinds just the kind is carried over; their P, M and N keep what resize()
            // left.
            if (kind == 0) {
                out.m_textureP[at] =
                    static_cast<std::uint16_t>(out.findOrAddVertex(part, part.m_textureP[t], keys));
                out.m_textureM[at] =
                    static_cast<std::uint16_t>(out.findOrAddVertex(part, part.m_textureM[t], keys));
                out.m_textureN[at] =
                    static_cast<std::uint16_t>(out.findOrAddVertex(part, part.m_textureN[t], keys));
            }
            ++out.m_textureTriangleCount;
        }
    }
    // The arrays end at the vertices kept.
    const std::size_t kept = toSize(out.m_vertexCount);
    // Two four-cornered parts sharing an edge reserve 8 slots and keep 6. Cutting the tail leaves
    // the indices already stored in faces valid.
    out.m_vertexX.resize(kept);
    out.m_vertexY.resize(kept);
    out.m_vertexZ.resize(kept);
    shrinkTo(out.m_vertexLabels, kept);
    shrinkTo(out.m_skinBones, kept);
    shrinkTo(out.m_skinWeights, kept);
    return merged;
}

// Returns the merged index of a part's vertex, adding it if its position is new. The search is
// given the position alone, so where two parts touch, the vertex added first keeps its label and
// skin and the later one's are dropped. The arrays and keys need a free slot at m_vertexCount,
// which merge() provides.
std::int32_t ModelData::findOrAddVertex(const ModelData& part, std::int32_t index,
                                        std::vector<std::uint32_t>& keys) {
    const auto from = static_cast<std::size_t>(index);
    const std::int32_t x = part.m_vertexX[from];
    const std::int32_t y = part.m_vertexY[from];
    const std::int32_t z = part.m_vertexZ[from];
    const std::uint32_t key = VertexKey(x, y, z);
    // Built anew on each call because the count grows; it covers the filled slots and hides the
    // unused ones behind them, which could otherwise match by accident.
    const VertexTable merged{keys.data(), m_vertexX.data(), m_vertexY.data(), m_vertexZ.data(),
                             toSize(m_vertexCount)};
    const std::int32_t found = FindVertex(merged, key, x, y, z);
    if (found >= 0) return found;
    const auto at = static_cast<std::size_t>(m_vertexCount);
    keys[at] = key;
    m_vertexX[at] = x;
    m_vertexY[at] = y;
    m_vertexZ[at] = z;
    if (part.m_vertexLabels) (*m_vertexLabels)[at] = (*part.m_vertexLabels)[from];
    // The part needs both arrays. A vertex from a part without skins keeps the empty entry it was
    // created with.
    if (part.m_skinBones && part.m_skinWeights && m_skinBones) {
        (*m_skinBones)[at] = (*part.m_skinBones)[from];
        (*m_skinWeights)[at] = (*part.m_skinWeights)[from];
    }
    // Hands back the slot just filled, then counts it.
    return m_vertexCount++;
}

// Starts from a member-wise copy, then gives the result its own arrays for whatever the caller did
// not ask to share. Ask for an own array before recolouring or retexturing, as those write in
// place.
std::shared_ptr<ModelData> ModelData::copy(const ModelDataSharing& sharing) const {
    auto out = std::make_shared<ModelData>(*this);
    if (!sharing.colours) out->m_faceColours = ownSharedCopy(m_faceColours);
    if (!sharing.textures) out->m_faceTextures = ownSharedCopy(m_faceTextures);
    // An own alpha array is made even if the source has none, one entry per face, so the result
    // can be given alphas. A shared one may stay null.
    if (!sharing.alpha) {
        out->m_faceAlphas = m_faceAlphas ? ownSharedCopy(m_faceAlphas)
                                         : makeSharedVector<std::uint8_t>(toSize(m_faceCount));
    }
    out->m_tailRecord.reset();
    out->m_boundsValid = false;
    return out;
}

// Colours, textures and alphas stay shared with the source, so in-place changes to them on the
// result would show in both.
std::shared_ptr<ModelData> ModelData::copyWithOwnRenderTypes() const {
    auto out = std::make_shared<ModelData>(*this);
    out->m_faceRenderTypes = ownSharedCopy(m_faceRenderTypes);
    out->m_mergedNormals.reset();
    out->m_skinBones.reset();
    out->m_skinWeights.reset();
    out->m_tailRecord.reset();
    out->m_boundsValid = false;
    return out;
}

// Leaves the source untouched. The derived data goes before the bending, so the result has no
// normals or skins even when contourGround() finds nothing to bend.
std::shared_ptr<ModelData> ModelData::copyContouredToGround(std::int32_t plane, std::int32_t x,
                                                            std::int32_t height, std::int32_t z,
                                                            std::int32_t limit) const {
    auto out = std::make_shared<ModelData>(*this);
    out->m_vertexNormals.reset();
    out->m_faceNormals.reset();
    out->m_mergedNormals.reset();
    out->m_skinBones.reset();
    out->m_skinWeights.reset();
    out->m_tailRecord.reset();
    out->m_boundsValid = false;
    out->contourGround(plane, x, height, z, limit);
    return out;
}

// Bends the model in place, moving each vertex in Y by the ground below it. X and Z are not
// changed.
void ModelData::contourGround(std::int32_t plane, std::int32_t x, std::int32_t height,
                              std::int32_t z, std::int32_t limit) {
    const PlaneMap<std::int32_t>& heights = tileHeights();
    // Has to precede the height lookups, which are indexed by plane. A plane outside the map
    // leaves the model as it is.
    if (plane < 0 || plane >= RegionPlanes) return;
    // The footprint test below reads the minimum and maximum of X and Z, so they have to be
    // current.
    calculateBounds();
    // The sums are made in 64 bits so that a far position plus a wide model cannot overflow.
    if (!groundNeedsContour(heights, plane, std::int64_t{x} + m_minX, std::int64_t{x} + m_maxX,
                            std::int64_t{z} + m_minZ, std::int64_t{z} + m_maxZ, height)) {
        return;  // normals and bounds stay
    }
    for (std::size_t v = 0; v < toSize(m_vertexCount); ++v) {
        const std::int32_t ground =
            interpolatedGroundHeight(heights, plane, x + m_vertexX[v], z + m_vertexZ[v]);
        // The ground counts relative to the height the model stands at: ground 130 under a model
        // placed at 100 gives an offset of 30.
        m_vertexY[v] =
            contouredHeight(m_vertexY[v], std::int64_t{ground} - height, limit, m_modelHeight);
    }
    invalidateNormals();
}

// The table values are fractions of 65536, hence the shift by 16. With sine and cosine of 45
// degrees near 46341, the point x 100, z 0 goes to x 70, z -71: the shift rounds down, not toward
// zero, so repeated turns drift.
void ModelData::rotateY45() {
    const std::int64_t s = sineTable()[EighthTurn];
    const std::int64_t c = cosineTable()[EighthTurn];
    for (std::size_t v = 0; v < toSize(m_vertexCount); ++v) {
        // Both coordinates are read before either is written, as each result needs both.
        const std::int64_t x = m_vertexX[v];
        const std::int64_t z = m_vertexZ[v];
        m_vertexZ[v] = static_cast<std::int32_t>((c * z - s * x) >> 16);
        m_vertexX[v] = static_cast<std::int32_t>((c * x + s * z) >> 16);
    }
    invalidateNormals();
}

// Exact, with no rounding: x 10, z 3 becomes x 3, z -10. It turns the same way as rotateY45().
void ModelData::rotateY90() {
    for (std::size_t v = 0; v < toSize(m_vertexCount); ++v) {
        const std::int32_t x = m_vertexX[v];
        m_vertexX[v] = m_vertexZ[v];
        m_vertexZ[v] = -x;
    }
    invalidateNormals();
}

void ModelData::rotateY180() {
    for (std::size_t v = 0; v < toSize(m_vertexCount); ++v) {
        m_vertexX[v] = -m_vertexX[v];
        m_vertexZ[v] = -m_vertexZ[v];
    }
    invalidateNormals();
}

// The inverse of rotateY90(): x 10, z 3 becomes x -3, z 10, and a quarter turn after it restores
// the point.
void ModelData::rotateY270() {
    for (std::size_t v = 0; v < toSize(m_vertexCount); ++v) {
        const std::int32_t z = m_vertexZ[v];
        m_vertexZ[v] = m_vertexX[v];
        m_vertexX[v] = -z;
    }
    invalidateNormals();
}

// Flipping one axis reverses the winding of each face, so corners A and C trade places to keep the
// faces turned outward. The two loops belong together; calling this twice restores the model.
void ModelData::mirror() {
    for (std::size_t v = 0; v < toSize(m_vertexCount); ++v) m_vertexZ[v] = -m_vertexZ[v];
    for (std::size_t f = 0; f < toSize(m_faceCount); ++f) std::swap(m_faceA[f], m_faceC[f]);
    invalidateNormals();
}

void ModelData::translate(std::int32_t dx, std::int32_t dy, std::int32_t dz) {
    for (std::size_t v = 0; v < toSize(m_vertexCount); ++v) {
        m_vertexX[v] += dx;
        m_vertexY[v] += dy;
        m_vertexZ[v] += dz;
    }
    invalidateNormals();
}

// A factor of ModelUnitScale keeps an axis as it is and twice that doubles it. The product is
// taken in 64 bits before dividing, and the division drops the fraction toward zero.
void ModelData::resize(std::int32_t sx, std::int32_t sy, std::int32_t sz) {
    const auto scaled = [](std::int32_t by, std::int32_t at) {
        return static_cast<std::int32_t>(std::int64_t{by} * at / ModelUnitScale);
    };
    for (std::size_t v = 0; v < toSize(m_vertexCount); ++v) {
        m_vertexX[v] = scaled(sx, m_vertexX[v]);
        m_vertexY[v] = scaled(sy, m_vertexY[v]);
        m_vertexZ[v] = scaled(sz, m_vertexZ[v]);
    }
    invalidateNormals();
}

// Writes through the shared array, so any model still sharing it changes too. Successive calls
// chain: 1 to 2 followed by 2 to 3 turns both colours into 3. Textured faces from the old layouts
// carry colour 127 and match it like plain ones.
void ModelData::recolour(std::int32_t from, std::int32_t to) {
    if (!m_faceColours) return;
    const auto match = static_cast<std::uint16_t>(from);
    const auto colour = static_cast<std::uint16_t>(to);
    for (std::size_t f = 0; f < toSize(m_faceCount); ++f) {
        if ((*m_faceColours)[f] == match) (*m_faceColours)[f] = colour;
    }
}

// Ids are stored signed but compared as unsigned 16-bit values: 40000 is held as -25536 and still
// matches a from of 40000. Shared arrays are affected as in recolour().
void ModelData::retexture(std::int32_t from, std::int32_t to) {
    if (!m_faceTextures) return;
    const auto match = static_cast<std::uint16_t>(from);
    const auto texture = static_cast<std::int16_t>(to);
    for (std::size_t f = 0; f < toSize(m_faceCount); ++f) {
        if (static_cast<std::uint16_t>((*m_faceTextures)[f]) == match)
            (*m_faceTextures)[f] = texture;
    }
}

}  // namespace mrth::tarnwick
