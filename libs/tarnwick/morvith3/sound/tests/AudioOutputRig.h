#pragma once
// The audio output over the fake device of tools/audiocapture, on a fake
// process clock: the MixerWorker ticks once each time a test advances the
// clock by a millisecond or more, so every tick is the test's own step.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "audiocapture/FakeAudioDevice.h"
#include "core/Clock.h"
#include "tarnwick/morvith3/sound/AudioDeviceHandle.h"
#include "tarnwick/morvith3/sound/AudioLocks.h"
#include "tarnwick/morvith3/sound/AudioMixer.h"
#include "tarnwick/morvith3/sound/AudioOutput.h"
#include "tarnwick/morvith3/sound/MixerStream.h"
#include "tarnwick/morvith3/sound/MixerWorkerTask.h"
#include "tarnwick/morvith3/sound/WasapiAudioDevice.h"
#include "testsupport/FakeClock.h"

namespace mrth::tarnwick::test {

class AudioOutputRig {
public:
    static constexpr auto Patience = std::chrono::milliseconds(10'000);

    AudioOutputRig() : m_scopedClock(m_clock), m_fake(m_clock), m_output(m_handle) {
        m_output.SetEndpointFactory([this] { return m_fake.MakeEndpoint(); });
    }
    ~AudioOutputRig() { m_output.Stop(); }

    mrth::test::FakeAudioDevice& Fake() { return m_fake; }
    AudioOutput& Output() { return m_output; }
    mrth::test::FakeClock& Clock() { return m_clock; }

    // Starts the output and runs its first tick, so that every later tick
    // is a step's.
    [[nodiscard]] bool Start() {
        if (!m_output.Start()) return false;
        Step();
        return true;
    }

    // Advances the clock and waits for the MixerWorker's tick at the new
    // time: everything that tick did is done, and the next waits for the
    // next step.
    void Step(std::uint64_t milliseconds = 1) {
        m_clock.AdvanceMilliseconds(milliseconds);
        const std::uint64_t now = m_clock.NowNanoseconds();
        const MixerWorkerTask* const worker = Mixer().Worker();
        ASSERT_NE(worker, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (worker->LastTickNanoseconds() < now) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no MixerWorker tick";
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    // Runs body with the device mutex held and the current device (null
    // without one).
    void WithDevice(const std::function<void(WasapiAudioDevice*)>& body) {
        std::lock_guard lock(AudioDeviceMutex());
        body(m_handle.Device());
    }
    AudioDevice::State State() {
        AudioDevice::State state = AudioDevice::State::ShutDown;
        WithDevice([&](WasapiAudioDevice* device) {
            if (device != nullptr) state = device->GetState();
        });
        return state;
    }
    // The running device's mixer; the test must not outlive it.
    AudioMixer& Mixer() {
        AudioMixer* mixer = nullptr;
        WithDevice([&](WasapiAudioDevice* device) {
            mixer = device != nullptr ? device->Mixer() : nullptr;
        });
        EXPECT_NE(mixer, nullptr);
        return *mixer;
    }

private:
    mrth::test::FakeClock m_clock;
    ScopedProcessClock m_scopedClock;
    mrth::test::FakeAudioDevice m_fake;
    AudioDeviceHandle m_handle;
    AudioOutput m_output;
};

// The output started with an endpoint that never asks for a period: the
// master bus keeps what the voices add until the test reads it.
class HeldBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_rig.Fake().SetFixedPadding(3072);
        ASSERT_TRUE(m_rig.Start());
        m_mixer = &m_rig.Mixer();
    }
    // Cached: taking the device mutex under the voice mutex would turn the
    // lock order round.
    AudioMixer& Mixer() { return *m_mixer; }
    // A request to play into the master bus, at its level and volume.
    MixerStream::PlayRequest MasterRequest() {
        MixerStream::PlayRequest request;
        request.bus = Mixer().MasterBusShared();
        request.target = &Mixer().MasterBus();
        return request;
    }

    AudioOutputRig m_rig;
    AudioMixer* m_mixer = nullptr;
};

}  // namespace mrth::tarnwick::test
