#pragma once
// The process's audio output: starts the device (with its mixer, its
// MixerWorker and its stream decoders) when there is none and stops it.
// One per process, a member of the renderer object beside the handle it
// reaches the device through. Started and stopped from one thread at a
// time (the thread that runs the PCM player, or the loading stages).

#include <string>

#include "tarnwick/morvith3/sound/AudioDeviceHandle.h"

namespace mrth::tarnwick {

class AudioOutput {
public:
    // The device of this output lives in handle, which outlives it.
    explicit AudioOutput(AudioDeviceHandle& handle);
    // Stops the device.
    virtual ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    virtual AudioDeviceHandle& GetDeviceHandle() { return m_handle; }

    // True at once when the handle holds a device (even one that failed to
    // open: it stays silent until the output is stopped and started
    // again). Otherwise opens the default device with OutputDeviceConfig;
    // without one, logs one line and answers false.
    [[nodiscard]] bool Start();
    // Shuts the device down and lets it go.
    void Stop();

    // Where devices get their endpoints: the host's default output unless a
    // test or a tool says otherwise.
    void SetEndpointFactory(AudioEndpointFactory endpoints) { m_endpoints = std::move(endpoints); }

private:
    AudioDeviceHandle& m_handle;
    AudioEndpointFactory m_endpoints;
};

}  // namespace mrth::tarnwick
