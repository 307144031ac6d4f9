/*
 * Decodes animation sequences from their records and keeps the caches of animation data that
 * sequences play from. Each opcode with a list goes to a reader that checks the count before it
 * fills the SeqType, and postProcess then settles the modes the record left open. Frame sets and
 * skeletal animations are loaded on demand through the model operations, from archives that
 * setSeqTypeArchives must supply first. The store and the caches are shared by all callers.
 */
#include "tarnwick/morvith3/config/SeqType.h"

#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/model/ModelOperations.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t SeqTypeCapacity = 64;
constexpr std::uint32_t SeqTypeBuckets = 61;

// The overrun test comes first, because a count read past the end means nothing. Dividing the
// bytes left avoids multiplying the count.
bool fits(const Buffer& buffer, std::uint64_t count, std::uint64_t entryBytes) {
    return !buffer.hasOverrun() && count <= buffer.remaining() / entryBytes;
}

// n low halves, then n high halves, of n frame references.
void readFrameReferences(Buffer& buffer, std::vector<std::int32_t>& frames, std::uint64_t count) {
    // All low halves come before all high halves, hence two passes. Low 5 and high 3 make 3 *
    // 65536 + 5 = 196613, which later splits into frame set 3 (>> 16) and frame 5 (& 0xFFFF). The
    // sum is done unsigned so that a high half of 0x8000 or more does not overflow a signed
    // integer.
    frames.assign(count, 0);
    for (auto& frame : frames) frame = buffer.readUnsignedShort();
    for (auto& frame : frames) {
        const auto high = static_cast<std::uint32_t>(buffer.readUnsignedShort());
        frame = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame) + (high << 16));
    }
}

bool readFrames(Buffer& buffer, SeqType& seq) {
    const auto count = static_cast<std::uint64_t>(buffer.readUnsignedShort());
    // Six bytes a frame: 2 for its length and 2 for each half of its reference.
    if (!fits(buffer, count, 6)) return false;
    seq.m_frameLengths.assign(count, 0);
    for (auto& length : seq.m_frameLengths) length = buffer.readUnsignedShort();
    readFrameReferences(buffer, seq.m_frameIds, count);
    return true;
}

bool readInterleaveMask(Buffer& buffer, SeqType& seq) {
    const auto count = static_cast<std::uint64_t>(buffer.readUnsignedByte());
    if (!fits(buffer, count, 1)) return false;
    // One slot more than the count keeps MaskEnd as the last entry. A count of 0 thus still gives
    // a non-empty mask, which postProcess takes as masked.
    seq.m_interleaveMask.assign(count + 1, SeqType::MaskEnd);
    for (std::uint64_t i = 0; i < count; ++i) seq.m_interleaveMask[i] = buffer.readUnsignedByte();
    return true;
}

bool readSecondFrames(Buffer& buffer, SeqType& seq) {
    const auto count = static_cast<std::uint64_t>(buffer.readUnsignedByte());
    if (!fits(buffer, count, 4)) return false;
    readFrameReferences(buffer, seq.m_secondFrameIds, count);
    return true;
}

bool readFrameSounds(Buffer& buffer, SeqType& seq) {
    const auto count = static_cast<std::uint64_t>(buffer.readUnsignedByte());
    if (!fits(buffer, count, 3)) return false;
    seq.m_frameSounds.assign(count, 0);
    for (auto& sound : seq.m_frameSounds) sound = buffer.readUnsignedMedium();
    return true;
}

bool readSkeletalSounds(Buffer& buffer, SeqType& seq) {
    const auto count = static_cast<std::uint64_t>(buffer.readUnsignedShort());
    if (!fits(buffer, count, 5)) return false;
    // A repeated opcode replaces the earlier sounds instead of adding to them.
    seq.m_skeletalSounds.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::int32_t frame = buffer.readUnsignedShort();
        seq.m_skeletalSounds[frame] = buffer.readUnsignedMedium();
    }
    return true;
}

bool readSkeletalMask(Buffer& buffer, SeqType& seq) {
    // Filled before the count is read, so a count of 0 leaves 256 zero flags rather than an empty
    // list; emptiness is what tells that there is no mask.
    seq.m_skeletalMask.assign(SeqType::SkeletalLabels, 0);
    const auto count = static_cast<std::uint64_t>(buffer.readUnsignedByte());
    if (!fits(buffer, count, 1)) return false;
    // A label is one byte, 0 to 255, so it always falls inside the 256 flags.
    for (std::uint64_t i = 0; i < count; ++i)
        seq.m_skeletalMask[static_cast<std::size_t>(buffer.readUnsignedByte())] = 1;
    return true;
}

}  // namespace

