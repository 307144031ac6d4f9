// Applying sequence frames to models. Every result is a shared work model;
// the input model is never changed.
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/model/ModelOperations.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t FrameMask = 0xFFFF;
// A low half of 0xFFFF in a second frame reference means that there is no second frame, whatever
// the set in the high half.
constexpr std::int32_t NoSecondFrame = 0xFFFF;

// The work model gets its own alpha only when the frame changes alpha; otherwise it can go on
// sharing the input model's, which nothing will write to.
AlphaSharing alphaUnless(bool ownAlpha) {
    return ownAlpha ? AlphaSharing::Own : AlphaSharing::Shared;
}

// Quarter turns that put the model in the frame's orientation, and back.
void turnForFrame(ModelOperations& operations, Model& model, std::int32_t orientation) {
    // The mask keeps any integer in 0 to 3: 5 turns like 1, and -1 like 3.
    switch (orientation & 3) {
        case 1:
            operations.rotateY270(model);
            break;
        case 2:
            operations.rotateY180(model);
            break;
        case 3:
            operations.rotateY90(model);
            break;
        default:
            break;
    }
}

// Undoes turnForFrame: each pair adds up to a full turn, such as 270 and then 90 degrees for
// orientation 1. Change the two switches together, or models end up facing the wrong way.
void turnBack(ModelOperations& operations, Model& model, std::int32_t orientation) {
    switch (orientation & 3) {
        case 1:
            operations.rotateY90(model);
            break;
        case 2:
            operations.rotateY180(model);
            break;
        case 3:
            operations.rotateY270(model);
            break;
        default:
            break;
    }
}

}  // namespace

std::shared_ptr<AnimFrameSet> SeqType::frameSetAt(std::int32_t frame) const {
    // A non-null result also proves that the index lies inside m_frameIds; callers rely on this
    // when they index the list again without a check.
    if (frame < 0 || static_cast<std::size_t>(frame) >= m_frameIds.size()) return nullptr;
    return getAnimFrameSet(m_frameIds[static_cast<std::size_t>(frame)] >> 16);
}

std::shared_ptr<Model> SeqType::animate(const Model& model, std::int32_t frame, WorkModel work,
                                        std::int32_t orientation) const {
    ModelOperations& operations = modelOperations();
    // A lambda, because the copy can be made only once it is known whether the frame needs its own
    // alpha.
    const auto toWork = [&](AlphaSharing alpha) {
        return work == WorkModel::Sequence ? operations.toSharedSequenceModel(model, alpha)
                                           : operations.toSharedSpotAnimationModel(model, alpha);
    };
    if (isSkeletal()) {
        const std::shared_ptr<SkeletalAnimation> animation = getSkeletalAnimation();
        // Until the animation is ready the caller gets an unposed copy, never null.
        if (!animation) return toWork(AlphaSharing::Shared);
        std::shared_ptr<Model> copy = toWork(alphaUnless(animation->hasAlphaCurves()));
        turnForFrame(operations, *copy, orientation);
        operations.animateSkeletal(*copy, *animation, frame);
        turnBack(operations, *copy, orientation);
        return copy;
    }
    const std::shared_ptr<AnimFrameSet> frames = frameSetAt(frame);
    if (!frames) return toWork(AlphaSharing::Shared);
    const std::int32_t index = m_frameIds[static_cast<std::size_t>(frame)] & FrameMask;
    std::shared_ptr<Model> copy = toWork(alphaUnless(frames->frameHasAlpha(index)));
    // The frame's movements are applied along the model's axes, so the model is turned into the
    // frame's orientation, posed and turned back. With orientation 0 both turns do nothing.
    turnForFrame(operations, *copy, orientation);
    operations.animate(*copy, *frames, index);
    turnBack(operations, *copy, orientation);
    return copy;
}

std::shared_ptr<Model> SeqType::animateModel(const Model& model, std::int32_t frame) const {
    return animate(model, frame, WorkModel::Sequence, 0);
}

std::shared_ptr<Model> SeqType::animateModelOriented(const Model& model, std::int32_t frame,
                                                     std::int32_t orientation) const {
    return animate(model, frame, WorkModel::Sequence, orientation);
}

std::shared_ptr<Model> SeqType::animateSpotAnimModel(const Model& model, std::int32_t frame) const {
    return animate(model, frame, WorkModel::SpotAnimation, 0);
}

