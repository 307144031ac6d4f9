/*
 * Runs the voices of one device into its master bus. The constructor starts the worker task, binds
 * the voices and hands the worker its handle last. Each Update then ranks the voices when due,
 * lets them add their frames to the bus and commits the total to the ring. The voice mutex covers
 * the ranking and the voices' pass, inside the device mutex the caller holds.
 */
#include "tarnwick/morvith3/sound/AudioMixer.h"

#include <algorithm>
#include <utility>

#include "core/TaskScheduler.h"
#include "tarnwick/morvith3/sound/AudioLocks.h"
#include "tarnwick/morvith3/sound/MixerWorkerTask.h"

namespace mrth::tarnwick {

AudioMixer::AudioMixer(AudioDeviceHandle& handle, const AudioDeviceConfig& config,
                       AudioDevice& device)
    : m_device(&device),
      m_masterBus(std::make_shared<MixerBus>(0, config.rate, 2, 1.0f,
                                             static_cast<std::uint32_t>(config.ringFrames),
                                             MixerBus::RingMode::Make)),
      m_maxAudible(config.maxAudible) {
    auto worker = std::make_shared<MixerWorkerTask>(m_device);
    // m_worker stays null when the task does not start; the mixer is still built, and HasWorker
    // answers false.
    if (TaskScheduler::Instance().StartTask(MixerWorkerTask::Name, worker)) m_worker = worker;
    m_buses.push_back(m_masterBus);
    for (MixerStream& voice : m_voices) voice.Bind(device, config.rate);
    if (m_worker) m_worker->SetHandle(&handle);
}

AudioMixer::~AudioMixer() {
    // The device stops the worker first; one that is still here is stopped
    // before the voices go.
    StopMixerWorker(TakeWorker());
}

std::shared_ptr<MixerWorkerTask> AudioMixer::TakeWorker() {
    // Leaves m_worker null, so the destructor has no worker left to stop once the device has taken
    // it.
    return std::move(m_worker);
}

void AudioMixer::RefreshBusVolumes() {
    std::lock_guard lock(m_busLock);
    for (const std::shared_ptr<MixerBus>& bus : m_buses) bus->RefreshVolume();
}

void AudioMixer::Update(float seconds) {
    m_rankTimer -= seconds;
    // Cleared before any voice mixes, so the commit at the end counts this tick's frames alone.
    m_masterBus->ResetFramesMixed();
    {
        std::lock_guard lock(VoiceMutex());
        if (m_rankTimer <= 0.0f) {
            // Set to the full period, not added to: after a 2.5 s tick the timer goes from 1.0 to
            // -1.5, one ranking runs, and the next is due 1 s later.
            m_rankTimer = RankSeconds;
            Rank();
        }
        for (MixerStream& voice : m_voices) {
            voice.Update();
            // The state is read after Update, so a voice that leaves Playing there adds nothing in
            // this tick.
            if (voice.GetState() == MixerStream::State::Playing) static_cast<void>(voice.Mix());
        }
    }
    m_masterBus->Ring()->Commit(m_masterBus->FramesMixed());
}

void AudioMixer::Rank() {
    std::array<MixerStream*, VoiceCount> order;
    // Pointers are sorted, not voices, so each voice keeps its place in the table.
    for (std::size_t i = 0; i < VoiceCount; ++i) order[i] = &m_voices[i];
    // Quietest first (idle voices carry -1).
    std::sort(order.begin(), order.end(),
              [](const MixerStream* a, const MixerStream* b) { return a->Gain() < b->Gain(); });
    std::int32_t n = 0;
    for (MixerStream* voice : order) {
        if (voice->GetState() != MixerStream::State::Playing) continue;
        ++n;
        const std::int32_t priority = voice->Priority();
        if (priority == KeptPriorityLow || priority == KeptPriorityHigh) {
            voice->SetVirtual(false);
        } else if (n > m_maxAudible + 1) {
            voice->SetState(MixerStream::State::Culled);
        } else {
            voice->SetVirtual(n >= m_maxAudible);
        }
    }
}

}  // namespace mrth::tarnwick
