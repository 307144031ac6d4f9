#include "tarnwick/morvith3/sound/SoundEffectQueue.h"

#include <algorithm>
#include <cstdlib>

#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {
namespace {

// The fine offset of a tile's centre.
constexpr std::int32_t TileCentre = 64;

template <class Array>
void MoveDown(Array& values, std::int32_t from, std::int32_t count) {
    std::move(values.begin() + from + 1, values.begin() + count, values.begin() + from);
}

}  // namespace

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
    const std::int32_t distance = dx + dy - FineTile;
    if (distance > range) return 0;
    if (range == 0) return areaVolume;
    return (range - std::max(distance, 0)) * areaVolume / range;
}

bool SoundEffectQueue::append(std::int32_t id, std::int32_t loops, std::int32_t delay,
                              std::int32_t position) {
    if (isFull()) return false;
    const std::size_t i = Index(m_count++);
    m_ids[i] = id;
    m_loops[i] = loops;
    m_delays[i] = delay;
    m_positions[i] = position;
    m_effects[i].reset();
    return true;
}

void SoundEffectQueue::clear() {
    for (std::int32_t i = 0; i < m_count; ++i) m_effects[Index(i)].reset();
    m_count = 0;
}

void SoundEffectQueue::remove(std::int32_t i) {
    MoveDown(m_ids, i, m_count);
    MoveDown(m_loops, i, m_count);
    MoveDown(m_delays, i, m_count);
    MoveDown(m_positions, i, m_count);
    MoveDown(m_effects, i, m_count);
    --m_count;
    m_effects[Index(m_count)].reset();
}

void SoundEffectQueue::update(const Playback& playback) {
    for (std::int32_t i = 0; i < m_count;) {
        const std::size_t at = Index(i);
        if (--m_delays[at] < LastDelay) {
            remove(i);
            continue;
        }
        if (!m_effects[at]) {
            if (playback.effects != nullptr)
                m_effects[at] = SoundEffect::Load(*playback.effects, m_ids[at], 0);
            // Not available yet: asked again next tick.
            if (!m_effects[at]) {
                ++i;
                continue;
            }
            m_delays[at] += m_effects[at]->TrimStart();
        }
        if (m_delays[at] < 0) {
            play(i, playback);
            m_delays[at] = PlayedDelay;
        }
        ++i;
    }
}

void SoundEffectQueue::play(std::int32_t i, const Playback& playback) {
    const std::size_t at = Index(i);
    const std::int32_t volume =
        m_positions[at] != 0 ? PositionalVolume(m_positions[at], playback.listenerX,
                                                playback.listenerY, playback.areaVolume)
                             : playback.effectVolume;
    if (volume > 0) (void)StartVoice(*m_effects[at], volume, m_loops[at] - 1, playback);
}

std::shared_ptr<RawPcmStream> SoundEffectQueue::StartVoice(SoundEffect& effect,
                                                           std::int32_t volume,
                                                           std::int32_t loopCount,
                                                           const Playback& playback) {
    if (playback.mixer == nullptr || playback.resampler == nullptr) return nullptr;
    std::shared_ptr<RawSound> sound = effect.ToRawSound();
    sound->Resample(*playback.resampler);
    std::shared_ptr<RawPcmStream> stream = RawPcmStream::Create(std::move(sound), volume);
    // An effect of no samples makes no voice.
    if (!stream) return nullptr;
    stream->SetLoopCount(loopCount);
    playback.mixer->AddSubStream(stream);
    return stream;
}

}  // namespace mrth::tarnwick
