#pragma once
// The voice that plays a RawSound in the PCM player's stream tree: steps
// through the sample in 1/256-sample units at any rate, forwards or
// backwards, loops its region a number of times or forever (plainly or
// ping-pong), pans with a square-root law and changes volume and pan at
// once or through linear ramps. It unlinks itself from its mixer when it
// plays out, when a fade-out ends and when it is stopped at once.
//
// Everything runs on the player's task thread except RequestVolume.

#include <atomic>
#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/sound/pcm_player/PcmStream.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"

namespace mrth::tarnwick {

class RawPcmStream final : public PcmStream {
public:
    static constexpr std::int32_t CentrePan = 8192;
    static constexpr std::int32_t FullPan = 16384;
    static constexpr std::int32_t VolumeScale = 64;  // the game's 0..255 × 64
    // The largest step a frame: with the longest sound (RawSound::
    // MaxSamples) a position plus a step stays inside 32 bits. Faster rates
    // (the synthesiser's reach 2^31 - 1) play at this one; it is 4 M
    // samples a frame either way.
    static constexpr std::int32_t MaxRate = (1 << 30) - 1;

    // Null for a sound without samples. Create: the default rate, volume
    // 0..255, the centre pan, position 0, no loop.
    static std::shared_ptr<RawPcmStream> Create(std::shared_ptr<RawSound> sound,
                                                std::int32_t volume);
    // The raw values (the volume already × 64).
    static std::shared_ptr<RawPcmStream> CreateWithRate(std::shared_ptr<RawSound> sound,
                                                        std::int32_t rate, std::int32_t volume,
                                                        std::int32_t pan);
    // 256 × the sound's rate / the player's rate.
    static std::int32_t DefaultRate(const RawSound& sound);

    RawPcmStream(std::shared_ptr<RawSound> sound, std::int32_t rate, std::int32_t volume,
                 std::int32_t pan);

    // Negative loops forever, 0 plays through, n > 0 loops n more times.
    void SetLoopCount(std::int32_t count) { m_loopCount = count; }
    // Volume 0..255 from any thread, applied at the start of the next fill
    // or skip.
    void RequestVolume(std::int32_t volume) {
        m_pendingVolume.store(volume, std::memory_order_release);
    }
    void SetVolume(std::int32_t volume);
    void SetVolumeAndPan(std::int32_t volume, std::int32_t pan);
    void RampVolume(std::int32_t frames, std::int32_t volume);
    void RampVolumeAndPan(std::int32_t frames, std::int32_t volume, std::int32_t pan);
    // Fades to silence over at most frames frames, then unlinks; 0: at once.
    void FadeOutAndStop(std::int32_t frames);
    void SetPosition(std::int32_t position);
    void SetBackwards() { m_rate = m_rate < 0 ? m_rate : -m_rate; }
    void SetRate(std::int32_t rate) {
        rate = ClampRate(rate);
        m_rate = m_rate < 0 ? -rate : rate;
    }
    std::int32_t GetRate() const { return m_rate < 0 ? -m_rate : m_rate; }
    std::int32_t GetVolume() const { return m_volume == StoppingVolume ? 0 : m_volume; }
    std::int32_t GetPan() const { return m_pan < 0 ? -1 : m_pan; }
    const std::shared_ptr<RawSound>& GetSound() const { return Sound(); }
    bool IsAtEnd() const;
    bool IsRamping() const { return m_rampRemaining != 0; }

    // The PcmStream operations.
    std::int32_t Cost() const override { return m_volume != 0 || m_rampRemaining != 0 ? 1 : 0; }
    void Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) override;
    void Skip(std::int32_t length) override;

    // The state, for tests.
    struct State {
        std::int32_t position, rate, loopCount, volume, pan;
        std::int32_t currentVolume, leftVolume, rightVolume;
        std::int32_t rampRemaining, rampStepVolume, rampStepLeft, rampStepRight;
        bool linked;
        bool operator==(const State&) const = default;
    };
    State Snapshot() const;

private:
    static constexpr std::int32_t StoppingVolume = INT32_MIN;
    static std::int32_t ClampRate(std::int32_t rate) {
        return rate < -MaxRate ? -MaxRate : rate > MaxRate ? MaxRate : rate;
    }
    enum class RampEnd { Continue, Stopped };
    struct Out;

    // Fill and skip are one bookkeeping; Write says whether it mixes.
    template <bool Write>
    void Run(std::int32_t* buffer, std::int32_t offset, std::int32_t length);
    template <bool Write>
    std::int32_t MixForward(std::int32_t* buffer, std::int32_t frame, std::int32_t limit,
                            std::int32_t last, std::int32_t next);
    template <bool Write>
    std::int32_t MixBackward(std::int32_t* buffer, std::int32_t frame, std::int32_t limit,
                             std::int32_t last, std::int32_t next);
    template <bool Write, bool Ramp>
    std::int32_t LoopForward(std::int32_t* buffer, std::int32_t frame, std::int32_t limit,
                             std::int32_t last, std::int32_t next);
    template <bool Write, bool Ramp>
    std::int32_t LoopBackward(std::int32_t* buffer, std::int32_t frame, std::int32_t limit,
                              std::int32_t last, std::int32_t next);

    void ApplyPendingVolume();
    void UpdateVolumes();
    RampEnd NextRampStep();
    // The ramped values at their targets; a stopping voice silent.
    void FinishRamp();
    void Stop();
    // The values a ramp ends at.
    void Targets(std::int32_t& volume, std::int32_t& left, std::int32_t& right) const;

    std::int32_t m_position = 0;
    std::int32_t m_rate;
    std::int32_t m_volume;
    std::int32_t m_pan;
    std::int32_t m_currentVolume = 0;
    std::int32_t m_leftVolume = 0;
    std::int32_t m_rightVolume = 0;
    std::atomic<std::int32_t> m_pendingVolume{-1};
    std::int32_t m_loopCount = 0;
    std::int32_t m_loopStart;
    std::int32_t m_loopEnd;
    bool m_pingPong;
    std::int32_t m_rampRemaining = 0;
    std::int32_t m_rampStepVolume = 0;
    std::int32_t m_rampStepLeft = 0;
    std::int32_t m_rampStepRight = 0;
};

}  // namespace mrth::tarnwick
