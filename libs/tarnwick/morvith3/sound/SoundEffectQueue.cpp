/*
 * Holds sound effects waiting for their moment and turns each into a mixer voice when its delay
 * runs out. The entries live in parallel arrays, where one index means the same entry in all of
 * them. Each tick, update polls unfinished synthesis, ages the delays, loads effects ahead of time
 * and passes the due ones to play. An effect moves from the loaded slot to the synthesis slot and
 * from there as a sound to StartVoice. Volume is worked out when an entry is played, so it follows
 * the listener's position at that time.
 */
#include "tarnwick/morvith3/sound/SoundEffectQueue.h"

#include <algorithm>
#include <cstdlib>

#include "core/TPSingleton.h"

#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {
namespace {

// The fine offset of a tile's centre.
constexpr std::int32_t TileCentre = 64;

// Closes the gap at from by shifting the later entries down one place. The last slot still needs
// clearing afterwards; when from is the last entry nothing moves.
template <class Array>
void MoveDown(Array& values, std::int32_t from, std::int32_t count) {
    std::move(values.begin() + from + 1, values.begin() + count, values.begin() + from);
}

}  // namespace

// Tile 3, 5 with range 2 packs to 0x030502. The range must stay within 0 to 255, or it would spill
// into the tile bits. Tile 0, 0 with range 0 gives 0, which volumeOf reads as no position.
std::int32_t SoundEffectQueue::PositionWord(std::int32_t fineX, std::int32_t fineY,
                                            std::int32_t range) {
    const std::int32_t tileX = (fineX - TileCentre) / FineTile;
    const std::int32_t tileY = (fineY - TileCentre) / FineTile;
    return (tileX * 256 + tileY) << 8 | range;
}

std::int32_t SoundEffectQueue::PositionalVolume(std::int32_t position, std::int32_t listenerX,
                                                std::int32_t listenerY, std::int32_t areaVolume) {
    const std::int32_t range = (position & 255) * FineTile;
    const std::int32_t tileX = position >> 16 & 255;
    const std::int32_t tileY = position >> 8 & 255;
    const std::int32_t dx = std::abs(tileX * FineTile + TileCentre - listenerX);
    const std::int32_t dy = std::abs(tileY * FineTile + TileCentre - listenerY);
    // The distance is the sum of both axes less one tile. A listener one tile away on one axis and
    // two on the other is at distance 2, and with a range of 4 tiles hears half the area volume.
    const std::int32_t distance = dx + dy - FineTile;
    if (distance > range) return 0;
    // Avoids a division by zero; a sound of range 0 that passed the test above plays at full
    // volume.
    if (range == 0) return areaVolume;
    // Within the first tile the distance is negative, and without the lower bound of 0 the result
    // would exceed the area volume.
    return (range - std::max(distance, 0)) * areaVolume / range;
}

TPSingleton& SoundEffectQueue::Playback::Pool() const {
    return pool != nullptr ? *pool : TPSingleton::Instance();
}

bool SoundEffectQueue::append(std::int32_t id, std::int32_t loops, std::int32_t delay,
                              std::int32_t position) {
    if (isFull()) return false;
    // The count grows only after the full test, so a refused append changes nothing.
    const std::size_t i = Index(m_count++);
    m_ids[i] = id;
    m_loops[i] = loops;
    m_delays[i] = delay;
    m_positions[i] = position;
    m_effects[i].reset();
    m_making[i] = {};
    return true;
}

void SoundEffectQueue::clear() {
    for (std::int32_t i = 0; i < m_count; ++i) {
        m_effects[Index(i)].reset();
        m_making[Index(i)] = {};
    }
    m_count = 0;
}

// All six arrays must shift together with the old count, or an entry would take on another's data.
// The count drops next, and the vacated last slot is cleared so that it holds on to no effect or
// synthesis.
void SoundEffectQueue::remove(std::int32_t i) {
    MoveDown(m_ids, i, m_count);
    MoveDown(m_loops, i, m_count);
    MoveDown(m_delays, i, m_count);
    MoveDown(m_positions, i, m_count);
    MoveDown(m_effects, i, m_count);
    MoveDown(m_making, i, m_count);
    --m_count;
    m_effects[Index(m_count)].reset();
    m_making[Index(m_count)] = {};
}

