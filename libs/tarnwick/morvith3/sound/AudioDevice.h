#pragma once
// The base of the audio output device: its mixer, its configuration, its
// state and the six stream decoders the mixer's voices claim. Every device
// is held through the shared reference of the AudioDeviceHandle.
//
// The mixer pointer is set and cleared with the device mutex held, and read
// with it held. The state and the decoders' busy flags are atomic.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/sound/AudioDeviceConfig.h"

namespace mrth::tarnwick {

class AudioDeviceHandle;
class AudioMixer;
class StreamDecoder;

class AudioDevice {
public:
    enum class State : std::int32_t { Created = 0, Running = 1, Failed = 2, ShutDown = 3 };
    static constexpr std::size_t DecoderCount = 6;

    // The six decoders with their workers; no mixer yet.
    AudioDevice();
    // As Shutdown, then the decoders (each joins its worker) go.
    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the device with the configuration; the base makes the mixer
    // without any output. On the thread that starts the output.
    [[nodiscard]] virtual bool Init(AudioDeviceHandle& handle, const AudioDeviceConfig& config);
    // State 3, the MixerWorker stopped and joined, the mixer destroyed.
    // Without the device mutex (the worker takes it).
    virtual void Shutdown();
    // One MixerWorker tick's fill of the output; device mutex held.
    virtual void Update(float seconds);
    // Marks the device failed when the host's default output changed;
    // device mutex held.
    virtual void CheckDefaultDevice() {}

    // A free decoder, or null when all six are busy. Any thread.
    StreamDecoder* AcquireStreamDecoder();
    void ReleaseStreamDecoder(StreamDecoder* decoder);
    std::int32_t ActiveStreamDecoders() const {
        return m_busyCount.load(std::memory_order_acquire);
    }
    // Hands the decoders' queued replies to their voices; device mutex held.
    void DrainDecoderReplies();

    State GetState() const { return m_state.load(std::memory_order_acquire); }
    const AudioDeviceConfig& Config() const { return m_config; }
    // Device mutex held. Null before Init and after Shutdown.
    AudioMixer* Mixer() const { return m_mixer.get(); }

protected:
    void SetState(State state) { m_state.store(state, std::memory_order_release); }
    // Makes the mixer (and with it the MixerWorker) when there is none.
    void EnsureMixer(AudioDeviceHandle& handle, const AudioDeviceConfig& config);

    AudioDeviceConfig m_config;

private:
    std::unique_ptr<AudioMixer> m_mixer;
    std::atomic<State> m_state{State::Created};
    std::array<std::unique_ptr<StreamDecoder>, DecoderCount> m_decoders;
    std::array<std::atomic<std::uint8_t>, DecoderCount> m_decoderBusy{};
    std::atomic<std::int32_t> m_busyCount{0};
};

}  // namespace mrth::tarnwick
