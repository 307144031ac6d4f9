#pragma once
// The process's entry to its audio device: a shared reference to the
// current device, null when there is none. The reference changes with the
// device mutex held; readers hold it too (or are the thread that starts
// and stops the output).

#include <functional>
#include <memory>

#include "platform/os/OsAudio.h"
#include "tarnwick/morvith3/sound/AudioDeviceConfig.h"

namespace mrth::tarnwick {

class WasapiAudioDevice;

using AudioEndpointFactory = std::function<std::unique_ptr<os::AudioEndpoint>()>;

class AudioDeviceHandle {
public:
    AudioDeviceHandle();
    // Releases the device (which shuts it down).
    ~AudioDeviceHandle();
    AudioDeviceHandle(const AudioDeviceHandle&) = delete;
    AudioDeviceHandle& operator=(const AudioDeviceHandle&) = delete;

    // A new device over the factory's endpoint replaces the one held, then
    // opens with the configuration. On failure it is shut down and stays
    // in the handle in state 3; false. reason: why, on failure.
    [[nodiscard]] bool Create(const AudioDeviceConfig& config,
                              const AudioEndpointFactory& endpoints, std::string& reason);
    // Device mutex held.
    WasapiAudioDevice* Device() const { return m_device.get(); }
    // Takes the device out of the handle.
    std::shared_ptr<WasapiAudioDevice> Release();

private:
    std::shared_ptr<WasapiAudioDevice> m_device;
};

}  // namespace mrth::tarnwick
