/*
 * Builds a skeleton's bones, from a buffer or from memory, and passes animation frames on to them.
 * Both builders end in linkParents, which turns parent indices into pointers and refuses a set
 * whose links are out of range or circular. On failure they return null and put the reason in the
 * error string.
 */
#include "tarnwick/morvith3/model/AnimBoneSet.h"

#include "tarnwick/morvith3/model/SkeletalAnimation.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

namespace {
// getBone returns a reference, so its null result needs an object that outlives the call.
const std::shared_ptr<AnimBone> NoBone;
}  // namespace

std::shared_ptr<AnimBoneSet> AnimBoneSet::decode(Buffer& buffer, std::int32_t boneCount,
                                                 std::string& error) {
    // Each bone takes at least its 2-byte parent index.
    if (boneCount < 0 || static_cast<std::uint64_t>(boneCount) * 2 > buffer.remaining()) {
        error = "bone count past the file's end";
        return nullptr;
    }
    auto set = std::make_shared<AnimBoneSet>();
    // This one byte is also the pose count for each bone's decode, so the bones of a decoded set
    // all have the same number of bind poses.
    set->m_frameCount = buffer.readUnsignedByte();
    set->m_bones.reserve(static_cast<std::size_t>(boneCount));
    for (std::int32_t i = 0; i < boneCount; ++i) {
        auto bone = std::make_shared<AnimBone>();
        if (!bone->decode(set->m_frameCount, buffer)) {
            error = "bone " + std::to_string(i) + " cut short";
            return nullptr;
        }
        set->m_bones.push_back(std::move(bone));
    }
    // With zero bones no decode call has checked the buffer, so a missing frame count byte is
    // caught here.
    if (buffer.hasOverrun()) {
        error = "bones cut short";
        return nullptr;
    }
    return set->linkParents(error) ? set : nullptr;
}

// The entries must not be null, since linking dereferences each one. The frame count is stored as
// given, without comparing it to the bones' pose counts.
std::shared_ptr<AnimBoneSet> AnimBoneSet::fromBones(std::vector<std::shared_ptr<AnimBone>> bones,
                                                    std::int32_t frameCount, std::string& error) {
    auto set = std::make_shared<AnimBoneSet>();
    set->m_bones = std::move(bones);
    set->m_frameCount = frameCount;
    return set->linkParents(error) ? set : nullptr;
}

bool AnimBoneSet::linkParents(std::string& error) {
    const auto count = static_cast<std::int32_t>(m_bones.size());
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t parent = m_bones[static_cast<std::size_t>(i)]->getParentIndex();
        // This pass must finish before the walk below, which uses parent indices as subscripts. A
        // negative index passes and means a root.
        if (parent >= count) {
            error = "bone " + std::to_string(i) + " has parent " + std::to_string(parent) + " of " +
                    std::to_string(count);
            return false;
        }
    }
    // Walking up from any bone must reach a root within count steps; the
    // cached products recurse up the parents.
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t at = i;
        std::int32_t steps = 0;
        while (at >= 0 && steps <= count) {
            at = m_bones[static_cast<std::size_t>(at)]->getParentIndex();
            ++steps;
        }
        // A valid chain visits at most count bones before going negative. With 2 bones that name
        // each other, the walk stops after 3 steps with an index still at 0 or above. A bone that
        // merely hangs below a cycle fails here too.
        if (at >= 0) {
            error = "bone " + std::to_string(i) + " lies on a cycle of parents";
            return false;
        }
    }
    // Pointers are set only after both checks pass, so a refused set keeps the parents it had.
    for (const std::shared_ptr<AnimBone>& bone : m_bones) {
        const std::int32_t parent = bone->getParentIndex();
        bone->setParent(parent >= 0 ? m_bones[static_cast<std::size_t>(parent)] : nullptr);
    }
    return true;
}

const std::shared_ptr<AnimBone>& AnimBoneSet::getBone(std::int32_t index) const {
    return index >= 0 && index < getCount() ? m_bones[static_cast<std::size_t>(index)] : NoBone;
}

void AnimBoneSet::applyAnimation(const SkeletalAnimation& animation, std::int32_t frame) {
    // An empty mask selects every bone, and the selector 0 is then not looked at.
    applyAnimationMasked(animation, frame, {}, 0);
}

void AnimBoneSet::applyAnimationMasked(const SkeletalAnimation& animation, std::int32_t frame,
                                       std::span<const std::uint8_t> mask, std::uint8_t selector) {
    const auto count = static_cast<std::int32_t>(m_bones.size());
    for (std::int32_t i = 0; i < count; ++i) {
        // Bones past the end of a non-empty mask are skipped: with mask {1, 0}, selector 1 and 3
        // bones, only bone 0 is animated.
        if (!mask.empty() && (static_cast<std::size_t>(i) >= mask.size() ||
                              mask[static_cast<std::size_t>(i)] != selector))
            continue;
        animation.applyToBone(frame, *m_bones[static_cast<std::size_t>(i)], i);
    }
}

}  // namespace mrth::tarnwick
