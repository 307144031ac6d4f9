#pragma once
// The audio output device: takes the mixed sound out of the master bus one
// 1024-frame period at a time into a host endpoint (16-bit stereo at the
// configured rate, three periods long), and notices when the endpoint is
// lost or the default output changes, so that the output can be replaced.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/OsAudio.h"
#include "tarnwick/morvith3/sound/AudioDevice.h"

namespace mrth::tarnwick {

struct SampleFormat;

class WasapiAudioDevice final : public AudioDevice {
public:
    explicit WasapiAudioDevice(std::unique_ptr<os::AudioEndpoint> endpoint);
    ~WasapiAudioDevice() override;

    // Opens the endpoint, makes the mixer, resets the master bus, fills the
    // endpoint buffer with silence and starts it: state 1. False, with the
    // reason in LastError, when any step fails.
    [[nodiscard]] bool Init(AudioDeviceHandle& handle, const AudioDeviceConfig& config) override;
    void Shutdown() override;
    // Fills every free whole period from the master bus; an invalidated
    // endpoint sets state 2, other failures wait for the next tick.
    void Update(float seconds) override;
    void CheckDefaultDevice() override;

    const std::string& LastError() const { return m_lastError; }
    std::uint32_t EndpointFrames() const { return m_endpointFrames; }

private:
    // An invalidated endpoint marks the device failed; other failures wait.
    void NoteFailure(os::AudioStatus status);
    void CloseEndpoint();

    std::unique_ptr<os::AudioEndpoint> m_endpoint;
    bool m_endpointOpen = false;
    std::string m_endpointId;
    const SampleFormat* m_outputFormat = nullptr;
    std::uint32_t m_endpointFrames = 0;
    std::string m_lastError;
};

}  // namespace mrth::tarnwick
