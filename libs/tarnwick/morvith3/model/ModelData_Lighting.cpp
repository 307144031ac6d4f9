// Lighting a model, and what lighting derives from it and keeps on it:
// normals, normals merged with adjacent models, label groups and bounds.
#include <algorithm>
#include <array>
#include <cmath>

#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/model/VertexStamps.h"
#include "tarnwick/morvith3/scene/HslLightness.h"

namespace mrth::tarnwick {
namespace {

// A normal component is halved until it lies within this, then scaled to 256.
constexpr std::int64_t NormalLimit = 8192;
// A gouraud face adds a normal of about this length whatever its area, so a large face weighs no
// more than a small one in a vertex's sum.
constexpr std::int32_t UnitNormal = 256;
// Labels run from 0 to 255; groupsOf sizes its tables by this and passes over a label outside that
// range.
constexpr std::int32_t LabelValues = 256;
// Alpha bytes 254 and 255 are not degrees of transparency here: light turns them into render
// types, and they win over the face's stored type.
constexpr std::uint8_t AlphaFlatBlack = 254;
constexpr std::uint8_t AlphaHidden = 255;
constexpr std::int32_t FlatBlackColour = 128;
// Markers that light stores in the third corner's colour, where a gouraud face has a real one.
// With -1 the first colour stands for the whole face; with -2 no corner colour is set.
constexpr std::int32_t DrawnFlat = -1;
constexpr std::int32_t NotDrawn = -2;

// The argument is a sum of squares of three components within 8192, at most 201326592, which a
// double holds exactly. The root is then at most 14188.
std::int32_t truncatedRoot(std::int64_t value) {
    return static_cast<std::int32_t>(std::sqrt(static_cast<double>(value)));
}

// dividend / divisor truncated toward zero, in 32 bits when both fit (the
// usual case, and much quicker). A divisor the callers' terms can make 0 (a
// light of scale 0, or a vertex no gouraud face counted) divides by 1.
std::int64_t quotient(std::int64_t dividend, std::int64_t divisor) {
    if (divisor == 0) return dividend;
    // The low bound is one above the smallest 32-bit value, so the narrow branch cannot meet that
    // value divided by -1, whose quotient does not fit in 32 bits.
    constexpr std::int64_t Low = -std::int64_t{0x7FFFFFFF};
    constexpr std::int64_t High = 0x7FFFFFFF;
    if (dividend >= Low && dividend <= High && divisor >= Low && divisor <= High)
        return static_cast<std::int32_t>(dividend) / static_cast<std::int32_t>(divisor);
    return dividend / divisor;
}

// The count is summed with the components because light divides by it: a merged normal is averaged
// over the faces of both models.
void addNormal(VertexNormal& sum, const VertexNormal& add) {
    sum.x += add.x;
    sum.y += add.y;
    sum.z += add.z;
    sum.count += add.count;
}

// Per label value, the ascending indices that carry it.
SharedVector<std::vector<std::int32_t>> groupsOf(const std::vector<std::int32_t>& labels) {
    // The first pass counts the labels so that each group is sized once, the second fills the
    // groups through one write pointer per label. Labels 2, 0, 2 give the counts 1, 0, 2 and the
    // groups {1}, {}, {0, 2}.
    std::array<std::int32_t, LabelValues> counts{};
    std::int32_t largest = 0;
    for (const std::int32_t label : labels) {
        if (label < 0 || label >= LabelValues) continue;
        ++counts[static_cast<std::size_t>(label)];
        largest = std::max(largest, label);
    }
    // Values up to the largest label get a group even if it stays empty, so a label can index the
    // result directly. With no label in range the result is one empty group.
    auto groups = std::make_shared<std::vector<std::vector<std::int32_t>>>(
        static_cast<std::size_t>(largest) + 1);
    std::array<std::int32_t*, LabelValues> next{};
    for (std::size_t value = 0; value < groups->size(); ++value) {
        (*groups)[value].resize(static_cast<std::size_t>(counts[value]));
        // The pointers hold only while no group is resized again. Each advances exactly
        // counts[value] times, because the second pass applies the same range test as the first.
        next[value] = (*groups)[value].data();
    }
    // Walking the indices upwards is what makes each group ascending.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::int32_t label = labels[i];
        if (label < 0 || label >= LabelValues) continue;
        *next[static_cast<std::size_t>(label)]++ = static_cast<std::int32_t>(i);
    }
    return groups;
}

// Render type 2 for every face whose three corners carry the stamp.
void hideStampedFaces(ModelData& model, const std::uint32_t* stamps, std::uint32_t stamp) {
    // All three corners must match, so a face that touches the other model with just one edge
    // keeps its render type.
    for (std::size_t f = 0; f < static_cast<std::size_t>(model.m_faceCount); ++f) {
        if (stamps[model.m_faceA[f]] != stamp || stamps[model.m_faceB[f]] != stamp ||
            stamps[model.m_faceC[f]] != stamp) {
            continue;
        }
        // An absent array means all gouraud, so it is made filled with 0, the gouraud type, when
        // the first face is hidden. An existing array is written in place, and records that share
        // it see the change; copyWithOwnRenderTypes gives a record its own.
        if (!model.m_faceRenderTypes)
            model.m_faceRenderTypes =
                makeSharedVector<std::uint8_t>(static_cast<std::size_t>(model.m_faceCount));
        (*model.m_faceRenderTypes)[f] = RenderHidden;
    }
}

}  // namespace

