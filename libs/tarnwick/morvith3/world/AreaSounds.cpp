/*
 * Plays the looping and randomly timed sounds that locations give off, with a volume that falls as
 * the listener moves away. Each emitter's box, range and state are mirrored in blocks of lanes,
 * which update scans to pick the few emitters worth visiting. It then starts, adjusts or stops the
 * voices of those. The mirror is a copy, so code that changes an emitter must call setReach or
 * setBusy afterwards, or the scan works from old values. Sounds are made in steps: a making is
 * begun, polled on later updates, and turned into a voice when done.
 */
#include "tarnwick/morvith3/world/AreaSounds.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/LcgRandom.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t FineTile = 128;
// The box distance counts from half a tile inside it.
constexpr std::int32_t HalfTile = 64;

// min + (((max - min) × r15) >> 15) with one draw.
std::int32_t DrawDelay(std::int32_t minimum, std::int32_t maximum) {
    // Widened to 64 bits so that the product with the draw cannot overflow. From 100 to 200, a
    // draw of 16384 gives 150.
    const std::int64_t spread = std::int64_t{maximum} - minimum;
    return minimum + static_cast<std::int32_t>((spread * LcgNextDraw()) >> 15);
}

// A voice stops; a sound still being made for it is abandoned.
void Stop(std::shared_ptr<RawPcmStream>& stream, EffectSynthesis& making, PcmStreamMixer* mixer) {
    making = {};
    if (!stream) return;
    if (mixer != nullptr) mixer->RemoveSubStream(stream);
    stream.reset();
}

// Begins making the effect's sound; false while its record is not available.
bool Begin(std::int32_t id, EffectSynthesis& making, std::int64_t& allowance,
           const SoundEffectQueue::Playback& playback) {
    // On a false return, making is left as it was, so the caller can simply try again on a later
    // update.
    if (playback.effects == nullptr || !playback.CanPlay()) return false;
    std::shared_ptr<SoundEffect> effect = SoundEffect::Load(*playback.effects, id, 0);
    if (!effect) return false;
    making = EffectSynthesis::Start(std::move(effect), playback.resampler, allowance,
                                    playback.Pool());
    return true;
}

// The voice once the sound is made; null while a worker is still at it.
std::shared_ptr<RawPcmStream> Finish(EffectSynthesis& making, std::int32_t volume,
                                     std::int32_t loops,
                                     const SoundEffectQueue::Playback& playback) {
    if (making.Poll() != EffectSynthesis::State::Done) return nullptr;
    std::shared_ptr<RawPcmStream> stream =
        SoundEffectQueue::StartVoice(making.Sound(), volume, loops, playback);
    // Making goes back to idle even if StartVoice returned no stream; updateEmitter reads idle as
    // the sign that this sound is dealt with.
    making = {};
    return stream;
}

// The box distance minus half a tile: -64 inside the box.
std::int32_t Distance(const AreaSoundEmitter& e, std::int32_t lx, std::int32_t ly) {
    // The distances along the two axes are added, not combined as a straight line. For a box from
    // 0 to 128, a listener at x 228 and level in y gets 100 - 64 = 36.
    const std::int32_t dx = lx > e.x2 ? lx - e.x2 : lx < e.x1 ? e.x1 - lx : 0;
    const std::int32_t dy = ly > e.y2 ? ly - e.y2 : ly < e.y1 ? e.y1 - ly : 0;
    return dx + dy - HalfTile;
}

// True while there is something to stop, whether a voice or a sound still being made.
bool Busy(const AreaSoundEmitter& e) {
    return e.loopStream || e.oneShotStream ||
           e.loopMaking.Current() != EffectSynthesis::State::Idle ||
           e.oneShotMaking.Current() != EffectSynthesis::State::Idle;
}

void TakeSound(AreaSoundEmitter& e, const LocType& type) {
    e.soundId = type.m_ambientSoundId;
    // The definition gives the range in tiles, and distances are in fine units: 5 tiles become
    // 640.
    e.range = type.m_ambientSoundRange * FineTile;
    e.minDelay = type.m_ambientSoundValueA;
    e.maxDelay = type.m_ambientSoundValueB;
    e.randomSounds = type.m_ambientSoundIds;
}

}  // namespace

