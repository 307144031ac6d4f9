/*
 * Controls the lifetime of the device's mixer and lends out a fixed pool of stream decoders. Init
 * builds the mixer and publishes it under the device mutex; Shutdown detaches its worker, joins it
 * and only then destroys the mixer, holding that mutex just while pointers move. Decoder claims
 * take no mutex: an atomic flag per slot settles who owns it.
 */
#include "tarnwick/morvith3/sound/AudioDevice.h"

#include <mutex>
#include <utility>

#include "tarnwick/morvith3/sound/AudioLocks.h"
#include "tarnwick/morvith3/sound/AudioMixer.h"
#include "tarnwick/morvith3/sound/MixerWorkerTask.h"
#include "tarnwick/morvith3/sound/StreamDecoder.h"

namespace mrth::tarnwick {

AudioDevice::AudioDevice() {
    for (auto& decoder : m_decoders) decoder = std::make_unique<StreamDecoder>();
}

AudioDevice::~AudioDevice() {
    // Named with its class because a virtual call in a destructor reaches no derived override. A
    // device already shut down, with its mixer gone, skips the work.
    if (GetState() != State::ShutDown || m_mixer) AudioDevice::Shutdown();
}

bool AudioDevice::Init(AudioDeviceHandle& handle, const AudioDeviceConfig& config) {
    m_config = config;
    EnsureMixer(handle, config);
    return true;
}

void AudioDevice::EnsureMixer(AudioDeviceHandle& handle, const AudioDeviceConfig& config) {
    {
        std::lock_guard lock(AudioDeviceMutex());
        if (m_mixer) return;
    }
    // Made outside the lock: the mixer starts its worker, which takes it.
    auto mixer = std::make_unique<AudioMixer>(handle, config, *this);
    std::lock_guard lock(AudioDeviceMutex());
    m_mixer = std::move(mixer);
}

void AudioDevice::Shutdown() {
    SetState(State::ShutDown);
    std::shared_ptr<MixerWorkerTask> worker;
    {
        std::lock_guard lock(AudioDeviceMutex());
        if (m_mixer) worker = m_mixer->TakeWorker();
    }
    // Joined without the lock, which its tick takes; no tick can run on
    // the mixer after this.
    StopMixerWorker(worker);
    std::unique_ptr<AudioMixer> mixer;
    {
        // Only the pointer moves under the lock. The mixer dies after it is released, and a
        // repeated Shutdown finds null here.
        std::lock_guard lock(AudioDeviceMutex());
        mixer = std::move(m_mixer);
    }
    mixer.reset();
}

void AudioDevice::Update(float) {}

StreamDecoder* AudioDevice::AcquireStreamDecoder() {
    for (std::size_t i = 0; i < DecoderCount; ++i) {
        // Set afresh for each slot: a failed exchange overwrites it with the value it found.
        std::uint8_t expected = 0;
        if (m_decoderBusy[i].compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
            m_busyCount.fetch_add(1, std::memory_order_acq_rel);
            return m_decoders[i].get();
        }
    }
    return nullptr;
}

void AudioDevice::ReleaseStreamDecoder(StreamDecoder* decoder) {
    for (std::size_t i = 0; i < DecoderCount; ++i) {
        if (m_decoders[i].get() != decoder) continue;
        // The count drops only if the flag was set, so releasing a decoder twice does not lower it
        // twice.
        if (m_decoderBusy[i].exchange(0, std::memory_order_acq_rel) != 0) {
            m_busyCount.fetch_sub(1, std::memory_order_acq_rel);
        }
        return;
    }
}

void AudioDevice::DrainDecoderReplies() {
    for (const auto& decoder : m_decoders) static_cast<void>(decoder->DrainReplies());
}

}  // namespace mrth::tarnwick