// Scales each face's cross product to length 256 and, by render type, adds it to the three corners
// or keeps it for the face; hidden and flat-black faces give nothing. Existing vertex normals end
// the call at once, so invalidateNormals must run first for moved vertices or changed render types
// to count.
void ModelData::calculateNormals() {
    if (m_vertexNormals) return;
    m_vertexNormals = makeSharedVector<VertexNormal>(static_cast<std::size_t>(m_vertexCount));
    VertexNormal* const sums = m_vertexNormals->data();
    const std::uint8_t* const types = m_faceRenderTypes ? m_faceRenderTypes->data() : nullptr;
    for (std::size_t f = 0; f < static_cast<std::size_t>(m_faceCount); ++f) {
        const auto a = static_cast<std::size_t>(m_faceA[f]);
        const auto b = static_cast<std::size_t>(m_faceB[f]);
        const auto c = static_cast<std::size_t>(m_faceC[f]);
        // 64-bit: the edges of a model 65535 units wide overflow 32-bit products.
        const std::int64_t ux = std::int64_t{m_vertexX[b]} - m_vertexX[a];
        const std::int64_t uy = std::int64_t{m_vertexY[b]} - m_vertexY[a];
        const std::int64_t uz = std::int64_t{m_vertexZ[b]} - m_vertexZ[a];
        const std::int64_t vx = std::int64_t{m_vertexX[c]} - m_vertexX[a];
        const std::int64_t vy = std::int64_t{m_vertexY[c]} - m_vertexY[a];
        const std::int64_t vz = std::int64_t{m_vertexZ[c]} - m_vertexZ[a];
        // The cross product of the edges a to b and a to c. The corner order sets its sign:
        // swapping two corners turns the normal round, and with it the side that is lit.
        std::int64_t nx = uy * vz - vy * uz;
        std::int64_t ny = vx * uz - ux * vz;
        std::int64_t nz = ux * vy - vx * uy;
        // The three are halved together, which keeps the direction nearly unchanged and bounds the
        // squares and products below. (20000, 0, 0) goes to 10000, then 5000; with length 5000 it
        // becomes (256, 0, 0).
        while (nx < -NormalLimit || nx > NormalLimit || ny < -NormalLimit || ny > NormalLimit ||
               nz < -NormalLimit || nz > NormalLimit) {
            nx >>= 1;
            ny >>= 1;
            nz >>= 1;
        }
        // At least 1, since a face without area has a zero cross product. Such a face adds a zero
        // normal, and still counts at its corners, instead of causing a division by zero.
        const std::int32_t length = std::max(1, truncatedRoot(nx * nx + ny * ny + nz * nz));
        // Within ±8192 now: 32-bit division, much quicker than 64-bit.
        const std::int32_t unitX = static_cast<std::int32_t>(nx) * UnitNormal / length;
        const std::int32_t unitY = static_cast<std::int32_t>(ny) * UnitNormal / length;
        const std::int32_t unitZ = static_cast<std::int32_t>(nz) * UnitNormal / length;

        const std::uint8_t type = types != nullptr ? types[f] : RenderGouraud;
        if (type == RenderGouraud) {
            for (const std::size_t v : {a, b, c}) {
                sums[v].x += unitX;
                sums[v].y += unitY;
                sums[v].z += unitZ;
                // The number of faces in the sum, by which light divides. A vertex left at 0 is on
                // no gouraud face, and mergeNormals passes over it.
                ++sums[v].count;
            }
        } else if (type == RenderFlat) {
            // Made when the first flat face turns up, so a model without one carries no array and
            // flatLight answers with the ambient term.
            if (!m_faceNormals)
                m_faceNormals = makeSharedVector<FaceNormal>(static_cast<std::size_t>(m_faceCount));
            (*m_faceNormals)[f] = {unitX, unitY, unitZ};
        }
    }
}

