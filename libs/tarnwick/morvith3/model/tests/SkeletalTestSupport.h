/*
 * Test inputs are built by a round trip: a record is filled in, encoded to file bytes and read
 * back by the decoder under test, so the file format is exercised too. A skeleton from
 * DecodeSkeleton or MakeSkeleton goes into LoadNow together with the bytes from EncodeAnimation,
 * and the animation that comes out can pose a SkinnedModel. The helpers are free functions and
 * share no state.
 */
#pragma once
// Helpers of the skeletal-animation tests: skeletons and animations from
// the cache builder's writers, and a model whose vertices carry bone lists.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/SkeletalRecords.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/SkeletalAnimation.h"
#include "tarnwick/morvith3/model/Skeleton.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick::skeletaltest {

// Null when decode refuses the bytes. A given reason is overwritten in both cases, so no older
// text stays in it.
inline std::shared_ptr<const Skeleton> DecodeSkeleton(const std::vector<std::uint8_t>& bytes,
                                                      std::string* reason = nullptr) {
    auto skeleton = std::make_shared<Skeleton>();
    std::string error;
    const bool decoded = skeleton->decode(1, bytes, error);
    if (reason != nullptr) *reason = error;
    return decoded ? skeleton : nullptr;
}

// A skeleton of the given parents, identity bind poses, and transforms.
inline std::shared_ptr<const Skeleton> MakeSkeleton(
    const std::vector<std::int32_t>& parents, std::vector<std::int32_t> types = {},
    std::vector<std::vector<std::int32_t>> labels = {}) {
    // Types and labels pair up by index: {2, 5} with {{0}, {1}} makes transform 0 of type 2 on
    // label 0. A parent of -1 makes a root.
    test::SkeletonFileRecord record;
    record.types = std::move(types);
    record.labels = std::move(labels);
    for (const std::int32_t parent : parents)
        record.bones.bones.push_back({parent, {test::IdentityPose()}});
    return DecodeSkeleton(test::EncodeSkeletonWithBones(record));
}

// A curve of one constant key.
inline test::CurveRecord ConstantCurve(std::int32_t target, std::int32_t index,
                                       std::int32_t property, float value) {
    test::CurveRecord curve;
    curve.target = target;
    curve.index = index;
    curve.property = property;
    // The single key sits at frame 0, and its value also holds at later frames.
    curve.keys = {{0, value, 1, 0, 1, 0}};
    return curve;
}

// Property of bone translation x.
inline constexpr std::int32_t TranslateX = 4;

inline std::vector<std::uint8_t> EncodeAnimation(std::vector<test::CurveRecord> curves) {
    test::SkeletalAnimationRecord record;
    // The record's skeleton id is left alone, because LoadNow is handed the skeleton itself.
    record.endFrame = 10;
    record.curves = std::move(curves);
    return test::EncodeSkeletalAnimation(record);
}

inline std::shared_ptr<SkeletalAnimation> LoadNow(std::shared_ptr<const Skeleton> skeleton,
                                                  const std::vector<std::uint8_t>& file) {
    auto animation = std::make_shared<SkeletalAnimation>(1, std::move(skeleton));
    // Takes no pool, so the animation can be used as soon as this returns, without polling.
    animation->loadNow(file);
    return animation;
}

// One vertex per (x, y, z, bones, weights) entry.
struct SkinnedVertex {
    std::int32_t x, y, z;
    // Parallel lists: weights[k] belongs to bones[k], in parts of 255.
    std::vector<std::int32_t> bones, weights;
};

inline std::shared_ptr<Model> SkinnedModel(const std::vector<SkinnedVertex>& vertices) {
    auto model = Model::create();
    model->m_vertexCount = static_cast<std::int32_t>(vertices.size());
    model->m_skinBones = makeSharedVector<std::vector<std::int32_t>>(vertices.size());
    model->m_skinWeights = makeSharedVector<std::vector<std::int32_t>>(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        model->m_vertexX.push_back(vertices[i].x);
        model->m_vertexY.push_back(vertices[i].y);
        model->m_vertexZ.push_back(vertices[i].z);
        (*model->m_skinBones)[i] = vertices[i].bones;
        (*model->m_skinWeights)[i] = vertices[i].weights;
    }
    return model;
}

}  // namespace mrth::tarnwick::skeletaltest
