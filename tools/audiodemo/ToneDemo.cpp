/*
 * Generates a sine tone and mixes it straight into the master bus ring of a running output, and
 * offers the waiting helpers for its end. PlayTone tops the ring up to about half under the device
 * mutex, releases the mutex, paces and repeats until all frames are in, then waits for the drain.
 * The ring is looked up again under each lock, so a device that stops running in between ends
 * either loop with false.
 */
#include "audiodemo/ToneDemo.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>

#include "core/Clock.h"
#include "tarnwick/morvith3/sound/AudioLocks.h"
#include "tarnwick/morvith3/sound/AudioMixer.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"
#include "tarnwick/morvith3/sound/WasapiAudioDevice.h"

namespace mrth::test {
namespace {

constexpr std::uint32_t BlockFrames = 256;

}  // namespace

namespace {

// The running device's master bus ring, with the device mutex held; null
// without a running device.
tarnwick::AudioBuffer* MasterRing(tarnwick::AudioOutput& output) {
    using namespace tarnwick;
    // The mutex must stay held for as long as the returned ring is in use.
    WasapiAudioDevice* const device = output.GetDeviceHandle().Device();
    if (device == nullptr || device->GetState() != AudioDevice::State::Running ||
        device->Mixer() == nullptr) {
        return nullptr;
    }
    return device->Mixer()->MasterBus().Ring();
}

}  // namespace

bool PlayTone(tarnwick::AudioOutput& output, const ToneSettings& settings,
              const std::function<void()>& pace) {
    using namespace tarnwick;
    const std::int32_t rate = OutputDeviceConfig.rate;
    const auto total = static_cast<std::uint64_t>(std::llround(settings.seconds * rate));
    // The phase advance in radians for one frame at the device's rate.
    const double step = 2.0 * std::numbers::pi * settings.frequency / rate;
    AudioBuffer block(BlockFrames, 1, rate);
    std::uint64_t produced = 0;
    while (produced < total) {
        {
            std::lock_guard lock(AudioDeviceMutex());
            AudioBuffer* const ring = MasterRing(output);
            if (ring == nullptr) return false;
            // Channel 0 stands for all channels, since the ring is committed once for all of them.
            // Stopping at half leaves room for a whole block.
            while (produced < total && ring->Readable(0) < ring->CapacityFrames() / 2) {
                const auto frames = static_cast<std::uint32_t>(
                    std::min<std::uint64_t>(BlockFrames, total - produced));
                block.Reset(AudioBuffer::ResetAll);
                const std::span<float> samples = block.ChannelData(0);
                for (std::uint32_t j = 0; j < frames; ++j) {
                    // The phase comes from the absolute frame number, so the sine runs on without
                    // a jump between blocks and top-ups.
                    samples[j] =
                        settings.amplitude *
                        static_cast<float>(std::sin(step * static_cast<double>(produced + j)));
                }
                block.Commit(frames);
                AudioBuffer::MixCounts counts;
                // The mono block is mixed into each ring channel at the same position; committing
                // inside this loop would move the position between channels.
                for (std::uint32_t c = 0; c < ring->Channels(); ++c) {
                    counts = ring->MixResampled(block, 0, c, false, 1.0f, 0.0f);
                }
                ring->Commit(counts.written);
                produced += frames;
            }
        }
        // Called after the lock's scope has closed, so the mutex is free for other threads during
        // the sleep.
        pace();
    }
    return WaitForOutputToDrain(output, pace);
}

bool WaitForOutputToDrain(tarnwick::AudioOutput& output, const std::function<void()>& pace) {
    using namespace tarnwick;
    // Once the bus is empty the endpoint still holds up to its whole
    // buffer: that much time more.
    const std::uint64_t tailNanoseconds =
        std::uint64_t{EndpointPeriods} *
        static_cast<std::uint64_t>(OutputDeviceConfig.periodFrames) * 1'000'000'000 /
        static_cast<std::uint64_t>(OutputDeviceConfig.rate);
    // The time of the look that first found the bus empty; it has a meaning only while drained is
    // true.
    std::uint64_t drainedAt = 0;
    bool drained = false;
    for (;;) {
        bool empty = false;
        {
            std::lock_guard lock(AudioDeviceMutex());
            AudioBuffer* const ring = MasterRing(output);
            if (ring == nullptr) return false;
            empty = ring->Readable(0) == 0;
        }
        const std::uint64_t now = ProcessClock().NowNanoseconds();
        // Frames seen on the bus again cancel the countdown, so the full tail time must pass after
        // the last time it was found empty. The first empty look only notes the time, and a later
        // one returns.
        if (!empty) {
            drained = false;
        } else if (!drained) {
            drained = true;
            drainedAt = now;
        } else if (now - drainedAt >= tailNanoseconds) {
            return true;
        }
        pace();
    }
}

void PaceOneMillisecond() {
    Clock& clock = ProcessClock();
    // The deadline is absolute on the process clock, one millisecond from now.
    clock.SleepUntil(clock.NowNanoseconds() + NanosecondsPerMillisecond);
}

}  // namespace mrth::test
