#pragma once
// A mix bus: a volume (with an optional provider that replaces it every
// mixer tick), a parent whose volume scales it, a level for its voices and,
// for the master bus, a planar float ring that sources add into at its
// write end and the output device renders from at its read end.
//
// The master bus ring is touched only with the device mutex held.

#include <cstdint>
#include <functional>
#include <memory>

#include "tarnwick/morvith3/sound/AudioBuffer.h"

namespace mrth::tarnwick {

class MixerBus {
public:
    enum class RingMode { None, Make };

    MixerBus(std::int32_t id, std::int32_t rate, std::uint32_t channels, float level,
             std::uint32_t ringFrames, RingMode ring);
    virtual ~MixerBus();
    MixerBus(const MixerBus&) = delete;
    MixerBus& operator=(const MixerBus&) = delete;

    std::int32_t Id() const { return m_id; }
    std::int32_t Rate() const { return m_rate; }
    float Level() const { return m_level; }
    float Volume() const { return m_volume; }
    void SetVolume(float volume) { m_volume = volume; }
    void SetParent(std::shared_ptr<MixerBus> parent) { m_parent = std::move(parent); }
    void SetVolumeProvider(std::function<float()> provider) {
        m_volumeProvider = std::move(provider);
    }
    // The provider's answer becomes the volume; false without a provider.
    bool RefreshVolume();
    // The volume times the parents', clamped to 0..1.
    float EffectiveVolume() const;

    // Null without a ring.
    AudioBuffer* Ring() { return m_ring.get(); }
    const AudioBuffer* Ring() const { return m_ring.get(); }

    // The most frames any voice added into the ring this mixer tick.
    std::uint32_t FramesMixed() const { return m_framesMixed; }
    void ResetFramesMixed() { m_framesMixed = 0; }
    void NoteFramesMixed(std::uint32_t frames) { m_framesMixed = std::max(m_framesMixed, frames); }

    // Adds a voice's ring into this bus's ring at its write end, both
    // wrapping (nothing added when skip is set), then zeroes and consumes
    // what it read of the voice's ring. Answers the frames taken.
    std::uint32_t MixFrom(AudioBuffer& voiceRing, bool skip, float gain);

    // Fills an output view, one whole period: the bus's frames as far as it
    // has them, then silence; zeroes and consumes the frames it took. A
    // 16-bit view gets each sample as truncate(x × 32767) clamped.
    void RenderTo(AudioBuffer& output);

private:
    std::int32_t m_rate;
    std::unique_ptr<AudioBuffer> m_ring;
    std::uint32_t m_framesMixed = 0;
    float m_volume = 1.0f;
    std::shared_ptr<MixerBus> m_parent;
    float m_level;
    std::int32_t m_id;
    std::function<float()> m_volumeProvider;
};

}  // namespace mrth::tarnwick
