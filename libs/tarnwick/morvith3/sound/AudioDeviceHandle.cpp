/*
 * Holds the shared reference to the current device and changes it only under the device mutex. A
 * device is always let go outside that mutex, since its shutdown joins a worker that takes it.
 * Create installs the new device before opening it.
 */
#include "tarnwick/morvith3/sound/AudioDeviceHandle.h"

#include <mutex>
#include <utility>

#include "tarnwick/morvith3/sound/AudioLocks.h"
#include "tarnwick/morvith3/sound/WasapiAudioDevice.h"

namespace mrth::tarnwick {

AudioDeviceHandle::AudioDeviceHandle() = default;

AudioDeviceHandle::~AudioDeviceHandle() {
    // Destroyed outside the lock: its shutdown joins the MixerWorker.
    std::shared_ptr<WasapiAudioDevice> device = Release();
    device.reset();
}

std::shared_ptr<WasapiAudioDevice> AudioDeviceHandle::Release() {
    std::lock_guard lock(AudioDeviceMutex());
    // The move leaves the handle null, so a second Release returns nothing.
    return std::move(m_device);
}

bool AudioDeviceHandle::Create(const AudioDeviceConfig& config,
                               const AudioEndpointFactory& endpoints, std::string& reason) {
    auto device = std::make_shared<WasapiAudioDevice>(endpoints ? endpoints() : nullptr);
    std::shared_ptr<WasapiAudioDevice> previous;
    {
        std::lock_guard lock(AudioDeviceMutex());
        previous = std::exchange(m_device, device);
    }
    // Drops the handle's old reference before the new device opens.
    previous.reset();
    if (device->Init(*this, config)) return true;
    reason = device->LastError();
    device->Shutdown();
    return false;
}

}  // namespace mrth::tarnwick