// Without a definition, or when it resolves to none, the emitter falls silent. Callers therefore
// use this only on emitters that have a locType.
void AreaSoundEmitter::refresh(Resolve resolve, PcmStreamMixer* mixer) {
    const std::int32_t before = soundId;
    const std::shared_ptr<const LocType> current = locType ? resolve(*locType) : nullptr;
    if (current) {
        TakeSound(*this, *current);
    } else {
        soundId = -1;
        range = 0;
        minDelay = 0;
        maxDelay = 0;
        randomSounds.clear();
    }
    // The loop is stopped only when its sound changes, so a refresh that gives the same id does
    // not restart it. A one-shot already playing is left to finish.
    if (soundId != before) Stop(loopStream, loopMaking, mixer);
}

void AreaSoundList::setReach(std::size_t i) {
    const AreaSoundEmitter& e = m_emitters[i];
    ReachBlock& block = m_reach[i / ReachBlock::Lanes];
    const std::size_t lane = i % ReachBlock::Lanes;
    block.x1[lane] = e.x1;
    block.y1[lane] = e.y1;
    block.x2[lane] = e.x2;
    block.y2[lane] = e.y2;
    block.range[lane] = e.range;
    block.plane[lane] = e.plane;
    // -1 sets all bits of the lane, so the scan can combine this flag directly with its comparison
    // masks.
    block.audible[lane] = e.soundId != -1 || !e.randomSounds.empty() ? -1 : 0;
    setBusy(i);
}

void AreaSoundList::setBusy(std::size_t i) {
    m_reach[i / ReachBlock::Lanes].busy[i % ReachBlock::Lanes] = Busy(m_emitters[i]) ? -1 : 0;
}

std::shared_ptr<const LocType> AreaSoundList::ResolveTransform(const LocType& type) {
    return type.resolveMultiLoc();
}

std::int32_t AreaSoundList::VolumeAt(std::int32_t distance, std::int32_t range,
                                     std::int32_t volume) {
    // Also keeps the division below from dividing by zero.
    if (range <= 0) return volume;
    // Falls off evenly, with full volume at distance 0 or less: range 640, distance 160 and volume
    // 100 give 480 * 100 / 640 = 75. A distance beyond the range would give a negative volume, so
    // callers check the range first.
    return (range - std::max(distance, 0)) * volume / range;
}

void AreaSoundList::add(std::int32_t plane, std::int32_t x, std::int32_t y,
                        const std::shared_ptr<const LocType>& type, std::int32_t rotation,
                        PcmStreamMixer* mixer) {
    if (!type) return;
    AreaSoundEmitter& e = m_emitters.emplace_back();
    // A quarter turn swaps the sides of the footprint, so the box follows the location as it is
    // placed.
    const bool turned = rotation == 1 || rotation == 3;
    const std::int32_t width = turned ? type->m_sizeY : type->m_sizeX;
    const std::int32_t length = turned ? type->m_sizeX : type->m_sizeY;
    e.plane = plane;
    e.x1 = x * FineTile;
    e.y1 = y * FineTile;
    e.x2 = (x + width) * FineTile;
    e.y2 = (y + length) * FineTile;
    TakeSound(e, *type);
    if (!type->m_transforms.empty()) {
        // Kept only for definitions with transforms; refreshAll skips emitters without it, as
        // their sound cannot change.
        e.locType = type;
        e.refresh(m_resolve, mixer);
    }
    if (!e.randomSounds.empty()) e.countdown = DrawDelay(e.minDelay, e.maxDelay);
    const std::size_t i = m_emitters.size() - 1;
    // The first emitter of each group brings a new block, which must exist before setReach writes
    // to it.
    if (i % ReachBlock::Lanes == 0) m_reach.emplace_back();
    setReach(i);
    // Room for one entry per lane, so update can fill the list without checking its size.
    m_visits.resize(m_reach.size() * ReachBlock::Lanes);
}

