#pragma once
// The sounds locations make where they stand: one emitter per placed
// location whose type (or one of its transforms) has an area sound, in order
// of addition. Each drawn frame an emitter in range of the listener on its
// plane plays its looping sound and, after a random countdown, one of its
// one-shot sounds, both louder the nearer the listener is to its box; out of
// range, muted or on another plane both stop. Logic thread only: voices
// reach the player thread through the sound-effect mixer's requests. A
// frame makes effects itself up to EffectSynthesis::TickWorkUnits; a
// costlier one is made on a worker and starts on the frame that finds it
// made.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/sound/EffectSynthesis.h"
#include "tarnwick/morvith3/sound/SoundEffectQueue.h"

namespace mrth::tarnwick {

class LocType;
class PcmStreamMixer;
class RawPcmStream;

struct AreaSoundEmitter {
    std::int32_t plane = 0;
    // The location's box in fine units, and the range around it.
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    std::int32_t range = 0;
    // The looping sound (-1: none) and its voice while it runs.
    std::int32_t soundId = -1;
    std::shared_ptr<RawPcmStream> loopStream;
    // A costly sound a worker makes before its voice can start.
    EffectSynthesis loopMaking;
    // The one-shot sounds, the delays in ticks between them, the ticks to
    // the next one and the voice of the one that plays.
    std::int32_t minDelay = 0;
    std::int32_t maxDelay = 0;
    std::vector<std::int32_t> randomSounds;
    std::int32_t countdown = 0;
    std::shared_ptr<RawPcmStream> oneShotStream;
    EffectSynthesis oneShotMaking;
    // Kept only when the type transforms: its sound follows a variable.
    std::shared_ptr<const LocType> locType;

    // Takes the sound of the type's current transform; a changed sound
    // stops the looping voice (the one-shot plays out).
    using Resolve = std::shared_ptr<const LocType> (*)(const LocType&);
    void refresh(Resolve resolve, PcmStreamMixer* mixer);
};

class AreaSoundList {
public:
    // A multi-location's current transform (LocType::resolveMultiLoc); tests
    // pass their own.
    static std::shared_ptr<const LocType> ResolveTransform(const LocType& type);

    explicit AreaSoundList(AreaSoundEmitter::Resolve resolve = &ResolveTransform)
        : m_resolve(resolve) {}

    // A location of the type at a local tile, rotated 0..3 (1 and 3 swap
    // its size). Draws the first countdown when it has one-shot sounds.
    void add(std::int32_t plane, std::int32_t x, std::int32_t y,
             const std::shared_ptr<const LocType>& type, std::int32_t rotation,
             PcmStreamMixer* mixer);
    // Every emitter whose type transforms, in list order.
    void refreshAll(PcmStreamMixer* mixer);
    // One frame for a listener at a fine position on a plane, ticks after
    // the previous frame; the voices at the playback's area volume.
    void update(std::int32_t plane, std::int32_t listenerX, std::int32_t listenerY,
                std::int32_t ticks, const SoundEffectQueue::Playback& playback);
    // Stops every voice and forgets every emitter.
    void clear(PcmStreamMixer* mixer);

    const std::vector<AreaSoundEmitter>& emitters() const { return m_emitters; }

    // (range - max(distance, 0)) × volume / range; the full volume at a range
    // of 0, as a queued effect of range 0 plays.
    static std::int32_t VolumeAt(std::int32_t distance, std::int32_t range, std::int32_t volume);

private:
    // What a frame reads of every emitter, packed beside the list (an
    // emitter is 200 bytes) four to a block, a field at a time, so one SSE2
    // step tests four: the box and range, the plane, and as all-ones masks
    // whether it has a sound at all and whether a voice or a making of its
    // runs. An emitter out of range with nothing running is passed over on
    // these alone. Lanes past the last emitter are never audible.
    struct ReachBlock {
        static constexpr std::size_t Lanes = 4;
        alignas(16) std::int32_t x1[Lanes] = {};
        std::int32_t y1[Lanes] = {};
        std::int32_t x2[Lanes] = {};
        std::int32_t y2[Lanes] = {};
        std::int32_t range[Lanes] = {};
        std::int32_t plane[Lanes] = {};
        std::int32_t audible[Lanes] = {};
        std::int32_t busy[Lanes] = {};
    };
    void setReach(std::size_t i);
    void setBusy(std::size_t i);
    void updateEmitter(AreaSoundEmitter& e, std::int32_t distance, std::int32_t ticks,
                       std::int64_t& allowance, const SoundEffectQueue::Playback& playback);

    AreaSoundEmitter::Resolve m_resolve;
    std::vector<AreaSoundEmitter> m_emitters;
    std::vector<ReachBlock> m_reach;      // emitter i in block i / 4, lane i % 4
    std::vector<std::uint32_t> m_visits;  // a frame's emitters to visit
};

}  // namespace mrth::tarnwick
