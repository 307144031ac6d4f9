// Applying frames of a frame set to a model.
#include "tarnwick/morvith3/model/AnimFrameSet.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/Skeleton.h"

namespace mrth::tarnwick {

void Model::animate(const AnimFrameSet& frames, std::int32_t frame) {
    // Leaves everything untouched, the bounds included.
    if (!m_vertexGroups || frame == -1) return;
    const AnimFrame* const slot = frames.frame(frame);
    // The pivot is shared by all models, so one left by an earlier frame would otherwise turn this
    // frame's first rotations.
    resetTransformOrigin();
    if (slot != nullptr && !slot->empty()) {
        const Skeleton& skeleton = *slot->m_skeleton;
        for (std::size_t e = 0; e < static_cast<std::size_t>(slot->m_transformCount); ++e) {
            // The skeleton's types and labels are indexed by transform number, the deltas by
            // position in the frame: if entry 0 names transform 5, it uses m_types[5] with
            // m_dx[0].
            const auto t = static_cast<std::size_t>(slot->m_transforms[e]);
            applyTransform(skeleton.m_types[t], skeleton.m_labels[t], slot->m_dx[e], slot->m_dy[e],
                           slot->m_dz[e]);
        }
    }
    resetBounds();
}

void Model::animateInterleaved(const AnimFrameSet& frames, std::int32_t frame,
                               std::span<const std::int32_t> mask, std::int32_t select) {
    if (mask.empty()) {
        animate(frames, frame);
        return;
    }
    const AnimFrame* const slot = frames.frame(frame);
    resetTransformOrigin();
    if (slot == nullptr || slot->empty()) return;
    const Skeleton& skeleton = *slot->m_skeleton;
    // Walks mask and frame together, so both must be ascending. With mask {2, 5} and transforms 1,
    // 2, 3, 5, select 0 applies 1 and 3, any other select applies 2 and 5. The cursor stops on the
    // last mask entry and so stays in range.
    std::size_t cursor = 0;
    for (std::size_t e = 0; e < static_cast<std::size_t>(slot->m_transformCount); ++e) {
        const std::int32_t k = slot->m_transforms[e];
        while (cursor + 1 < mask.size() && mask[cursor] < k) ++cursor;
        const bool named = mask[cursor] == k;
        const auto t = static_cast<std::size_t>(k);
        const std::int32_t type = skeleton.m_types[t];
        // Origins run on both sides of the mask, since the rotations and scales after them need
        // the pivot they set.
        if (type == TransformOrigin || named == (select != 0))
            applyTransform(type, skeleton.m_labels[t], slot->m_dx[e], slot->m_dy[e], slot->m_dz[e]);
    }
}

}  // namespace mrth::tarnwick
