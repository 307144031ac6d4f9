/*
 * Poses a model from a skeletal animation in two stages: the animation first writes its frame into
 * the bones held by the skeleton, then the bones' skin matrices are blended per vertex and
 * overwrite the model's coordinates. Alpha curves are a separate pass that adds to the face
 * alphas. Both passes build on what the model already holds, so it must carry unposed vertices and
 * base alpha when a frame begins. The bones belong to the skeleton, not the model, so posing and
 * skinning must run together before another model poses the same skeleton.
 */
#include "tarnwick/morvith3/model/ModelSkinning.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tarnwick/morvith3/model/AnimBoneSet.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/SkeletalAnimation.h"
#include "tarnwick/morvith3/model/Skeleton.h"

namespace mrth::tarnwick {

// Row-vector product: row 3 of the matrix holds the translation. Y and z are negated on the way in
// and again on the way out, so an identity matrix returns y = 10 as 10.
void transformVertexBySkin(const Matrix4& a, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
    const float fx = static_cast<float>(x);
    const float fy = -static_cast<float>(y);
    const float fz = -static_cast<float>(z);
    const float nx = a.m[0][0] * fx + a.m[1][0] * fy + a.m[2][0] * fz + a.m[3][0];
    const float ny = a.m[0][1] * fx + a.m[1][1] * fy + a.m[2][1] * fz + a.m[3][1];
    const float nz = a.m[0][2] * fx + a.m[1][2] * fy + a.m[2][2] * fz + a.m[3][2];
    // Out of int range (a wild bone) is held at the range's end.
    const auto truncate = [](float v) {
        // Written as a negated comparison so that NaN lands here too and becomes 0. The limit is
        // the largest float below 2^31, and being symmetric it lets y and z be negated afterwards
        // without overflow.
        if (!(v > -2147483520.0f)) return v != v ? 0 : -2147483520;
        if (v >= 2147483520.0f) return 2147483520;
        return static_cast<std::int32_t>(v);
    };
    x = truncate(nx);
    y = -truncate(ny);
    z = -truncate(nz);
}

void applyBones(Model& model, const AnimBoneSet& bones, std::int32_t pose) {
    if (!model.m_skinBones || !model.m_skinWeights) return;
    const auto& boneLists = *model.m_skinBones;
    const auto& weightLists = *model.m_skinWeights;
    // The shortest array sets the limit, because a scratch model's coordinate arrays can be longer
    // than its vertex count.
    const std::size_t count =
        std::min({static_cast<std::size_t>(std::max(model.m_vertexCount, 0)), boneLists.size(),
                  weightLists.size(), model.m_vertexX.size(), model.m_vertexY.size(),
                  model.m_vertexZ.size()});
    constexpr float WeightScale = 1.0f / 255.0f;
    // Each bone's skin matrix once, not per vertex entry.
    thread_local std::vector<const Matrix4*> skins;
    const std::int32_t boneCount = bones.getCount();
    // The pointers are refilled on each call; only the vector's storage is kept between calls.
    skins.resize(static_cast<std::size_t>(boneCount));
    for (std::int32_t b = 0; b < boneCount; ++b)
        skins[static_cast<std::size_t>(b)] = &bones.getBone(b)->getSkinMatrix(pose);
    for (std::size_t v = 0; v < count; ++v) {
        const std::vector<std::int32_t>& list = boneLists[v];
        // A vertex without bones keeps its place; blending would give it a zero matrix and
        // collapse it to the origin.
        if (list.empty()) continue;
        const std::vector<std::int32_t>& weights = weightLists[v];
        // Columns 0-2 of the weighted sum; the fourth is never read.
        Matrix4 sum = Matrix4::zero();
        const std::size_t entries = std::min(list.size(), weights.size());
        for (std::size_t k = 0; k < entries; ++k) {
            const std::int32_t index = list[k];
            if (index < 0 || index >= boneCount) continue;
            // Weights 204 and 51 become 0.8 and 0.2, which together make a whole transform.
            const float f = static_cast<float>(weights[k]) * WeightScale;
            const Matrix4& skin = *skins[static_cast<std::size_t>(index)];
            for (int r = 0; r < 4; ++r) {
                sum.m[r][0] += skin.m[r][0] * f;
                sum.m[r][1] += skin.m[r][1] * f;
                sum.m[r][2] += skin.m[r][2] * f;
            }
        }
        transformVertexBySkin(sum, model.m_vertexX[v], model.m_vertexY[v], model.m_vertexZ[v]);
    }
}

// Adds curve value times 255 to the alpha of the faces under each alpha transform's labels. A face
// listed twice is changed twice.
void applyAlphaCurves(Model& model, const SkeletalAnimation& animation, std::int32_t frame) {
    const std::shared_ptr<const Skeleton>& skeleton = animation.getSkeleton();
    if (!skeleton || !model.m_faceGroups || !model.m_faceAlphas) return;
    const auto& groups = *model.m_faceGroups;
    auto& alphas = *model.m_faceAlphas;
    for (std::size_t j = 0; j < skeleton->m_types.size(); ++j) {
        if (skeleton->m_types[j] != TransformAlpha) continue;
        const AnimCurve* curve = animation.getTransformCurve(static_cast<std::int32_t>(j), 0);
        if (curve == nullptr) continue;
        const float value = curve->getValue(frame);
        // A curve read as NaN has no alpha to give: the faces keep theirs.
        if (std::isnan(value)) continue;
        for (const std::int32_t label : skeleton->m_labels[j]) {
            if (label < 0 || static_cast<std::size_t>(label) >= groups.size()) continue;
            for (const std::int32_t face : groups[static_cast<std::size_t>(label)]) {
                if (face < 0 || static_cast<std::size_t>(face) >= alphas.size()) continue;
                float v =
                    value * 255.0f + static_cast<float>(alphas[static_cast<std::size_t>(face)]);
                // Rounds half away from zero before clamping: value 0.5 on alpha 100 gives 227.5
                // and stores 228, while -0.5 gives -27.5 and stores 0.
                v = v >= 0.0f ? v + 0.5f : v - 0.5f;
                const float clamped = std::clamp(std::trunc(v), 0.0f, 255.0f);
                alphas[static_cast<std::size_t>(face)] = static_cast<std::uint8_t>(clamped);
            }
        }
    }
}

void animateSkeletal(Model& model, const SkeletalAnimation& animation, std::int32_t frame) {
    const std::shared_ptr<const Skeleton>& skeleton = animation.getSkeleton();
    if (skeleton && skeleton->m_bones) {
        // Must come before applyBones, which only reads the skin matrices this updates.
        skeleton->m_bones->applyAnimation(animation, frame);
        applyBones(model, *skeleton->m_bones, animation.getPoseIndex());
    }
    if (animation.hasAlphaCurves()) applyAlphaCurves(model, animation, frame);
    model.resetBounds();
}

void animateSkeletalInterleaved(Model& model, const Skeleton& skeleton,
                                const SkeletalAnimation& animation, std::int32_t frame,
                                std::span<const std::uint8_t> mask, std::uint8_t selector,
                                bool skinNow) {
    if (skeleton.m_bones) {
        skeleton.m_bones->applyAnimationMasked(animation, frame, mask, selector);
        // With several animations on one skeleton, only the last call should skin: a second
        // skinning would move vertices that are already posed.
        if (skinNow) applyBones(model, *skeleton.m_bones, animation.getPoseIndex());
    }
    // Alpha is additive, so tying it to one selector makes a pair of calls for selectors 0 and 1
    // apply it once, from the selector 0 animation.
    if (selector == 0 && animation.hasAlphaCurves()) applyAlphaCurves(model, animation, frame);
}

}  // namespace mrth::tarnwick
