#pragma once
// The frames of one frame group, one slot per file id up to the largest;
// slots without a file, or whose file was refused, stay empty. Immutable
// and shared once built.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/model/AnimFrame.h"

namespace mrth::tarnwick {

class Archive;

class AnimFrameSet {
public:
    // The set of frame group id once every frame file and every skeleton
    // they name is present; else empty, after asking the archives for all
    // that is missing.
    [[nodiscard]] static std::shared_ptr<AnimFrameSet> tryLoad(Archive& frames, Archive& skeletons,
                                                               std::int32_t id);
    // Decodes every frame of the group, one Skeleton shared per skeleton id.
    // False when the group is unknown, its file ids are not ready or a
    // skeleton has no data or is truncated. A refused frame leaves its slot
    // empty (logged once) and the set loads.
    [[nodiscard]] bool load(Archive& frames, Archive& skeletons);

    // The slot of a frame id; null outside the set.
    const AnimFrame* frame(std::int32_t id) const {
        return id >= 0 && static_cast<std::size_t>(id) < m_frames.size()
                   ? &m_frames[static_cast<std::size_t>(id)]
                   : nullptr;
    }
    // False for a frame the set does not have.
    bool frameHasAlpha(std::int32_t id) const {
        const AnimFrame* const slot = frame(id);
        return slot != nullptr && slot->m_hasAlpha;
    }

    std::int32_t m_id = 0;
    std::vector<AnimFrame> m_frames;
};

}  // namespace mrth::tarnwick
