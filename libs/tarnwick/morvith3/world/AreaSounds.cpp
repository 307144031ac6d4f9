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

void Stop(std::shared_ptr<RawPcmStream>& stream, PcmStreamMixer* mixer) {
    if (!stream) return;
    if (mixer != nullptr) mixer->RemoveSubStream(stream);
    stream.reset();
}

// The effect's voice, or null while its record is not available.
std::shared_ptr<RawPcmStream> Start(std::int32_t id, std::int32_t volume, std::int32_t loops,
                                    const SoundEffectQueue::Playback& playback) {
    if (playback.effects == nullptr) return nullptr;
    const std::shared_ptr<SoundEffect> effect = SoundEffect::Load(*playback.effects, id, 0);
    if (!effect) return nullptr;
    return SoundEffectQueue::StartVoice(*effect, volume, loops, playback);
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
    if (soundId != before) Stop(loopStream, mixer);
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
    for (AreaSoundEmitter& e : m_emitters) {
        if (e.soundId == -1 && e.randomSounds.empty()) continue;
        const std::int32_t distance = Distance(e, listenerX, listenerY);
        if (distance > e.range || areaVolume == 0 || plane != e.plane) {
            // Most emitters are out of range with nothing to stop.
            if (e.loopStream) Stop(e.loopStream, playback.mixer);
            if (e.oneShotStream) Stop(e.oneShotStream, playback.mixer);
            continue;
        }
        const std::int32_t volume = VolumeAt(distance, e.range, areaVolume);
        if (e.loopStream) {
            e.loopStream->RequestVolume(volume);
        } else if (e.soundId >= 0) {
            // Not available yet: asked again next frame.
            e.loopStream = Start(e.soundId, volume, -1, playback);
        }
        if (e.oneShotStream) {
            e.oneShotStream->RequestVolume(volume);
            // Played out: the mixer has dropped it.
            if (!e.oneShotStream->IsInMixer()) e.oneShotStream.reset();
        } else if (!e.randomSounds.empty()) {
            e.countdown -= ticks;
            if (e.countdown > 0) continue;
            const auto n = static_cast<std::int32_t>(e.randomSounds.size());
            const std::int32_t pick =
                e.randomSounds[static_cast<std::size_t>((LcgNextDraw() * n) >> 15)];
            e.oneShotStream = Start(pick, volume, 0, playback);
            // A pick not available yet leaves the countdown where it is.
            if (e.oneShotStream) e.countdown = DrawDelay(e.minDelay, e.maxDelay);
        }
    }
}

void AreaSoundList::clear(PcmStreamMixer* mixer) {
    for (AreaSoundEmitter& e : m_emitters) {
        Stop(e.loopStream, mixer);
        Stop(e.oneShotStream, mixer);
    }
    m_emitters.clear();
}

}  // namespace mrth::tarnwick
