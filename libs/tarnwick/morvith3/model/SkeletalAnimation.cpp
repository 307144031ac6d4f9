/*
 * Turns a keyframe file into per-frame curve values on worker threads and poses bones from them.
 * tryLoad gathers the file and its skeleton from the archives and hands a copy to load, which
 * queues decode. decode files each curve under a bone or transform and a slot, then splits the
 * kept curves over bakeRange jobs, or bakes them itself when it has no pool. The curve getters and
 * applyToBone read the lists without a lock, so on the pool path they rely on poll having answered
 * Ready.
 */
#include "tarnwick/morvith3/model/SkeletalAnimation.h"

#include <cmath>
#include <string>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/model/Skeleton.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t TargetBone = 1;
constexpr std::int32_t TargetAlpha = 4;

// The slot a property fills, or -1.
std::int32_t propertySlot(std::int32_t property) {
    // Two property ranges both start at slot 0: property 3 and property 12 each give slot 2. The
    // curve's target, not its property, decides which list the slot belongs to.
    if (property >= 1 && property <= 9) return property - 1;
    if (property >= 10 && property <= 15) return property - 10;
    if (property == 16) return 0;
    return -1;
}

// The slots of a transform target's list.
std::int32_t transformSlotCount(std::int32_t target) {
    // An unlisted target has 0 slots, so no slot passes the range test in decode and its curves
    // are dropped.
    switch (target) {
        case 2:
            return 3;
        case 3:
            return 6;
        case 4:
            return 1;
        case 5:
            return 3;
        default:
            return 0;
    }
}

// The buffer reads the vector's own bytes, so the vector must stay unchanged while the buffer is
// in use.
Buffer borrow(std::vector<std::uint8_t>& bytes) {
    return Buffer(bytes.data(), bytes.size(), Buffer::BorrowedBytes{});
}

// The zero wait asks for the state without blocking. A future without a job counts as finished and
// is tested first, because waiting on it would be undefined.
bool isFinished(std::future<void>& job) {
    return !job.valid() || job.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

SkeletalAnimation::SkeletalAnimation(std::int32_t id, std::shared_ptr<const Skeleton> skeleton)
    : m_id(id), m_bones{std::move(skeleton)} {}

SkeletalAnimation::~SkeletalAnimation() {
    // The jobs hold this animation: let them end first. The decode job
    // queues the bake jobs, so it is waited for before their list is read.
    if (m_decodeJob.valid()) m_decodeJob.wait();
    for (std::future<void>& job : m_bakeJobs) {
        if (job.valid()) job.wait();
    }
}

std::shared_ptr<SkeletalAnimation> SkeletalAnimation::tryLoad(Archive& animations,
                                                              Archive& skeletons, std::int32_t id,
                                                              TPSingleton& pool) {
    // The high 16 bits pick the group, the low 16 the file: id 0x00120005 is file 5 of group 18.
    const std::int32_t group = id >> 16;
    const std::int32_t fileId = id & 0xFFFF;
    std::shared_ptr<Buffer> file;
    // Three bytes are the least that hold the skipped byte and the skeleton id read below.
    if (animations.getFile(file, group, fileId, nullptr, true) != CacheResult::Ready || !file ||
        file->remaining() < 3)
        return nullptr;
    const std::uint8_t* bytes = file->data() + file->position();
    // Big-endian: bytes 0x01, 0x2C name skeleton 300.
    const std::int32_t skeletonId = (bytes[1] << 8) | bytes[2];
    std::shared_ptr<Buffer> skeletonFile;
    if (skeletons.getFile(skeletonFile, skeletonId, 0, nullptr, true) != CacheResult::Ready ||
        !skeletonFile || skeletonFile->remaining() == 0)
        return nullptr;
    std::string error;
    auto skeleton = std::make_shared<Skeleton>();
    if (!skeleton->decode(skeletonId,
                          {skeletonFile->data() + skeletonFile->position(),
                           static_cast<std::size_t>(skeletonFile->remaining())},
                          error)) {
        // Refused skeletons load like ones without data: no transforms, no bones.
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__, "Skeleton %d refused: %s", skeletonId,
                                   error.c_str());
        // A fresh object, because a decode that fails part way has already filled some members,
        // such as the types before truncated labels.
        skeleton = std::make_shared<Skeleton>();
        skeleton->m_id = skeletonId;
    }
    auto animation = std::make_shared<SkeletalAnimation>(id, std::move(skeleton));
    // The animation gets its own copy of the bytes, so the job does not depend on the archive's
    // buffer.
    animation->load(std::vector<std::uint8_t>(bytes, bytes + file->remaining()), pool);
    return animation;
}

