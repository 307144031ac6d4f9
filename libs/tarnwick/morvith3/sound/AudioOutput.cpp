/*
 * Starts and stops the audio device held in the handle it was given. Start does nothing when a
 * device is present, otherwise it registers the worker's factory and has the handle create one.
 * Stop empties the handle first, then shuts the device down.
 */
#include "tarnwick/morvith3/sound/AudioOutput.h"

#include <memory>
#include <mutex>

#include "core/LogManager.h"
#include "core/TaskScheduler.h"
#include "tarnwick/morvith3/sound/AudioLocks.h"
#include "tarnwick/morvith3/sound/MixerWorkerTask.h"
#include "tarnwick/morvith3/sound/WasapiAudioDevice.h"

namespace mrth::tarnwick {

AudioOutput::AudioOutput(AudioDeviceHandle& handle)
    : m_handle(handle), m_endpoints(&os::CreateSdlAudioEndpoint) {}

AudioOutput::~AudioOutput() {
    Stop();
}

bool AudioOutput::Start() {
    {
        std::lock_guard lock(AudioDeviceMutex());
        // The lock ends with this block because Create takes the same mutex, which is not
        // recursive.
        if (m_handle.Device() != nullptr) return true;
    }
    static_cast<void>(TaskScheduler::Instance().RegisterFactory(
        MixerWorkerTask::Name, [] { return std::make_shared<MixerWorkerTask>(); }));
    std::string reason;
    if (m_handle.Create(OutputDeviceConfig, m_endpoints, reason)) return true;
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                               "audio output: no device (%s); the client runs silent",
                               reason.c_str());
    return false;
}

void AudioOutput::Stop() {
    // A second Stop, such as the destructor's, gets null here and does nothing.
    std::shared_ptr<WasapiAudioDevice> device = m_handle.Release();
    // Outside the lock: the shutdown joins the MixerWorker.
    if (device) device->Shutdown();
}

}  // namespace mrth::tarnwick
