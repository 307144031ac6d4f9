#pragma once
// The bones a skeleton carries for skeletal animation, in file order (a
// bone's index is the one skins and animations name), linked to their
// parents. The set does not change after decoding; the bones' animated
// matrices do, on the logic thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tarnwick/morvith3/model/AnimBone.h"

namespace mrth::tarnwick {

class Buffer;
class SkeletalAnimation;

class AnimBoneSet {
public:
    // boneCount bones from buffer, positioned after the skeleton's bone
    // count. Null with the reason when the bytes run out, or a parent index
    // lies outside the set or closes a cycle: the skeleton is refused then.
    static std::shared_ptr<AnimBoneSet> decode(Buffer& buffer, std::int32_t boneCount,
                                               std::string& error);
    // Bones built in memory (tests, tools); the same checks as decode.
    static std::shared_ptr<AnimBoneSet> fromBones(std::vector<std::shared_ptr<AnimBone>> bones,
                                                  std::int32_t frameCount, std::string& error);

    std::int32_t getCount() const { return static_cast<std::int32_t>(m_bones.size()); }
    std::int32_t getFrameCount() const { return m_frameCount; }
    // The empty handle at or past the count (and below 0).
    const std::shared_ptr<AnimBone>& getBone(std::int32_t index) const;

    void applyAnimation(const SkeletalAnimation& animation, std::int32_t frame);
    // Updates bone i when mask is empty or mask[i] equals selector; bones
    // past the mask are left alone.
    void applyAnimationMasked(const SkeletalAnimation& animation, std::int32_t frame,
                              std::span<const std::uint8_t> mask, std::uint8_t selector);

private:
    bool linkParents(std::string& error);

    std::vector<std::shared_ptr<AnimBone>> m_bones;
    std::int32_t m_frameCount = 0;
};

}  // namespace mrth::tarnwick