void SkeletalAnimation::load(std::vector<std::uint8_t> file, TPSingleton& pool) {
    // The bytes must be in place before the job is queued, since a worker may start decoding at
    // once. The job keeps a reference to the pool, which must outlive it.
    m_file = std::move(file);
    m_decodeJob = pool.Enqueue([this, &pool] { decode(&pool); }, "SkeletalAnimation::decode");
}

void SkeletalAnimation::loadNow(std::span<const std::uint8_t> file) {
    m_file.assign(file.begin(), file.end());
    // Without a pool the curves are baked before this returns and no job is queued.
    decode(nullptr);
}

const CacheResult& SkeletalAnimation::poll() {
    // The decode job fills m_bakeJobs, so that list may be touched only once the decode job has
    // ended. Dropping its future then lets later calls go straight to the bake jobs.
    if (m_decodeJob.valid()) {
        if (!isFinished(m_decodeJob)) return CacheResult::Pending;
        m_decodeJob = {};
    }
    std::erase_if(m_bakeJobs, isFinished);
    return m_bakeJobs.empty() ? CacheResult::Ready : CacheResult::Pending;
}

void SkeletalAnimation::decode(TPSingleton* pool) {
    Buffer buffer = borrow(m_file);
    buffer.setPosition(3);  // the skipped byte and the skeleton id
    m_startFrame = buffer.readUnsignedShort();
    m_endFrame = buffer.readUnsignedShort();
    m_poseIndex = buffer.readUnsignedByte();
    const int count = buffer.readUnsignedShort();
    // A null skeleton, or one without bones or transforms, leaves the matching list empty, so
    // curves aimed at it fail the index test below.
    const Skeleton* skeleton = m_bones.skeleton.get();
    const std::size_t boneCount =
        skeleton && skeleton->m_bones ? static_cast<std::size_t>(skeleton->m_bones->getCount()) : 0;
    const std::size_t transformCount = skeleton ? skeleton->m_types.size() : 0;
    m_boneCurves.assign(boneCount, {});
    m_transformCurves.assign(transformCount, {});

    bool truncated = buffer.hasOverrun();
    for (int i = 0; i < count && !truncated; ++i) {
        const std::int32_t target = buffer.readUnsignedByte();
        const std::int32_t index = buffer.readSignedSmart();
        const std::int32_t property = buffer.readUnsignedByte();
        auto curve = std::make_shared<AnimCurve>();
        if (!curve->decode(buffer) || buffer.hasOverrun()) {
            truncated = true;
            break;
        }
        // A curve outside its lists is read to stay aligned, then dropped.
        const std::int32_t slot = propertySlot(property);
        // Target 1 selects the bone lists; every other value selects the transform lists, where
        // the slot count sorts out unknown targets.
        std::vector<CurveList>& lists = target == TargetBone ? m_boneCurves : m_transformCurves;
        const std::int32_t slots =
            target == TargetBone ? BoneCurveSlots : transformSlotCount(target);
        if (index < 0 || static_cast<std::size_t>(index) >= lists.size() || slot < 0 ||
            slot >= slots || !curve->hasKeys()) {
            ++m_dropped;
            continue;
        }
        CurveList& list = lists[static_cast<std::size_t>(index)];
        // Slots are allocated by the first curve kept for this index. Slots no curve fills stay
        // null, which the getters pass on.
        if (list.empty()) list.resize(static_cast<std::size_t>(slots));
        // Target 2 sizes a list to 3 slots. A later target 3 curve for the same transform with
        // property 14 wants slot 4: it passes the test against 6 slots above but would write past
        // this list.
        if (static_cast<std::size_t>(slot) >= list.size()) {
            // A list sized by an earlier curve of another target type.
            ++m_dropped;
            continue;
        }
        // The later curve in file order takes the slot.
        list[static_cast<std::size_t>(slot)] = curve;
        m_toBake.push_back(std::move(curve));
        // Set only for a curve that was kept, so a dropped alpha curve does not raise the flag.
        if (target == TargetAlpha) m_hasAlpha = true;
    }
    // A file cut short keeps none of its curves: the lists go back to their full length with empty
    // entries, so lookups answer null and nothing is baked.
    if (truncated) {
        m_boneCurves.assign(boneCount, {});
        m_transformCurves.assign(transformCount, {});
        m_hasAlpha = false;
        m_toBake.clear();
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "Skeletal animation %d cut short: no curves", m_id);
    } else if (m_dropped > 0) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "Skeletal animation %d: %d curves outside their lists dropped",
                                   m_id, m_dropped);
    }
    // The buffer above reads from these bytes, so they are released only after the last read.
    m_file.clear();
    m_file.shrink_to_fit();
    // Every kept curve is baked, also one a later curve took the slot of:
    // each job fills only its own curves' values.

    if (pool == nullptr) {
        bakeRange({0, m_toBake.size()});
        return;
    }
    // From here m_toBake is no longer changed, which lets the bake jobs read it at the same time.
    // Each curve is in it once, so separate ranges never bake the same curve.
    m_bakeRanges = pool->SplitRange(m_toBake.size());
    m_bakeJobs.reserve(m_bakeRanges.size());
    for (const IndexRange& range : m_bakeRanges) {
        m_bakeJobs.push_back(
            pool->Enqueue([this, range] { bakeRange(range); }, "SkeletalAnimation::bakeRange"));
    }
}