bool SeqType::decodeOpcode(int opcode, Buffer& buffer) {
    switch (opcode) {
        case 1:
            return readFrames(buffer, *this);
        case 2:
            m_loopOffset = buffer.readUnsignedShort();
            break;
        case 3:
            return readInterleaveMask(buffer, *this);
        case 4:
            m_opcode4Flag = true;
            break;
        case 5:
            m_priority = buffer.readUnsignedByte();
            break;
        case 6:
            m_equipSlotFiveOverride = buffer.readUnsignedShort();
            break;
        case 7:
            m_equipSlotThreeOverride = buffer.readUnsignedShort();
            break;
        case 8:
            m_maxLoops = buffer.readUnsignedByte();
            // The flag records that the count was given, since a record may state the default of
            // 99 itself.
            m_maxLoopsSet = true;
            break;
        case 9:
            m_movingMode = buffer.readUnsignedByte();
            break;
        case 10:
            m_stationaryMode = buffer.readUnsignedByte();
            break;
        case 11:
            m_replayMode = buffer.readUnsignedByte();
            break;
        case 12:
            return readSecondFrames(buffer, *this);
        case 13:
            return readFrameSounds(buffer, *this);
        case 14:
            m_skeletalId = buffer.readInt();
            break;
        case 15:
            return readSkeletalSounds(buffer, *this);
        case 16:
            m_skeletalStart = buffer.readUnsignedShort();
            m_skeletalEnd = buffer.readUnsignedShort();
            break;
        case 17:
            return readSkeletalMask(buffer, *this);
        default:
            break;
    }
    return true;
}

// Replaces only modes still at -1, so a value from the record stays, and a second call changes
// nothing. A sequence with a mask and only movingMode set to 1 ends with movingMode 1 and
// stationaryMode 2.
void SeqType::postProcess() {
    const bool masked = !m_interleaveMask.empty() || !m_skeletalMask.empty();
    if (m_movingMode == -1) m_movingMode = masked ? 2 : 0;
    if (m_stationaryMode == -1) m_stationaryMode = masked ? 2 : 0;
}

// Goes through the polling lookup, so an animation that is still loading gives null just as a
// frame sequence does.
std::shared_ptr<SkeletalAnimation> SeqType::getSkeletalAnimation() const {
    return isSkeletal() ? getReadySkeletalAnimation(m_skeletalId) : nullptr;
}

DefinitionStore<SeqType>& seqTypeStore() {
    static DefinitionStore<SeqType> store(ConfigGroups::Seq, SeqTypeCapacity, SeqTypeBuckets);
    return store;
}

std::shared_ptr<const SeqType> getSeqType(std::int32_t id) {
    return seqTypeStore().get(id);
}

AnimationCaches& animationCaches() {
    static AnimationCaches caches;
    return caches;
}

// The caches are emptied together with the archive change, as their entries were built from the
// old archives and would otherwise still be found by id.
void setSeqTypeArchives(Archive* config, Archive* frames, Archive* skeletons) {
    seqTypeStore().setArchive(config);
    AnimationCaches& caches = animationCaches();
    caches.m_frames = frames;
    caches.m_skeletons = skeletons;
    caches.m_frameSets.clear();
    caches.m_skeletal.clear();
}

// The loader runs only on a cache miss and reads the archive pointers at that moment, so it uses
// the ones set last.
std::shared_ptr<AnimFrameSet> getAnimFrameSet(std::int32_t id) {
    AnimationCaches& caches = animationCaches();
    return cachedOrLoaded(caches.m_frameSets, id, [&] {
        return modelOperations().loadAnimFrameSet(caches.m_frames, caches.m_skeletons, id);
    });
}

std::shared_ptr<SkeletalAnimation> getSkeletalAnimation(std::int32_t id) {
    AnimationCaches& caches = animationCaches();
    return cachedOrLoaded(caches.m_skeletal, id, [&] {
        return modelOperations().loadSkeletalAnimation(caches.m_frames, caches.m_skeletons, id);
    });
}

std::shared_ptr<SkeletalAnimation> getReadySkeletalAnimation(std::int32_t id) {
    std::shared_ptr<SkeletalAnimation> animation = getSkeletalAnimation(id);
    // Each call polls again, so null here may turn into the animation on a later call; callers
    // should retry rather than remember the failure.
    if (!animation || modelOperations().pollSkeletalAnimation(*animation) != CacheResult::Ready)
        return nullptr;
    return animation;
}

const CacheResult& getSkeletalAnimationStatus(std::int32_t id) {
    const std::shared_ptr<SkeletalAnimation> animation = getSkeletalAnimation(id);
    // The result is returned by reference, so this has to name a lasting CacheResult object, not a
    // temporary.
    if (!animation) return CacheResult::NotFound;
    return modelOperations().pollSkeletalAnimation(*animation);
}

}  // namespace mrth::tarnwick