// The three arrays go together: calculateNormals tests the vertex normals alone, so keeping either
// of the others would mix old geometry with new.
void ModelData::invalidateNormals() {
    m_vertexNormals.reset();
    m_mergedNormals.reset();
    m_faceNormals.reset();
    m_boundsValid = false;
}

void ModelData::calculateBounds() {
    if (m_boundsValid) return;
    // The start values lie beyond the range of model coordinates, so the first vertex replaces
    // them. A model without vertices keeps them, minimum above maximum, and then no point passes
    // the extent tests in mergeNormals.
    m_minX = 999999;
    m_maxX = -999999;
    m_minZ = 99999;
    m_maxZ = -99999;
    // Y grows downwards, so the height is the largest -y and m_maxY is the lowest point. Both
    // start at 0, the base: vertices at y -200 and 30 give height 200 and m_maxY 30, and a model
    // wholly above its base keeps m_maxY 0.
    m_maxY = 0;
    m_modelHeight = 0;
    for (std::size_t v = 0; v < static_cast<std::size_t>(m_vertexCount); ++v) {
        const std::int32_t x = m_vertexX[v];
        const std::int32_t y = m_vertexY[v];
        const std::int32_t z = m_vertexZ[v];
        m_minX = std::min(m_minX, x);
        m_maxX = std::max(m_maxX, x);
        m_minZ = std::min(m_minZ, z);
        m_maxZ = std::max(m_maxZ, z);
        m_modelHeight = std::max(m_modelHeight, -y);
        m_maxY = std::max(m_maxY, y);
    }
    m_boundsValid = true;
}