void AreaSoundList::refreshAll(PcmStreamMixer* mixer) {
    for (std::size_t i = 0; i < m_emitters.size(); ++i) {
        AreaSoundEmitter& e = m_emitters[i];
        if (!e.locType) continue;
        e.refresh(m_resolve, mixer);
        // The refresh may have changed the range and the sounds and stopped the loop, so the whole
        // mirror entry is rewritten.
        setReach(i);
    }
}

void AreaSoundList::update(std::int32_t plane, std::int32_t listenerX, std::int32_t listenerY,
                           std::int32_t ticks, const SoundEffectQueue::Playback& playback) {
    const bool muted = playback.areaVolume == 0;
    // First the emitters to visit, four at a time with no branch on any one
    // of them: most are out of range with nothing to stop, and a branch per
    // emitter mispredicts along every edge of the range.
    std::size_t visits = 0;
#if defined(__SSE2__)
    const __m128i lx = _mm_set1_epi32(listenerX);
    const __m128i ly = _mm_set1_epi32(listenerY);
    const __m128i half = _mm_set1_epi32(HalfTile);
    const __m128i onPlane = _mm_set1_epi32(plane);
    // When muted, no lane counts as heard, but busy ones can still be picked, so that their voices
    // get stopped.
    const __m128i frameHeard = _mm_set1_epi32(muted ? 0 : -1);
    // max(v, 0): v with its sign mask cleared.
    auto positive = [](__m128i v) { return _mm_andnot_si128(_mm_srai_epi32(v, 31), v); };
    auto load = [](const std::int32_t* lanes) {
        // This load requires 16-byte alignment, so the lane arrays of ReachBlock must keep it.
        return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    };
    for (std::size_t b = 0; b < m_reach.size(); ++b) {
        const ReachBlock& block = m_reach[b];
        // The box distance minus half a tile, as Distance (the corners are
        // in order: sizes are unsigned bytes).
        const __m128i dx = _mm_add_epi32(positive(_mm_sub_epi32(lx, load(block.x2))),
                                         positive(_mm_sub_epi32(load(block.x1), lx)));
        const __m128i dy = _mm_add_epi32(positive(_mm_sub_epi32(ly, load(block.y2))),
                                         positive(_mm_sub_epi32(load(block.y1), ly)));
        const __m128i distance = _mm_sub_epi32(_mm_add_epi32(dx, dy), half);
        // Negating "distance greater than range" gives "at most the range", so a listener exactly
        // at the range still hears the emitter, as in the visit loop below.
        const __m128i heard = _mm_andnot_si128(
            _mm_cmpgt_epi32(distance, load(block.range)),
            _mm_and_si128(_mm_cmpeq_epi32(load(block.plane), onPlane), frameHeard));
        const __m128i visit =
            _mm_and_si128(load(block.audible), _mm_or_si128(heard, load(block.busy)));
        // Takes the top bit of each lane, giving one bit per emitter to visit.
        auto lanes = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(visit)));
        while (lanes != 0) {
            const auto lane = static_cast<std::uint32_t>(__builtin_ctz(lanes));
            m_visits[visits++] = static_cast<std::uint32_t>(b * ReachBlock::Lanes) + lane;
            // Clears the lowest set bit. With four lanes, bits 1 and 3 of block 2 add emitters 9
            // and 11, in that order.
            lanes &= lanes - 1;
        }
    }
#else
    for (std::size_t i = 0; i < m_emitters.size(); ++i) {
        const ReachBlock& block = m_reach[i / ReachBlock::Lanes];
        const std::size_t lane = i % ReachBlock::Lanes;
        const AreaSoundEmitter& e = m_emitters[i];
        const bool heard =
            Distance(e, listenerX, listenerY) <= e.range && !muted && plane == e.plane;
        // Writes the index without a condition; visits moves on only for an emitter to keep, so
        // the next one overwrites a rejected index.
        m_visits[visits] = static_cast<std::uint32_t>(i);
        visits += block.audible[lane] != 0 && (heard || block.busy[lane] != 0) ? 1 : 0;
    }
