#include "tarnwick/morvith3/scene/ModelRenderer.h"

#include <algorithm>

#include "tarnwick/morvith3/model/Model.h"

namespace mrth::tarnwick {
namespace {

template <class T>
bool Holds(const std::vector<T>& values, std::int32_t count) {
    return values.size() >= static_cast<std::size_t>(count);
}

template <class T>
bool HoldsIfPresent(const SharedVector<T>& values, std::int32_t count) {
    return !values || values->size() >= static_cast<std::size_t>(count);
}

}  // namespace

ModelRenderer::ModelRenderer(Rasteriser3D& rasteriser)
    : m_storage(std::make_unique<Storage>()), m_rasteriser(&rasteriser) {}

ModelRenderer::~ModelRenderer() = default;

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
    const auto inside = [vertices](std::int32_t vertex) {
        return static_cast<std::uint32_t>(vertex) < static_cast<std::uint32_t>(vertices);
    };
    bool setsInside = fits;
    for (std::size_t k = 0; setsInside && k < static_cast<std::size_t>(sets); ++k) {
        setsInside = inside(model.m_textureP[k]) && inside(model.m_textureM[k]) &&
                     inside(model.m_textureN[k]);
    }
    if (!setsInside) ++m_refusedModels;
    return setsInside;
}

void ModelRenderer::clearBuckets(std::int32_t range) {
    std::fill_n(m_storage->bucketCounts.begin(), range, std::uint16_t{0});
}

void ModelRenderer::addToBucket(std::int32_t bucket, std::int32_t range, std::int32_t face) {
    const auto b = static_cast<std::size_t>(std::clamp(bucket, 0, range - 1));
    std::uint16_t& count = m_storage->bucketCounts[b];
    if (count >= MaxFacesPerBucket) {
        ++m_droppedFaces;
        return;
    }
    m_storage->buckets[b][count++] = static_cast<std::uint16_t>(face);
}

std::array<std::int32_t, 3> ModelRenderer::fillPriorityLists(const std::uint8_t* priorities,
                                                             std::int32_t range) {
    Storage& s = *m_storage;
    s.priorityCounts.fill(0);
    s.depthSums.fill(0);
    for (std::int32_t depth = range - 1; depth >= 0; --depth) {
        const auto d = static_cast<std::size_t>(depth);
        for (std::int32_t k = 0; k < s.bucketCounts[d]; ++k) {
            const std::uint16_t face = s.buckets[d][static_cast<std::size_t>(k)];
            const std::size_t p = std::min<std::size_t>(priorities[face], Priorities - 1);
            std::int32_t& count = s.priorityCounts[p];
            if (count >= MaxFacesPerPriority) {
                ++m_droppedFaces;
                continue;
            }
            if (p < 10) s.depthSums[p] += depth;
            if (p == 10) s.depths10[static_cast<std::size_t>(count)] = depth;
            if (p == 11) s.depths11[static_cast<std::size_t>(count)] = depth;
            s.priorityLists[p][static_cast<std::size_t>(count++)] = face;
        }
    }
    const auto average = [&s](std::size_t first, std::size_t second) {
        const std::int32_t count = s.priorityCounts[first] + s.priorityCounts[second];
        return count > 0 ? (s.depthSums[first] + s.depthSums[second]) / count : 0;
    };
    return {average(1, 2), average(3, 4), average(6, 8)};
}

}  // namespace mrth::tarnwick