void SkeletalAnimation::bakeRange(IndexRange range) {
    // The end is exclusive and also held to the list's size, so an overlong range stops at the
    // last curve.
    for (std::uint64_t i = range.begin; i < range.end && i < m_toBake.size(); ++i) {
        m_toBake[static_cast<std::size_t>(i)]->bake();
    }
}

const AnimCurve* SkeletalAnimation::getTransformCurve(std::int32_t transform,
                                                      std::int32_t slot) const {
    // Null covers a transform out of range, a slot out of range, a transform no curve was kept for
    // and a slot left unfilled.
    if (transform < 0 || static_cast<std::size_t>(transform) >= m_transformCurves.size())
        return nullptr;
    const CurveList& list = m_transformCurves[static_cast<std::size_t>(transform)];
    return slot >= 0 && static_cast<std::size_t>(slot) < list.size()
               ? list[static_cast<std::size_t>(slot)].get()
               : nullptr;
}

const AnimCurve* SkeletalAnimation::getBoneCurve(std::int32_t bone, std::int32_t slot) const {
    if (bone < 0 || static_cast<std::size_t>(bone) >= m_boneCurves.size()) return nullptr;
    const CurveList& list = m_boneCurves[static_cast<std::size_t>(bone)];
    return slot >= 0 && static_cast<std::size_t>(slot) < list.size()
               ? list[static_cast<std::size_t>(slot)].get()
               : nullptr;
}

void SkeletalAnimation::applyToBone(std::int32_t frame, AnimBone& bone,
                                    std::int32_t boneIndex) const {
    // Each of the nine channels falls back on its own: a bone with only a curve in slot 1 turns
    // about y by the curve and takes its other eight values from the bind pose.
    const auto value = [&](std::int32_t slot, float fallback) {
        const AnimCurve* curve = getBoneCurve(boneIndex, slot);
        return curve ? curve->getValue(frame) : fallback;
    };
    const Float3 rotation = bone.getBindPoseRotation(m_poseIndex);
    const Float3 translation = bone.getBindPoseTranslation(m_poseIndex);
    const Float3 scale = bone.getBindPoseScale(m_poseIndex);

    const float ax = value(0, rotation.x);
    const float ay = value(1, rotation.y);
    const float az = value(2, rotation.z);
    // One quaternion per axis, from the half angle in radians: a quarter turn about x gives about
    // (0.707, 0, 0, 0.707).
    const Quaternion qx{std::sin(ax * 0.5f), 0.0f, 0.0f, std::cos(ax * 0.5f)};
    const Quaternion qy{0.0f, std::sin(ay * 0.5f), 0.0f, std::cos(ay * 0.5f)};
    const Quaternion qz{0.0f, 0.0f, std::sin(az * 0.5f), std::cos(az * 0.5f)};
    const Quaternion q =
        Quaternion::multiply(qy, Quaternion::multiply(qx, Quaternion::multiply(qz, Quaternion{})));
    Matrix4 local = Matrix4::identity().multiply(Matrix4::fromQuaternion(q));

    // Times diag(sx, sy, sz, 1): columns 0-2 scaled.
    const float sx = value(6, scale.x);
    const float sy = value(7, scale.y);
    const float sz = value(8, scale.z);
    for (auto& row : local.m) {
        row[0] *= sx;
        row[1] *= sy;
        row[2] *= sz;
    }
    // Written after the scaling, which also runs over row 3, so the translation itself is not
    // scaled.
    local.m[3][0] = value(3, translation.x);
    local.m[3][1] = value(4, translation.y);
    local.m[3][2] = value(5, translation.z);
    bone.setAnimatedLocal(local);
}

}  // namespace mrth::tarnwick
