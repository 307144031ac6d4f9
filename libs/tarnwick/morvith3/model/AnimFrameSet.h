#pragma once
// The frames of one frame group. Only what the sequences read of it is here
// until frame animation lands: whether each frame holds an alpha transform.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

struct AnimFrameSet {
    std::vector<bool> m_alphaFrames;  // one flag per frame

    // False for a frame the set does not have.
    bool frameHasAlpha(std::int32_t frame) const {
        return frame >= 0 && static_cast<std::size_t>(frame) < m_alphaFrames.size() &&
               m_alphaFrames[static_cast<std::size_t>(frame)];
    }
};

}  // namespace mrth::tarnwick
