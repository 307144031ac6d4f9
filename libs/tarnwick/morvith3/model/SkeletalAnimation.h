#pragma once
// A keyframe-curve animation with its bone set. Only what the sequences
// read of it is here until skeletal animation lands. Its loading may still
// be under way when it is handed out: ModelOperations::pollSkeletalAnimation
// tells when it is Ready.

namespace mrth::tarnwick {

// The bones two interleaved skeletal sequences accumulate their poses in.
struct BoneSet {};

struct SkeletalAnimation {
    bool m_hasAlpha = false;  // alpha curves besides the bone poses
    BoneSet m_bones;
};

}  // namespace mrth::tarnwick
