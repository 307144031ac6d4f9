#pragma once
// The frames of one frame group, one slot per file id up to the largest;
// slots without a file, or whose file was refused, stay empty. Immutable
// and shared once built.

#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/model/AnimFrame.h"

namespace mrth::tarnwick {

class AnimFrameSet {
public:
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
