/*
 * Turns a bone's bind poses into the matrices and values used for skinning. Decoding hands its
 * poses to setBindPoses, which resets the lazy caches and splits each pose into rotation,
 * translation and scale. Model matrices recurse through the parent, so parents must be linked
 * before the first read. The skin matrix multiplies the inverse bind product by the animated one.
 */
#include "tarnwick/morvith3/model/AnimBone.h"

#include <cmath>

#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

bool AnimBone::decode(std::int32_t poseCount, Buffer& buffer) {
    m_parentIndex = buffer.readShort();
    // The negative test comes first because the cast would turn -1 into a huge count. Checking the
    // size before allocating bounds the vector by the data left: 2 poses need 152 bytes.
    if (poseCount < 0 || buffer.hasOverrun() ||
        static_cast<std::uint64_t>(poseCount) * PoseBytes > buffer.remaining()) {
        return false;
    }
    std::vector<Matrix4> poses(static_cast<std::size_t>(poseCount));
    for (Matrix4& pose : poses) {
        for (auto& row : pose.m) {
            for (float& value : row) value = buffer.readFloat();
        }
        // Steps over the 12 unused bytes so that the next pose starts at its own first float.
        for (int i = 0; i < 3; ++i) static_cast<void>(buffer.readFloat());
    }
    if (buffer.hasOverrun()) return false;
    setBindPoses(m_parentIndex, std::move(poses));
    return true;
}

void AnimBone::setBindPoses(std::int32_t parentIndex, std::vector<Matrix4> poses) {
    m_parentIndex = parentIndex;
    m_bindPoses = std::move(poses);
    // All-zero entries mark both caches as not computed, which drops products of earlier poses.
    m_modelBindPoses.assign(m_bindPoses.size(), Matrix4::zero());
    m_inverseModelBindPoses.assign(m_bindPoses.size(), Matrix4::zero());
    computeBindPoseValues();
}

void AnimBone::computeBindPoseValues() {
    const std::size_t count = m_bindPoses.size();
    m_rotations.resize(count);
    m_translations.resize(count);
    m_scales.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Matrix4& pose = m_bindPoses[i];
        Matrix4 inverse = pose;
        inverse.invert();
        // The angles are taken from the inverted pose, unlike translation and scale, which use the
        // pose itself.
        m_rotations[i] = inverse.toEulerAngles();
        m_translations[i] = {pose.m[3][0], pose.m[3][1], pose.m[3][2]};
        // The length of a row's first three values is its scale: (0, 3, 4) gives 5.
        const auto rowLength = [&pose](int r) {
            return std::sqrt(pose.m[r][0] * pose.m[r][0] + pose.m[r][1] * pose.m[r][1] +
                             pose.m[r][2] * pose.m[r][2]);
        };
        m_scales[i] = {rowLength(0), rowLength(1), rowLength(2)};
    }
}

const Matrix4& AnimBone::getModelBindPose(std::int32_t pose) {
    if (!hasPose(pose)) return Matrix4::identity();
    Matrix4& cached = m_modelBindPoses[static_cast<std::size_t>(pose)];
    if (cached.equals(Matrix4::zero())) {
        // A parent without this pose contributes the identity, and the recursion ends at a bone
        // with no parent.
        const Matrix4& parent = m_parent ? m_parent->getModelBindPose(pose) : Matrix4::identity();
        cached = m_bindPoses[static_cast<std::size_t>(pose)].multiply(parent);
    }
    return cached;
}

const Matrix4& AnimBone::getInverseModelBindPose(std::int32_t pose) {
    if (!hasPose(pose)) return Matrix4::identity();
    Matrix4& cached = m_inverseModelBindPoses[static_cast<std::size_t>(pose)];
    if (cached.equals(Matrix4::zero())) {
        // Copies the model product first, so inverting in place leaves the other cache intact.
        cached = getModelBindPose(pose);
        cached.invert();
    }
    return cached;
}

Float3 AnimBone::getBindPoseRotation(std::int32_t pose) const {
    return hasPose(pose) ? m_rotations[static_cast<std::size_t>(pose)] : Float3{};
}

Float3 AnimBone::getBindPoseTranslation(std::int32_t pose) const {
    return hasPose(pose) ? m_translations[static_cast<std::size_t>(pose)] : Float3{};
}

Float3 AnimBone::getBindPoseScale(std::int32_t pose) const {
    return hasPose(pose) ? m_scales[static_cast<std::size_t>(pose)] : Float3{1.0f, 1.0f, 1.0f};
}

void AnimBone::setAnimatedLocal(const Matrix4& local) {
    // Both flags belong to this bone alone, so set the parents' locals too before reading model or
    // skin matrices.
    m_animatedLocal = local;
    m_modelStale = true;
    m_skinStale = true;
}

const Matrix4& AnimBone::getAnimatedModel() {
    if (m_modelStale) {
        m_animatedModel =
            m_parent ? m_animatedLocal.multiply(m_parent->getAnimatedModel()) : m_animatedLocal;
        m_modelStale = false;
    }
    return m_animatedModel;
}

const Matrix4& AnimBone::getSkinMatrix(std::int32_t pose) {
    if (m_skinStale) {
        m_skin = getInverseModelBindPose(pose).multiply(getAnimatedModel());
        m_skinStale = false;
    }
    return m_skin;
}

}  // namespace mrth::tarnwick