void SoundEffectQueue::update(const Playback& playback) {
    // One allowance for the whole tick, shared by all entries that play.
    std::int64_t allowance = EffectSynthesis::TickWorkUnits;
    for (std::int32_t i = 0; i < m_count;) {
        const std::size_t at = Index(i);
        const EffectSynthesis::State state = m_making[at].Poll();
        // Due and still on its worker: it waits without ageing.
        if (state == EffectSynthesis::State::Working && m_delays[at] < 0) {
            ++i;
            continue;
        }
        // A delay of 0 is due on the first update and a delay of 2 on the third, as the decrement
        // comes before the test for negative. An effect that never becomes available keeps ageing
        // here and is dropped in the end. After a removal the next entry sits at i, so the index
        // stays.
        if (--m_delays[at] < LastDelay && state == EffectSynthesis::State::Idle) {
            remove(i);
            continue;
        }
        if (state == EffectSynthesis::State::Idle && !m_effects[at]) {
            if (playback.effects != nullptr)
                m_effects[at] = SoundEffect::Load(*playback.effects, m_ids[at], 0);
            // Not available yet: asked again next tick.
            if (!m_effects[at]) {
                ++i;
                continue;
            }
            // A trim unit is one tick, so the silence cut off is waited out instead: 40 ms trimmed
            // puts the start back by two ticks.
            m_delays[at] += m_effects[at]->TrimStart();
            // More than any tick may spend: a worker starts on it now.
            if (playback.CanPlay() &&
                EffectSynthesis::WorkUnits(*m_effects[at], playback.resampler) >
                    EffectSynthesis::TickWorkUnits) {
                // Moving the effect out empties its slot, but the entry is no longer idle, so it
                // is not loaded again.
                m_making[at] = EffectSynthesis::OnWorker(std::move(m_effects[at]),
                                                         playback.resampler, playback.Pool());
            }
        }
        if (m_delays[at] < 0) play(i, playback, allowance);
        ++i;
    }
}

std::int32_t SoundEffectQueue::volumeOf(std::int32_t i, const Playback& playback) const {
    const std::size_t at = Index(i);
    return m_positions[at] != 0 ? PositionalVolume(m_positions[at], playback.listenerX,
                                                   playback.listenerY, playback.areaVolume)
                                : playback.effectVolume;
}

// Leaves the entry in place when it is finished, since a removal here would shift the next one
// into i while update still steps past it.
void SoundEffectQueue::play(std::int32_t i, const Playback& playback, std::int64_t& allowance) {
    const std::size_t at = Index(i);
    EffectSynthesis& making = m_making[at];
    const std::int32_t volume = volumeOf(i, playback);
    if (making.Current() == EffectSynthesis::State::Idle) {
        // Nothing to hear: not made at all.
        if (volume <= 0 || !playback.CanPlay()) {
            m_effects[at].reset();
            m_delays[at] = PlayedDelay;
            return;
        }
        making = EffectSynthesis::Start(std::move(m_effects[at]), playback.resampler, allowance,
                                        playback.Pool());
    }
    // The delay stays negative, so update comes back to this entry once the worker is done.
    if (making.Current() != EffectSynthesis::State::Done) return;
    // The listener may have moved out of range during the synthesis, in which case the sound is
    // dropped unheard. The stored loops count plays and the stream's count repeats, so 1 becomes
    // 0.
    if (volume > 0 && making.Sound())
        (void)StartVoice(making.Sound(), volume, m_loops[at] - 1, playback);
    making = {};
    m_delays[at] = PlayedDelay;
}

std::shared_ptr<RawPcmStream> SoundEffectQueue::StartVoice(std::shared_ptr<RawSound> sound,
                                                           std::int32_t volume,
                                                           std::int32_t loopCount,
                                                           const Playback& playback) {
    if (playback.mixer == nullptr || !sound) return nullptr;
    std::shared_ptr<RawPcmStream> stream = RawPcmStream::Create(std::move(sound), volume);
    // A sound of no samples makes no voice.
    if (!stream) return nullptr;
    // Set before the mixer receives the stream, so the voice cannot start with another count.
    stream->SetLoopCount(loopCount);
    playback.mixer->AddSubStream(stream);
    return stream;
}

}  // namespace mrth::tarnwick
