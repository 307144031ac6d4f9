#pragma once
// Writers of skeletal-animation data: a skeleton's bone set, a whole
// skeleton file with bones, and a skeletal-animation file (keys, tangents,
// weighting, infinity types).

#include <array>
#include <cstdint>
#include <vector>

namespace mrth::test {

struct BoneRecord {
    std::int32_t parent = -1;
    // One 4x4 row-by-row matrix per bind pose.
    std::vector<std::array<float, 16>> poses;
};

struct BoneSetRecord {
    std::int32_t poseCount = 1;  // the frame-count byte
    std::vector<BoneRecord> bones;
};

struct SkeletonFileRecord {
    std::vector<std::int32_t> types;
    std::vector<std::vector<std::int32_t>> labels;
    BoneSetRecord bones;  // written only when it has bones
};

struct CurveKeyRecord {
    std::int32_t frame = 0;
    float value = 0.0f;
    float inX = 0.0f;
    float inY = 0.0f;
    float outX = 0.0f;
    float outY = 0.0f;
};

struct CurveRecord {
    std::int32_t target = 1;
    std::int32_t index = 0;
    std::int32_t property = 1;
    std::int32_t preInfinity = 0;
    std::int32_t postInfinity = 0;
    bool weighted = false;
    std::vector<CurveKeyRecord> keys;
};

struct SkeletalAnimationRecord {
    std::int32_t skeleton = 0;
    std::int32_t startFrame = 0;
    std::int32_t endFrame = 0;
    std::int32_t poseIndex = 0;
    std::vector<CurveRecord> curves;
};

// The bytes after a skeleton's bone count.
std::vector<std::uint8_t> EncodeBoneSet(const BoneSetRecord& record);
std::vector<std::uint8_t> EncodeSkeletonWithBones(const SkeletonFileRecord& record);
std::vector<std::uint8_t> EncodeSkeletalAnimation(const SkeletalAnimationRecord& record);

// A row-by-row identity, and one translated by (x, y, z).
std::array<float, 16> IdentityPose(float x = 0.0f, float y = 0.0f, float z = 0.0f);

}  // namespace mrth::test
