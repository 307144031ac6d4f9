#pragma once
// Applying a skeletal animation to a lit model: the bones' skin matrices
// move the vertices that carry bone lists (linear blend skinning), and
// alpha curves set face alpha. Logic thread, after the animation polled
// Ready.

#include <cstdint>
#include <span>

#include "core/Matrix4.h"

namespace mrth::tarnwick {

class AnimBoneSet;
class Model;
class SkeletalAnimation;
class Skeleton;

// Updates every bone, skins, applies alpha curves, resets the bounds.
void animateSkeletal(Model& model, const SkeletalAnimation& animation, std::int32_t frame);
// Updates the bones whose mask byte equals selector (all with an empty
// mask), skins when skinNow is set, and applies alpha curves for selector 0.
// The bounds are left for the caller to reset.
void animateSkeletalInterleaved(Model& model, const Skeleton& skeleton,
                                const SkeletalAnimation& animation, std::int32_t frame,
                                std::span<const std::uint8_t> mask, std::uint8_t selector,
                                bool skinNow);
void applyAlphaCurves(Model& model, const SkeletalAnimation& animation, std::int32_t frame);
// Moves each vertex with a bone list by the weighted sum of its bones'
// skin matrices for the pose (weights in 255ths, not normalised).
void applyBones(Model& model, const AnimBoneSet& bones, std::int32_t pose);
// One vertex through the accumulated matrix (model y and z point the other way).
void transformVertexBySkin(const Matrix4& skin, std::int32_t& x, std::int32_t& y, std::int32_t& z);

}  // namespace mrth::tarnwick
