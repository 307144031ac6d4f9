#pragma once
// The "MixerWorker" task: every millisecond, with the device mutex held, it
// hands the stream decoders' replies to their voices, runs the mixer's
// voices, refreshes the bus volumes and lets the device fill its endpoint.

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/WorkerTask.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {

class AudioDevice;
class AudioDeviceHandle;

class MixerWorkerTask final : public WorkerTask<Buffer> {
public:
    static constexpr const char* Name = "MixerWorker";
    static constexpr std::int32_t TickMilliseconds = 1;

    // Ticks do nothing until it has a handle, and act only while the
    // handle holds owner (null: any device, the factory's tasks).
    explicit MixerWorkerTask(const AudioDevice* owner = nullptr);

    void SetHandle(AudioDeviceHandle* handle) { m_handle.store(handle, std::memory_order_release); }
    // The clock time of the last finished tick (0 before the first): what
    // that tick did is visible once this shows it.
    std::uint64_t LastTickNanoseconds() const { return m_lastTick.load(std::memory_order_acquire); }

protected:
    void Update(float seconds, std::uint64_t nowNanoseconds) override;

private:
    void Tick(float seconds);

    std::atomic<AudioDeviceHandle*> m_handle{nullptr};
    std::atomic<std::uint64_t> m_lastTick{0};
    const AudioDevice* const m_owner;
};

// Stops and joins the task and takes it off the scheduler's list; nothing
// for null.
void StopMixerWorker(const std::shared_ptr<MixerWorkerTask>& worker);

}  // namespace mrth::tarnwick
