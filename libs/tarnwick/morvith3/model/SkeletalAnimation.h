#pragma once
// A skeletal animation: keyframe curves that move the bones of a skeleton
// and the alpha of its transforms. Loading is asynchronous: a decode job on
// the worker pool reads the file, then one bake job per worker range turns
// each curve into one value per frame. The logic thread reads nothing of it
// until poll answers Ready; an animation destroyed early waits for its jobs.

#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <vector>

#include "core/TPSingleton.h"
#include "tarnwick/morvith3/model/AnimBoneSet.h"
#include "tarnwick/morvith3/model/AnimCurve.h"

namespace mrth::tarnwick {

class Archive;
class CacheResult;

class Skeleton;

// The skeleton whose bones two interleaved skeletal sequences pose.
struct BoneSet {
    std::shared_ptr<const Skeleton> skeleton;
};

// Bone curve slots: rotation x, y, z; translation x, y, z; scale x, y, z.
inline constexpr int BoneCurveSlots = 9;

class SkeletalAnimation {
public:
    SkeletalAnimation() = default;
    SkeletalAnimation(std::int32_t id, std::shared_ptr<const Skeleton> skeleton);
    ~SkeletalAnimation();
    SkeletalAnimation(const SkeletalAnimation&) = delete;
    SkeletalAnimation& operator=(const SkeletalAnimation&) = delete;

    // File id & 65535 of group id >> 16 of animations, with its skeleton;
    // empty while either is missing or still being fetched.
    static std::shared_ptr<SkeletalAnimation> tryLoad(Archive& animations, Archive& skeletons,
                                                      std::int32_t id, TPSingleton& pool);
    // Queues the decode job with the whole file (its first three bytes are
    // the skipped byte and the skeleton id).
    void load(std::vector<std::uint8_t> file, TPSingleton& pool);
    // Decodes and bakes on this thread (tools, fuzzing).
    void loadNow(std::span<const std::uint8_t> file);
    // Pending while a job runs, then Ready.
    const CacheResult& poll();

    std::int32_t getId() const { return m_id; }
    const std::shared_ptr<const Skeleton>& getSkeleton() const { return m_bones.skeleton; }
    BoneSet& boneSet() { return m_bones; }
    std::int32_t getPoseIndex() const { return m_poseIndex; }
    bool hasAlphaCurves() const { return m_hasAlpha; }
    // For tests and stand-ins that make an animation without a file.
    void setHasAlphaCurves(bool hasAlpha) { m_hasAlpha = hasAlpha; }
    std::int32_t getStartFrame() const { return m_startFrame; }
    std::int32_t getEndFrame() const { return m_endFrame; }
    // The curve of a transform's slot, or null.
    const AnimCurve* getTransformCurve(std::int32_t transform, std::int32_t slot) const;
    const AnimCurve* getBoneCurve(std::int32_t bone, std::int32_t slot) const;
    // The ranges the curves were baked in (one bake job each).
    const IndexRangeList& getBakeRanges() const { return m_bakeRanges; }
    // Curves dropped at decode for a target or slot outside their lists.
    std::int32_t getDroppedCurveCount() const { return m_dropped; }

    // Sets the bone's animated local matrix for the frame.
    void applyToBone(std::int32_t frame, AnimBone& bone, std::int32_t boneIndex) const;

private:
    using CurveList = std::vector<std::shared_ptr<AnimCurve>>;
    void decode(TPSingleton* pool);
    void bakeRange(IndexRange range);

    std::int32_t m_id = 0;
    BoneSet m_bones;
    std::vector<std::uint8_t> m_file;
    std::vector<CurveList> m_transformCurves;
    std::vector<CurveList> m_boneCurves;
    std::vector<std::shared_ptr<AnimCurve>> m_toBake;
    IndexRangeList m_bakeRanges;
    std::int32_t m_startFrame = 0;
    std::int32_t m_endFrame = 0;
    std::int32_t m_poseIndex = 0;
    bool m_hasAlpha = false;
    std::int32_t m_dropped = 0;
    std::future<void> m_decodeJob;
    std::vector<std::future<void>> m_bakeJobs;
};

}  // namespace mrth::tarnwick
