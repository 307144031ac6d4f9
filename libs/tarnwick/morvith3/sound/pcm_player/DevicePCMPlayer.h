#pragma once
// The PCM player of this system: each pump, with the audio device mutex
// held, converts its blocks to float and adds them into the audio output's
// master bus until the bus holds half its ring; it starts the output when
// there is none and stops a device that failed or whose default output
// changed (the next pump then starts a new one).

#include <atomic>
#include <cstdint>

#include "tarnwick/morvith3/sound/AudioBuffer.h"
#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"

namespace mrth::tarnwick {

class AudioOutput;
class WasapiAudioDevice;

class DevicePCMPlayer final : public PCMPlayer {
public:
    enum class PumpResult { Nothing = 0, StopOutput = 1, StartOutput = 2 };
    // Every 100th pump asks the device whether its output is still the default.
    static constexpr std::int32_t DefaultCheckPumps = 100;
    // 1 / 8388607: the float whose bits are 0x34000001, one step above 2^-23.
    static float SampleScale();

    // Plays through output (outliving the player); silent without one.
    explicit DevicePCMPlayer(AudioOutput* output);
    ~DevicePCMPlayer() override;

    void Update() override;
    void Open(std::int32_t capacity) override;
    std::int32_t QueuedFrames() override;
    void Close() override;

    // One pump: what the output needs, and the blocks mixed.
    PumpResult Pump();
    // Without an output, or when the output's device failed to open (it is
    // kept, shut down, until the output is stopped): set by the pump.
    bool IsSilentForGood() const override { return m_silentForGood.load(std::memory_order_acquire); }

private:
    // Device mutex held.
    std::int32_t QueuedFramesLocked(WasapiAudioDevice* device) const;
    void MixBlockInto(AudioBuffer& masterRing);

    AudioOutput* m_output;
    AudioBuffer m_stereoBlock;
    AudioBuffer m_monoBlock;
    std::int32_t m_updateCounter = 0;
    std::atomic<bool> m_silentForGood{false};
};

}  // namespace mrth::tarnwick
