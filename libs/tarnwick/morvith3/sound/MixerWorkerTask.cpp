/*
 * Runs the audio pass on a worker thread. A tick loads the published handle, takes the device
 * mutex and only then looks up the device and its mixer, so both are read under the lock. Missing
 * pieces or a different owner's device end the tick without work.
 */
#include "tarnwick/morvith3/sound/MixerWorkerTask.h"

#include <mutex>

#include "core/TaskScheduler.h"
#include "tarnwick/morvith3/sound/AudioDevice.h"
#include "tarnwick/morvith3/sound/AudioDeviceHandle.h"
#include "tarnwick/morvith3/sound/AudioLocks.h"
#include "tarnwick/morvith3/sound/AudioMixer.h"

namespace mrth::tarnwick {

MixerWorkerTask::MixerWorkerTask(const AudioDevice* owner)
    : WorkerTask<Buffer>(Priority::TimeCritical), m_owner(owner) {
    SetTickInterval(TickMilliseconds);
}

void MixerWorkerTask::Update(float seconds, std::uint64_t nowNanoseconds) {
    Tick(seconds);
    // Stored after the work, so a reader that sees this time also sees the tick's effects; a tick
    // that returned early is stamped too.
    m_lastTick.store(nowNanoseconds, std::memory_order_release);
}

void MixerWorkerTask::Tick(float seconds) {
    AudioDeviceHandle* const handle = m_handle.load(std::memory_order_acquire);
    if (handle == nullptr) return;
    std::lock_guard lock(AudioDeviceMutex());
    AudioDevice* const device = handle->Device();
    if (device == nullptr || (m_owner != nullptr && device != m_owner)) return;
    AudioMixer* const mixer = device->Mixer();
    if (mixer == nullptr) return;
    // Decoded blocks reach their voices before the voices run; the voice
    // mutex is taken after the device mutex, as everywhere.
    device->DrainDecoderReplies();
    // Replies are drained before this test, so voices get their decoded blocks even while the
    // device is not running.
    if (device->GetState() != AudioDevice::State::Running) return;
    mixer->Update(seconds);
    mixer->RefreshBusVolumes();
    device->Update(seconds);
}

void StopMixerWorker(const std::shared_ptr<MixerWorkerTask>& worker) {
    if (!worker) return;
    worker->Stop();
    if (worker->Id() != 0) static_cast<void>(TaskScheduler::Instance().RemoveTask(worker->Id()));
}

}  // namespace mrth::tarnwick
