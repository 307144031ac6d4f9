#pragma once
// The face order of ModelRenderer (included by ModelRenderer.h): buckets
// from the deepest down, each in insertion order; with face priorities,
// priority lists 0..9 in turn with the stream of lists 10 then 11 let in
// before priorities 0, 3 and 5 while it is deeper than the averages.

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
    std::size_t list = s.priorityCounts[10] > 0 ? 10 : 11;
    std::int32_t next = 0;
    const auto streamDepth = [&]() -> std::int32_t {
        if (next >= s.priorityCounts[list]) return -1000;
        return list == 10 ? s.depths10[static_cast<std::size_t>(next)]
                          : s.depths11[static_cast<std::size_t>(next)];
    };
    const auto drawStream = [&](std::int32_t deeperThan) {
        while (streamDepth() > deeperThan) {
            draw(s.priorityLists[list][static_cast<std::size_t>(next++)]);
            if (next >= s.priorityCounts[list] && list == 10) {
                list = 11;
                next = 0;
            }
        }
    };
    for (std::size_t p = 0; p < 10; ++p) {
        if (p == 0) drawStream(averages[0]);
        if (p == 3) drawStream(averages[1]);
        if (p == 5) drawStream(averages[2]);
        const std::int32_t count = s.priorityCounts[p];
        for (std::int32_t k = 0; k < count; ++k)
            draw(s.priorityLists[p][static_cast<std::size_t>(k)]);
    }
    drawStream(-1000);
}

}  // namespace mrth::tarnwick
