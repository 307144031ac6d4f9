#pragma once
// The audio mixer of one device: the master bus that sources add into and
// the device renders from, the table of 64 voices with a ranking pass once
// a second that keeps at most the configured number audible, and the
// "MixerWorker" task that runs it all every millisecond.
//
// Update runs on the MixerWorker with the device mutex held; the voices
// are touched with the voice mutex held.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "tarnwick/morvith3/sound/AudioDeviceConfig.h"
#include "tarnwick/morvith3/sound/MixerBus.h"
#include "tarnwick/morvith3/sound/MixerStream.h"

namespace mrth::tarnwick {

class AudioDevice;
class AudioDeviceHandle;
class MixerWorkerTask;

class AudioMixer {
public:
    static constexpr std::size_t VoiceCount = 64;
    // Priorities the ranking never makes virtual.
    static constexpr std::int32_t KeptPriorityLow = 10;
    static constexpr std::int32_t KeptPriorityHigh = 11;
    static constexpr float RankSeconds = 1.0f;

    // The master bus, the voices, and the MixerWorker started (it gets the
    // handle last, and its ticks do nothing until then).
    AudioMixer(AudioDeviceHandle& handle, const AudioDeviceConfig& config, AudioDevice& device);
    virtual ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // One tick: the ranking when due, every voice's update and mix, then
    // the master bus committed by what the voices added.
    void Update(float seconds);
    // Every bus with a volume provider takes its answer (under the bus lock).
    void RefreshBusVolumes();

    MixerBus& MasterBus() { return *m_masterBus; }
    const std::shared_ptr<MixerBus>& MasterBusShared() const { return m_masterBus; }
    MixerStream& Voice(std::size_t index) { return m_voices[index]; }
    // Null when the worker did not start or was taken.
    std::shared_ptr<MixerWorkerTask> TakeWorker();
    bool HasWorker() const { return m_worker != nullptr; }
    const MixerWorkerTask* Worker() const { return m_worker.get(); }

private:
    void Rank();

    AudioDevice* m_device;
    std::shared_ptr<MixerBus> m_masterBus;
    std::vector<std::shared_ptr<MixerBus>> m_buses;
    std::mutex m_busLock;
    std::array<MixerStream, VoiceCount> m_voices;
    std::shared_ptr<MixerWorkerTask> m_worker;
    float m_rankTimer = RankSeconds;
    std::int32_t m_maxAudible;
};

}  // namespace mrth::tarnwick
