#pragma once
// A pretend sound card for the audio output's tests and tools: endpoints
// made from it play at the configured rate as a clock tells (a test's fake
// clock, or the process clock), and everything they are given is recorded
// in order (silence as zeros). Calls can be made to fail by script, and its
// default device's id can change.
//
// The endpoints are used on the audio output's thread; everything here may
// be called from any thread.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audiocapture/AudioFiles.h"
#include "core/Clock.h"
#include "platform/os/OsAudio.h"

namespace mrth::test {

class FakeAudioDevice {
public:
    enum class Call { Open, Padding, GetBuffer, ReleaseBuffer, Start, Stop, DefaultDeviceId };

    explicit FakeAudioDevice(Clock& clock = ProcessClock());
    ~FakeAudioDevice();
    FakeAudioDevice(const FakeAudioDevice&) = delete;
    FakeAudioDevice& operator=(const FakeAudioDevice&) = delete;

    // An endpoint that plays into this device (which must outlive it).
    std::unique_ptr<os::AudioEndpoint> MakeEndpoint();

    // The next call of that kind answers status and does nothing else (an
    // open that fails says error).
    void FailNext(Call call, os::AudioStatus status, std::string error = "fake device refused");
    // What DefaultDeviceId answers from now on (and what a new open takes).
    void SetDefaultId(std::string id);
    // Padding answers frames from now on instead of what the clock says.
    void SetFixedPadding(std::uint32_t frames);

    // What was played, interleaved at the opened rate and channel count.
    PcmRecording Recording() const;
    std::uint64_t RecordedFrames() const;
    // The frame counts of each release, in order.
    std::vector<std::uint32_t> Releases() const;
    std::size_t Calls(Call call) const;
    bool IsStarted() const;

private:
    class Endpoint;
    friend class Endpoint;

    // Under m_lock: the failure scripted for the call, if any.
    bool TakeFailure(Call call, os::AudioStatus& status, std::string* error);
    // Under m_lock: the frames played since the last look, off the queue.
    void PlayUntilNow();

    Clock& m_clock;
    mutable std::mutex m_lock;
    struct Failure {
        Call call;
        os::AudioStatus status;
        std::string error;
    };
    std::deque<Failure> m_failures;
    std::string m_defaultId = "fake output";
    bool m_fixedPadding = false;
    std::uint32_t m_padding = 0;
    os::AudioEndpointFormat m_format;
    bool m_started = false;
    std::uint64_t m_startNanoseconds = 0;
    std::uint64_t m_playedSinceStart = 0;
    std::uint32_t m_queued = 0;
    PcmRecording m_recording;
    std::vector<std::uint32_t> m_releases;
    std::size_t m_calls[7] = {};
};

}  // namespace mrth::test
