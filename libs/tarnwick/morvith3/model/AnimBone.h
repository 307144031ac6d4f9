#pragma once
// One bone of a skeleton: its bind poses (local to its parent), their
// model-space products and inverses cached on first use, and the matrices
// an animation sets per frame. Logic thread only once decoded.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Float3.h"
#include "core/Matrix4.h"

namespace mrth::tarnwick {

class Buffer;

class AnimBone {
public:
    // Bytes of one bind pose in the file: 16 matrix floats and 3 unused.
    static constexpr std::uint64_t PoseBytes = 19 * 4;

    // Reads the parent index and poseCount bind poses; false on an overrun.
    bool decode(std::int32_t poseCount, Buffer& buffer);

    std::int32_t getParentIndex() const { return m_parentIndex; }
    const std::shared_ptr<AnimBone>& getParent() const { return m_parent; }
    void setParent(std::shared_ptr<AnimBone> parent) { m_parent = std::move(parent); }
    std::int32_t getPoseCount() const { return static_cast<std::int32_t>(m_bindPoses.size()); }

    // A pose the bone does not have gives the identity's values.
    const Matrix4& getModelBindPose(std::int32_t pose);
    const Matrix4& getInverseModelBindPose(std::int32_t pose);
    Float3 getBindPoseRotation(std::int32_t pose) const;
    Float3 getBindPoseTranslation(std::int32_t pose) const;
    Float3 getBindPoseScale(std::int32_t pose) const;

    void setAnimatedLocal(const Matrix4& local);
    const Matrix4& getAnimatedLocal() const { return m_animatedLocal; }
    const Matrix4& getAnimatedModel();
    const Matrix4& getSkinMatrix(std::int32_t pose);

    // Builds a bone in memory (tests, tools): parent and bind poses.
    void setBindPoses(std::int32_t parentIndex, std::vector<Matrix4> poses);

private:
    bool hasPose(std::int32_t pose) const {
        return pose >= 0 && static_cast<std::size_t>(pose) < m_bindPoses.size();
    }
    void computeBindPoseValues();

    std::int32_t m_parentIndex = -1;
    std::shared_ptr<AnimBone> m_parent;
    std::vector<Matrix4> m_bindPoses;
    std::vector<Matrix4> m_modelBindPoses;         // zero: not computed yet
    std::vector<Matrix4> m_inverseModelBindPoses;  // zero: not computed yet
    Matrix4 m_animatedLocal = Matrix4::identity();
    bool m_modelStale = true;
    Matrix4 m_animatedModel = Matrix4::identity();
    bool m_skinStale = true;
    Matrix4 m_skin = Matrix4::identity();
    std::vector<Float3> m_rotations;
    std::vector<Float3> m_translations;
    std::vector<Float3> m_scales;
};

}  // namespace mrth::tarnwick