std::shared_ptr<Model> SeqType::animateModelTwoFrames(const Model& model,
                                                      std::int32_t frame) const {
    // A skeletal sequence is posed from its animation alone; secondFrameIds plays no part.
    if (isSkeletal()) return animateModel(model, frame);
    ModelOperations& operations = modelOperations();
    const std::shared_ptr<AnimFrameSet> first = frameSetAt(frame);
    if (!first) return operations.toSharedSequenceModel(model, AlphaSharing::Shared);
    const auto at = static_cast<std::size_t>(frame);
    // The second list may be shorter than the first. An index past its end drops to the
    // single-frame call at the bottom.
    if (at < m_secondFrameIds.size()) {
        const std::int32_t second = m_secondFrameIds[at];
        const std::shared_ptr<AnimFrameSet> next = getAnimFrameSet(second >> 16);
        // The second frame is used only if its set is loaded and its low half is real: 0x0007FFFF
        // names set 7 but no frame, so the first frame plays alone.
        if (next && (second & FrameMask) != NoSecondFrame) {
            const std::int32_t firstIndex = m_frameIds[at] & FrameMask;
            const std::int32_t secondIndex = second & FrameMask;
            std::shared_ptr<Model> copy = operations.toSharedSequenceModel(
                model,
                alphaUnless(first->frameHasAlpha(firstIndex) || next->frameHasAlpha(secondIndex)));
            // Both frames go onto the same copy, so the second moves what the first has already
            // posed; swapping them can change the result.
            operations.animate(*copy, *first, firstIndex);
            operations.animate(*copy, *next, secondIndex);
            return copy;
        }
    }
    return animateModel(model, frame);
}

// Blends two sequences on one work model: this one outside the mask, the other inside it. Both
// masks come from this sequence, never from the other. Either side may be skeletal or frame-based,
// and the first half picks how this side is applied before the second half adds the other.
std::shared_ptr<Model> SeqType::animateMaskedModel(const Model& model, std::int32_t frame,
                                                   const SeqType& other,
                                                   std::int32_t otherFrame) const {
    ModelOperations& operations = modelOperations();
    // Alpha is taken as its own at once, since two animations may write to it and neither has been
    // looked up yet.
    std::shared_ptr<Model> copy = operations.toSharedSequenceModel(model, AlphaSharing::Own);

    std::shared_ptr<SkeletalAnimation> animation;
    std::shared_ptr<AnimFrameSet> frames;
    std::int32_t index = 0;
    bool deferred = false;
    if (isSkeletal()) {
        animation = getSkeletalAnimation();
        if (!animation) return copy;
        // With two skeletal sequences and no mask there is nothing to divide, so this one poses
        // the whole model.
        if (other.isSkeletal() && m_skeletalMask.empty()) {
            operations.animateSkeletal(*copy, *animation, frame);
            return copy;
        }
        // When the other sequence is skeletal too, this pass only accumulates its pose and the
        // Inside pass below applies. Before a frame-based other no skeletal pass follows, so the
        // pose is applied here.
        operations.animateSkeletalInterleaved(
            *copy, animation->boneSet(), *animation, frame, m_skeletalMask, MaskSide::Outside,
            other.isSkeletal() ? PoseApplication::Accumulate : PoseApplication::Apply);
    } else {
        frames = frameSetAt(frame);
        // Without this frame the other sequence plays unmasked over the whole model. animateModel
        // fills the sequence work model afresh, so the copy above is given up.
        if (!frames) return other.animateModel(model, otherFrame);
        index = m_frameIds[static_cast<std::size_t>(frame)] & FrameMask;
        // No mask, or -1 for no other frame, leaves this frame to move the whole model.
        if (m_interleaveMask.empty() || otherFrame == -1) {
            operations.animate(*copy, *frames, index);
            return copy;
        }
        // Under a skeletal other sequence this frame goes on after its pose.
        if (other.isSkeletal()) {
            deferred = true;
        } else {
            operations.animateInterleaved(*copy, *frames, index, m_interleaveMask,
                                          MaskSide::Outside);
        }
    }

    if (other.isSkeletal()) {
        const std::shared_ptr<SkeletalAnimation> otherAnimation = other.getSkeletalAnimation();
        if (!otherAnimation) return copy;
        // Two skeletal passes have to work on the same bones, so this animation's bone set is used
        // when there is one; a frame-based sequence has none and borrows the other's.
        BoneSet& bones = animation ? animation->boneSet() : otherAnimation->boneSet();
        operations.animateSkeletalInterleaved(*copy, bones, *otherAnimation, otherFrame,
                                              m_skeletalMask, MaskSide::Inside,
                                              PoseApplication::Apply);
    } else {
        const std::shared_ptr<AnimFrameSet> otherFrames = other.frameSetAt(otherFrame);
        // The model may already be partly posed, so this starts over from the input with this
        // sequence's whole frame.
        if (!otherFrames) return animateModel(model, frame);
        const std::int32_t otherIndex =
            other.m_frameIds[static_cast<std::size_t>(otherFrame)] & FrameMask;
        operations.animateInterleaved(*copy, *otherFrames, otherIndex, m_interleaveMask,
                                      MaskSide::Inside);
    }
    // Frames and index were set before the deferral, so they are valid here.
    if (deferred)
        operations.animateInterleaved(*copy, *frames, index, m_interleaveMask, MaskSide::Outside);
    // Comes after the last pass, as each pass can move vertices and leave earlier bounds out of
    // date.
    operations.resetBounds(*copy);
    return copy;
}

}  // namespace mrth::tarnwick
