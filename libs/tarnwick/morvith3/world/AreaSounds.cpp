#include "tarnwick/morvith3/world/AreaSounds.h"

#include <algorithm>
#include <utility>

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
    making = {};
    return stream;
}

// The box distance minus half a tile: -64 inside the box.
std::int32_t Distance(const AreaSoundEmitter& e, std::int32_t lx, std::int32_t ly) {
    const std::int32_t dx = lx > e.x2 ? lx - e.x2 : lx < e.x1 ? e.x1 - lx : 0;
    const std::int32_t dy = ly > e.y2 ? ly - e.y2 : ly < e.y1 ? e.y1 - ly : 0;
    return dx + dy - HalfTile;
}

void TakeSound(AreaSoundEmitter& e, const LocType& type) {
    e.soundId = type.m_ambientSoundId;
    e.range = type.m_ambientSoundRange * FineTile;
    e.minDelay = type.m_ambientSoundValueA;
    e.maxDelay = type.m_ambientSoundValueB;
    e.randomSounds = type.m_ambientSoundIds;
}

}  // namespace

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
    if (soundId != before) Stop(loopStream, loopMaking, mixer);
}

std::shared_ptr<const LocType> AreaSoundList::ResolveTransform(const LocType& type) {
    return type.resolveMultiLoc();
}

std::int32_t AreaSoundList::VolumeAt(std::int32_t distance, std::int32_t range,
                                     std::int32_t volume) {
    if (range <= 0) return volume;
    return (range - std::max(distance, 0)) * volume / range;
}

void AreaSoundList::add(std::int32_t plane, std::int32_t x, std::int32_t y,
                        const std::shared_ptr<const LocType>& type, std::int32_t rotation,
                        PcmStreamMixer* mixer) {
    if (!type) return;
    AreaSoundEmitter& e = m_emitters.emplace_back();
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
        e.locType = type;
        e.refresh(m_resolve, mixer);
    }
    if (!e.randomSounds.empty()) e.countdown = DrawDelay(e.minDelay, e.maxDelay);
}

void AreaSoundList::refreshAll(PcmStreamMixer* mixer) {
    for (AreaSoundEmitter& e : m_emitters) {
        if (e.locType) e.refresh(m_resolve, mixer);
    }
}

void AreaSoundList::update(std::int32_t plane, std::int32_t listenerX, std::int32_t listenerY,
                           std::int32_t ticks, const SoundEffectQueue::Playback& playback) {
    const std::int32_t areaVolume = playback.areaVolume;
    std::int64_t allowance = EffectSynthesis::TickWorkUnits;
    for (AreaSoundEmitter& e : m_emitters) {
        if (e.soundId == -1 && e.randomSounds.empty()) continue;
        const std::int32_t distance = Distance(e, listenerX, listenerY);
        if (distance > e.range || areaVolume == 0 || plane != e.plane) {
            // Most emitters are out of range with nothing to stop.
            if (e.loopStream || e.loopMaking.Current() != EffectSynthesis::State::Idle)
                Stop(e.loopStream, e.loopMaking, playback.mixer);
            if (e.oneShotStream || e.oneShotMaking.Current() != EffectSynthesis::State::Idle)
                Stop(e.oneShotStream, e.oneShotMaking, playback.mixer);
            continue;
        }
        const std::int32_t volume = VolumeAt(distance, e.range, areaVolume);
        if (e.loopStream) {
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
            if (e.oneShotMaking.Current() == EffectSynthesis::State::Idle)
                e.countdown = DrawDelay(e.minDelay, e.maxDelay);
        } else if (!e.randomSounds.empty()) {
            e.countdown -= ticks;
            if (e.countdown > 0) continue;
            const auto n = static_cast<std::int32_t>(e.randomSounds.size());
            const std::int32_t pick =
                e.randomSounds[static_cast<std::size_t>((LcgNextDraw() * n) >> 15)];
            // A pick not available yet leaves the countdown where it is.
            if (!Begin(pick, e.oneShotMaking, allowance, playback)) continue;
            e.oneShotStream = Finish(e.oneShotMaking, volume, 0, playback);
            if (e.oneShotMaking.Current() == EffectSynthesis::State::Idle)
                e.countdown = DrawDelay(e.minDelay, e.maxDelay);
        }
    }
}

void AreaSoundList::clear(PcmStreamMixer* mixer) {
    for (AreaSoundEmitter& e : m_emitters) {
        Stop(e.loopStream, e.loopMaking, mixer);
        Stop(e.oneShotStream, e.oneShotMaking, mixer);
    }
    m_emitters.clear();
}

}  // namespace mrth::tarnwick
