#pragma once
// Animation sequences (config group 12, one file per id): a list of frames
// of animation frame sets, or a range of a skeletal animation, with what the
// entity code needs to play them, and the operations that apply a frame of
// a sequence to a model. The frame-set and skeletal-animation caches the
// sequences read live here too.
//
// Record opcodes (byte 1, short 2 unsigned, medium 3, int 4):
//   1: n (2), n frameLengths (2), n low halves (2), n high halves (2) of frameIds
//   2: loopOffset (2)        3: n (1), n interleaveMask entries (1), then 9999999
//   4: opcode4Flag           5: priority (1)
//   6: equipSlotFiveOverride (2)      7: equipSlotThreeOverride (2)
//   8: maxLoops (1), maxLoopsSet      9: movingMode (1)    10: stationaryMode (1)
//   11: replayMode (1)      12: n (1), n low halves (2), n high halves (2) of secondFrameIds
//   13: n (1), n frameSounds (3)      14: skeletalId (4)
//   15: n (2), the sounds emptied, n × (frame (2), sound (3)); a frame again keeps the last
//   16: skeletalStart (2), skeletalEnd (2)
//   17: skeletalMask of 256 labels, all 0; n (1), n labels (1) set to 1
// Other opcodes carry nothing. Without a record, or after one, movingMode
// and stationaryMode still -1 become 2 when a mask is present, else 0.
//
// The animate operations return one of the two shared work models (see
// ModelOperations), never the input model. A frame index outside frameIds
// (of this or the other sequence) animates as a frame set not yet loaded.
// Logic thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/model/AnimFrameSet.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/SkeletalAnimation.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;
class CacheResult;

class SeqType {
public:
    static constexpr const char* TypeName = "sequence";
    static constexpr std::int32_t MaskEnd = 9999999;
    static constexpr std::size_t SkeletalLabels = 256;

    std::int32_t m_skeletalId = -1;
    std::unordered_map<std::int32_t, std::int32_t> m_skeletalSounds;
    std::int32_t m_skeletalStart = 0;
    std::int32_t m_skeletalEnd = 0;
    std::vector<std::int32_t> m_frameIds;  // frame set << 16 | frame
    std::vector<std::int32_t> m_secondFrameIds;
    std::vector<std::int32_t> m_frameLengths;
    std::vector<std::int32_t> m_frameSounds;
    std::int32_t m_loopOffset = -1;
    std::vector<std::int32_t> m_interleaveMask;  // ascending, ended by MaskEnd
    std::vector<std::uint8_t> m_skeletalMask;    // empty, or one flag per label
    bool m_opcode4Flag = false;
    std::int32_t m_priority = 5;
    std::int32_t m_equipSlotFiveOverride = -1;
    std::int32_t m_equipSlotThreeOverride = -1;
    std::int32_t m_maxLoops = 99;
    bool m_maxLoopsSet = false;
    std::int32_t m_movingMode = -1;
    std::int32_t m_stationaryMode = -1;
    std::int32_t m_replayMode = 2;

    bool decodeOpcode(int opcode, Buffer& buffer);
    void postProcess();
    friend bool operator==(const SeqType&, const SeqType&) = default;

    bool isSkeletal() const { return m_skeletalId >= 0; }
    std::int32_t getSkeletalFrameCount() const { return m_skeletalEnd - m_skeletalStart; }
    // The skeletal animation once it is ready; empty for a frame sequence.
    std::shared_ptr<SkeletalAnimation> getSkeletalAnimation() const;

    std::shared_ptr<Model> animateModel(const Model& model, std::int32_t frame) const;
    // Turned by orientation & 3 quarter turns around the frame.
    std::shared_ptr<Model> animateModelOriented(const Model& model, std::int32_t frame,
                                                std::int32_t orientation) const;
    // As animateModel, into the spot-animation work model.
    std::shared_ptr<Model> animateSpotAnimModel(const Model& model, std::int32_t frame) const;
    // This sequence's frame outside its mask, other's frame otherFrame inside it.
    std::shared_ptr<Model> animateMaskedModel(const Model& model, std::int32_t frame,
                                              const SeqType& other, std::int32_t otherFrame) const;
    // frameIds and secondFrameIds at one index.
    std::shared_ptr<Model> animateModelTwoFrames(const Model& model, std::int32_t frame) const;

private:
    enum class WorkModel { Sequence, SpotAnimation };
    std::shared_ptr<Model> animate(const Model& model, std::int32_t frame, WorkModel work,
                                   std::int32_t orientation) const;
    // The frame set of frameIds[frame], or empty (also for an index outside).
    std::shared_ptr<AnimFrameSet> frameSetAt(std::int32_t frame) const;
};

// Never empty: a sequence without a file has no frames.
std::shared_ptr<const SeqType> getSeqType(std::int32_t id);
// The config archive of getSeqType and the animation archives (0: frames,
// 1: skeletons) the frame-set and skeletal loaders read.
void setSeqTypeArchives(Archive* config, Archive* frames, Archive* skeletons);
DefinitionStore<SeqType>& seqTypeStore();

// The frame set, or empty while it cannot be built (nothing cached then).
std::shared_ptr<AnimFrameSet> getAnimFrameSet(std::int32_t id);
// The animation, possibly still loading; empty when none could be made.
std::shared_ptr<SkeletalAnimation> getSkeletalAnimation(std::int32_t id);
// The animation when it has finished loading, else empty.
std::shared_ptr<SkeletalAnimation> getReadySkeletalAnimation(std::int32_t id);
// Ready or Pending as the animation polls; NotFound when none could be made.
const CacheResult& getSkeletalAnimationStatus(std::int32_t id);

// The animation data caches (100 entries each). Setting the archives
// empties them.
struct AnimationCaches {
    Archive* m_frames = nullptr;
    Archive* m_skeletons = nullptr;
    DefCache<AnimFrameSet> m_frameSets{100, 97};
    DefCache<SkeletalAnimation> m_skeletal{100, 97};
};
AnimationCaches& animationCaches();

}  // namespace mrth::tarnwick