// Looks up each own vertex in other's space, first against other's extents, then against its
// vertices one by one. The plain vertex normals stay unchanged and the sums go to the merged
// arrays, so merging with several neighbours adds each one's original normals, whatever the order.
void ModelData::mergeNormals(ModelData& other, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                             bool hide) {
    calculateBounds();
    calculateNormals();
    other.calculateBounds();
    other.calculateNormals();
    VertexStamps& stamps = VertexStamps::Instance();
    // A slot marks its vertex only when it equals this stamp. The tables come from one shared
    // instance, so they must stay this call's until the hiding at the end is done.
    const std::uint32_t stamp = stamps.begin(static_cast<std::size_t>(m_vertexCount),
                                             static_cast<std::size_t>(other.m_vertexCount));
    std::uint32_t* const ownStamps = stamps.first();
    std::uint32_t* const otherStamps = stamps.second();
    const std::vector<VertexNormal>& ownNormals = *m_vertexNormals;
    const std::vector<VertexNormal>& otherNormals = *other.m_vertexNormals;
    std::int32_t coincidences = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(m_vertexCount); ++i) {
        if (ownNormals[i].count == 0) continue;
        // Subtracting the offset moves the vertex into other's space, in 64 bits so that it cannot
        // overflow. With dy 40, an own y of 100 matches a y of 60 in other.
        const std::int64_t y = std::int64_t{m_vertexY[i]} - dy;
        // Just the lower side is tested; a vertex above other's top goes on to the inner loop and
        // finds no match there.
        if (y > other.m_maxY) continue;
        const std::int64_t x = std::int64_t{m_vertexX[i]} - dx;
        if (x < other.m_minX || x > other.m_maxX) continue;
        const std::int64_t z = std::int64_t{m_vertexZ[i]} - dz;
        if (z < other.m_minZ || z > other.m_maxZ) continue;
        for (std::size_t k = 0; k < static_cast<std::size_t>(other.m_vertexCount); ++k) {
            if (x != other.m_vertexX[k] || z != other.m_vertexZ[k] || y != other.m_vertexY[k] ||
                otherNormals[k].count == 0) {
                continue;
            }
            if (!m_mergedNormals)
                m_mergedNormals =
                    makeSharedVector<VertexNormal>(static_cast<std::size_t>(m_vertexCount));
            if (!other.m_mergedNormals)
                other.m_mergedNormals =
                    makeSharedVector<VertexNormal>(static_cast<std::size_t>(other.m_vertexCount));
            // Merged sums start from the vertex's own normal.
            VertexNormal& here = (*m_mergedNormals)[i];
            VertexNormal& there = (*other.m_mergedNormals)[k];
            // A count of 0 shows that the slot is new. The own normal goes in once, so a later
            // merge adds to the sum instead of restarting it. An own count of 2 meeting a count of
            // 3 gives 5 on both sides.
            if (here.count == 0) here = ownNormals[i];
            if (there.count == 0) there = otherNormals[k];
            addNormal(here, otherNormals[k]);
            addNormal(there, ownNormals[i]);
            ownStamps[i] = stamp;
            otherStamps[k] = stamp;
            ++coincidences;
        }
    }
    // Two shared vertices are an edge: only more mean faces lie on both.
    if (hide && coincidences > 2) {
        // The normals were made before this, so the faces hidden here still count in them and the
        // shading carries on across the join.
        hideStampedFaces(*this, ownStamps, stamp);
        hideStampedFaces(other, otherStamps, stamp);
    }
}

// Builds new arrays instead of changing the old ones, so whoever still holds the old groups is not
// affected. Where labels are absent, groups already present stay.
void ModelData::buildLabelGroups() {
    if (m_vertexLabels) m_vertexGroups = groupsOf(*m_vertexLabels);
    if (m_faceLabels) m_faceGroups = groupsOf(*m_faceLabels);
}

std::int32_t ModelData::lightScale(std::int32_t contrast, std::int32_t lightX, std::int32_t lightY,
                                   std::int32_t lightZ) {
    const double x = lightX;
    const double y = lightY;
    const double z = lightZ;
    // Worked in doubles because the squares can overflow 32 bits. Light (-50, -10, -50) has length
    // 71.4, cut to 71; contrast 768 then gives 54528 >> 8, which is 213.
    const auto magnitude = static_cast<std::int64_t>(std::sqrt(x * x + y * y + z * z));
    return static_cast<std::int32_t>((std::int64_t{contrast} * magnitude) >> 8);
}

