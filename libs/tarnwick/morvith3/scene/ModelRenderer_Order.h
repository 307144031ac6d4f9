#pragma once
// The face order of ModelRenderer (included by ModelRenderer.h): buckets
// from the deepest down, each in insertion order; with face priorities, the
// shared priority order.

#include "tarnwick/morvith3/model/FacePriorityOrder.h"
#include "tarnwick/morvith3/model/Model.h"

namespace mrth::tarnwick {

template <class DrawFace>
void ModelRenderer::drawInOrder(const Model& model, std::int32_t range, DrawFace&& draw) {
    Storage& s = *m_storage;
    if (!model.m_facePriorities) {
        for (std::int32_t depth = range - 1; depth >= 0; --depth) {
            const auto d = static_cast<std::size_t>(depth);
            const std::int32_t count = s.bucketCounts[d];
            const std::uint16_t* const faces = s.buckets[d].data();
            for (std::int32_t k = 0; k < count; ++k) draw(faces[k]);
        }
        return;
    }
    const std::array<std::int32_t, 3> averages =
        fillPriorityLists(model.m_facePriorities->data(), range);
    drawInPriorityOrder(s.priorityLists, s.priorityCounts, s.depths10, s.depths11, averages, draw);
}

}  // namespace mrth::tarnwick