#endif
    // One allowance for the whole update, passed by reference so that all sounds begun in it draw
    // on the same amount.
    std::int64_t allowance = EffectSynthesis::TickWorkUnits;
    for (std::size_t v = 0; v < visits; ++v) {
        const std::uint32_t i = m_visits[v];
        AreaSoundEmitter& e = m_emitters[i];
        const std::int32_t distance = Distance(e, listenerX, listenerY);
        // Tested again because the list also holds emitters that were picked only for being busy.
        if (distance <= e.range && !muted && plane == e.plane) {
            updateEmitter(e, distance, ticks, allowance, playback);
        } else {
            Stop(e.loopStream, e.loopMaking, playback.mixer);
            // A pick stopped while being made leaves its countdown at zero or below, so a new one
            // is tried as soon as the emitter is heard again.
            Stop(e.oneShotStream, e.oneShotMaking, playback.mixer);
        }
        // The visit may have started or ended a voice. With an old flag, a voice going out of
        // range could be missed and keep playing.
        setBusy(i);
    }
}

void AreaSoundList::updateEmitter(AreaSoundEmitter& e, std::int32_t distance, std::int32_t ticks,
                                  std::int64_t& allowance,
                                  const SoundEffectQueue::Playback& playback) {
    const std::int32_t volume = VolumeAt(distance, e.range, playback.areaVolume);
    if (e.loopStream) {
        // The volume is set again on each visit, so a running loop follows the listener.
        e.loopStream->RequestVolume(volume);
    } else if (e.soundId >= 0) {
        // Not available yet: asked again next frame.
        if (e.loopMaking.Current() != EffectSynthesis::State::Idle ||
            Begin(e.soundId, e.loopMaking, allowance, playback))
            e.loopStream = Finish(e.loopMaking, volume, -1, playback);
    }
    if (e.oneShotStream) {
        e.oneShotStream->RequestVolume(volume);
        // Played out: the mixer has dropped it.
        if (!e.oneShotStream->IsInMixer()) e.oneShotStream.reset();
    } else if (e.oneShotMaking.Current() != EffectSynthesis::State::Idle) {
        // The pick is being made: it starts when made, then the next
        // countdown is drawn.
        e.oneShotStream = Finish(e.oneShotMaking, volume, 0, playback);
        // Tests the making and not the stream, so a sound that yields no voice still gets a new
        // countdown.
        if (e.oneShotMaking.Current() == EffectSynthesis::State::Idle)
            e.countdown = DrawDelay(e.minDelay, e.maxDelay);
    } else if (!e.randomSounds.empty()) {
        // Time passes only while the emitter is heard and no one-shot is playing or being made.
        e.countdown -= ticks;
        if (e.countdown > 0) return;
        const auto n = static_cast<std::int32_t>(e.randomSounds.size());
        const std::int32_t pick =
            e.randomSounds[static_cast<std::size_t>((LcgNextDraw() * n) >> 15)];
        // A pick not available yet leaves the countdown where it is.
        if (!Begin(pick, e.oneShotMaking, allowance, playback)) return;
        // Tried at once, since the sound may already be done; otherwise later visits poll it
        // through the branch above.
        e.oneShotStream = Finish(e.oneShotMaking, volume, 0, playback);
        if (e.oneShotMaking.Current() == EffectSynthesis::State::Idle)
            e.countdown = DrawDelay(e.minDelay, e.maxDelay);
    }
}

void AreaSoundList::clear(PcmStreamMixer* mixer) {
    // Voices are stopped before the emitters go, because dropping the list alone would not tell
    // the mixer to remove them.
    for (AreaSoundEmitter& e : m_emitters) {
        Stop(e.loopStream, e.loopMaking, mixer);
        Stop(e.oneShotStream, e.oneShotMaking, mixer);
    }
    m_emitters.clear();
    m_reach.clear();
    m_visits.clear();
}

}  // namespace mrth::tarnwick