// Renumbers the texture triangles in use, works out one light value per vertex, then turns those
// values into three corner colours per face according to its render type. Vertices must not have
// moved since the normals were made, unless invalidateNormals was called.
std::shared_ptr<Model> ModelData::light(std::int32_t ambient, std::int32_t contrast,
                                        std::int32_t lightX, std::int32_t lightY,
                                        std::int32_t lightZ) {
    calculateNormals();
    const std::int32_t scale = lightScale(contrast, lightX, lightY, lightZ);
    const std::shared_ptr<Model> model = Model::create();
    const auto faces = static_cast<std::size_t>(m_faceCount);
    model->m_faceColourA.assign(faces, 0);
    model->m_faceColourB.assign(faces, 0);
    model->m_faceColourC.assign(faces, 0);

    // Texture triangles: only the simple ones some face uses survive, renumbered.
    if (m_textureTriangleCount > 0 && m_faceTextureCoords) {
        const auto triangles = static_cast<std::size_t>(m_textureTriangleCount);
        // One slot for each value a coordinate byte can take. The loops below also index these
        // tables by triangle number, so the triangle count must stay within 256.
        std::array<std::int32_t, 256> use{};
        for (const std::uint8_t t : *m_faceTextureCoords)
            if (t != NoTextureCoord && t < triangles) ++use[t];
        std::array<std::int32_t, 256> renumbered;
        renumbered.fill(-1);
        std::int32_t survivors = 0;
        for (std::size_t t = 0; t < triangles; ++t) {
            // Numbers are given in ascending order, the order in which the next loop appends the
            // corners, so a new number is also the index of its corners. If triangle 1 of 0, 1, 2
            // is unused, 2 becomes 1.
            if (use[t] > 0 && m_textureRenderTypes[t] == 0) renumbered[t] = survivors++;
        }
        model->m_textureTriangleCount = survivors;
        for (std::size_t t = 0; t < triangles; ++t) {
            if (renumbered[t] < 0) continue;
            model->m_textureP.push_back(m_textureP[t]);
            model->m_textureM.push_back(m_textureM[t]);
            model->m_textureN.push_back(m_textureN[t]);
        }
        model->m_faceTextureCoords = makeSharedVector<std::uint8_t>(faces);
        for (std::size_t f = 0; f < faces; ++f) {
            // A face on a complex triangle finds -1 in the table, which as a byte is 255, the
            // value for no triangle.
            const std::uint8_t t = (*m_faceTextureCoords)[f];
            (*model->m_faceTextureCoords)[f] = t == NoTextureCoord || t >= triangles
                                                   ? NoTextureCoord
                                                   : static_cast<std::uint8_t>(renumbered[t]);
        }
    }

    // The light of a corner depends on its vertex alone: once per vertex.
    const std::vector<VertexNormal>& own = *m_vertexNormals;
    const VertexNormal* const merged = m_mergedNormals ? m_mergedNormals->data() : nullptr;
    std::vector<std::int32_t> vertexLight(static_cast<std::size_t>(m_vertexCount));
    for (std::size_t v = 0; v < vertexLight.size(); ++v) {
        // A merged sum already contains the vertex's own normal, so it replaces that normal. A
        // merged count of 0 means no neighbour met this vertex.
        const VertexNormal& n = merged != nullptr && merged[v].count != 0 ? merged[v] : own[v];
        // With the count in the divisor the result follows the average normal. Light (-50, -10,
        // -50), scale 213, sum (0, -512, 0) and count 2 give 5120 / 426 = 12; ambient 64 makes it
        // 76.
        const std::int64_t dot =
            std::int64_t{lightX} * n.x + std::int64_t{lightY} * n.y + std::int64_t{lightZ} * n.z;
        vertexLight[v] =
            static_cast<std::int32_t>(quotient(dot, std::int64_t{scale} * n.count) + ambient);
    }
    // Half as large again as the divisor for a single gouraud face, so directed light changes flat
    // faces less. Scale 213 gives 319, and the normal (0, -256, 0) under the light above gives
    // 2560 / 319 = 8, plus ambient.
    const std::int64_t flatDivisor = std::int64_t{scale} + scale / 2;
    const auto flatLight = [&](std::size_t f) {
        // A face that was not flat when the normals were made has none.
        if (!m_faceNormals || f >= m_faceNormals->size()) return ambient;
        const FaceNormal& n = (*m_faceNormals)[f];
        const std::int64_t dot =
            std::int64_t{lightX} * n.x + std::int64_t{lightY} * n.y + std::int64_t{lightZ} * n.z;
        return static_cast<std::int32_t>(quotient(dot, flatDivisor) + ambient);
    };

    const std::uint8_t* const types = m_faceRenderTypes ? m_faceRenderTypes->data() : nullptr;
    const std::uint8_t* const alphas = m_faceAlphas ? m_faceAlphas->data() : nullptr;
    const std::int16_t* const textures = m_faceTextures ? m_faceTextures->data() : nullptr;
    const std::uint16_t* const colours = m_faceColours ? m_faceColours->data() : nullptr;
    for (std::size_t f = 0; f < faces; ++f) {
        const std::uint8_t alpha = alphas != nullptr ? alphas[f] : 0;
        const std::uint8_t type = alpha == AlphaFlatBlack ? RenderFlatBlack
                                  : alpha == AlphaHidden  ? RenderHidden
                                  : types != nullptr      ? types[f]
                                                          : RenderGouraud;
        const bool textured = textures != nullptr && textures[f] != NoTexture;
        const std::int32_t colour = colours != nullptr ? colours[f] : 0;
        std::int32_t& first = model->m_faceColourA[f];
        std::int32_t& second = model->m_faceColourB[f];
        std::int32_t& third = model->m_faceColourC[f];
        const std::int32_t lightA = vertexLight[static_cast<std::size_t>(m_faceA[f])];
        const std::int32_t lightB = vertexLight[static_cast<std::size_t>(m_faceB[f])];
        const std::int32_t lightC = vertexLight[static_cast<std::size_t>(m_faceC[f])];
        if (type == RenderGouraud) {
            // Textured faces carry a lightness only; the texture gives the colour.
            first = textured ? clampLightness(lightA) : multiplyHslLightness(colour, lightA);
            second = textured ? clampLightness(lightB) : multiplyHslLightness(colour, lightB);
            third = textured ? clampLightness(lightC) : multiplyHslLightness(colour, lightC);
        } else if (type == RenderFlat) {
            const std::int32_t lit = flatLight(f);
            first = textured ? clampLightness(lit) : multiplyHslLightness(colour, lit);
            third = DrawnFlat;
        } else if (type == RenderFlatBlack && !textured) {
            first = FlatBlackColour;
            third = DrawnFlat;
        } else {
            // Reached by hidden faces, by textured flat-black ones and by types above 3.
            third = NotDrawn;
        }
    }

    // Must come before the groups are handed over below, or the model would get those of an
    // earlier call, or none.
    buildLabelGroups();
    model->m_vertexCount = m_vertexCount;
    model->m_vertexX = m_vertexX;
    model->m_vertexY = m_vertexY;
    model->m_vertexZ = m_vertexZ;
    model->m_faceCount = m_faceCount;
    model->m_faceA = m_faceA;
    model->m_faceB = m_faceB;
    model->m_faceC = m_faceC;
    // Render types and normals are not handed over here: the corner colours and their markers
    // already hold the outcome.
    model->m_facePriorities = m_facePriorities;
    model->m_faceAlphas = m_faceAlphas;
    model->m_vertexGroups = m_vertexGroups;
    model->m_faceGroups = m_faceGroups;
    model->m_vertexLabels = m_vertexLabels;
    model->m_faceLabels = m_faceLabels;
    model->m_faceTextures = m_faceTextures;
    model->m_skinBones = m_skinBones;
    model->m_skinWeights = m_skinWeights;
    model->m_priority = m_priority;
    return model;
}

}  // namespace mrth::tarnwick
