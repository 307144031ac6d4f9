/*
 * Stands in for an audio endpoint: released frames are appended to a recording and also counted in
 * a queue that drains as the clock advances. The state lives in the device and is shared by its
 * endpoints, which hold only their open flag and sample buffer. Endpoint calls take the device's
 * lock, then look for a scripted failure before changing any playback state. The queue is brought
 * up to date only when a call needs it, so no thread runs here.
 */
#include "audiocapture/FakeAudioDevice.h"

#include <algorithm>
#include <utility>

namespace mrth::test {

// One opened stream on the fake device; its calls record into the device.
class FakeAudioDevice::Endpoint final : public os::AudioEndpoint {
public:
    explicit Endpoint(FakeAudioDevice& device) : m_device(device) {}
    ~Endpoint() override { Close(); }

    os::AudioStatus Open(const os::AudioEndpointFormat& format, std::uint32_t& endpointFrames,
                         std::string& id, std::string& error) override {
        std::lock_guard lock(m_device.m_lock);
        os::AudioStatus status;
        if (m_device.TakeFailure(Call::Open, status, &error)) return status;
        m_device.m_format = format;
        // Samples recorded under an earlier open stay, and new ones are appended after them.
        m_device.m_recording.rate = format.rate;
        m_device.m_recording.channels = format.channels;
        // 480 frames by 3 periods gives 1440 frames, so a stereo stream gets a buffer of 2880
        // samples.
        m_endpointFrames = format.periodFrames * format.periods;
        m_scratch.assign(std::size_t{m_endpointFrames} * static_cast<std::size_t>(format.channels),
                         0);
        endpointFrames = m_endpointFrames;
        id = m_device.m_defaultId;
        m_open = true;
        return os::AudioStatus::Ok;
    }

    os::AudioStatus Padding(std::uint32_t& frames) override {
        std::lock_guard lock(m_device.m_lock);
        // Counted here because TakeFailure leaves this kind of call out of its own count. Counting
        // in both places would double it.
        ++m_device.m_calls[static_cast<int>(Call::Padding)];
        os::AudioStatus status;
        if (m_device.TakeFailure(Call::Padding, status, nullptr)) return status;
        if (!m_open) return os::AudioStatus::Failed;
        // The queue keeps draining even while a fixed padding is what gets answered.
        m_device.PlayUntilNow();
        frames = m_device.m_fixedPadding ? m_device.m_padding : m_device.m_queued;
        return os::AudioStatus::Ok;
    }

    os::AudioStatus GetBuffer(std::uint32_t frames, std::int16_t*& samples) override {
        std::lock_guard lock(m_device.m_lock);
        os::AudioStatus status;
        if (m_device.TakeFailure(Call::GetBuffer, status, nullptr)) return status;
        // The request is held to the size of the whole buffer, not to the room the queue leaves.
        if (!m_open || frames > m_endpointFrames) return os::AudioStatus::Failed;
        // The same buffer is lent each time and is not cleared, so it still holds what was last
        // written.
        samples = m_scratch.data();
        return os::AudioStatus::Ok;
    }

    os::AudioStatus ReleaseBuffer(std::uint32_t frames, Release how) override {
        std::lock_guard lock(m_device.m_lock);
        os::AudioStatus status;
        if (m_device.TakeFailure(Call::ReleaseBuffer, status, nullptr)) return status;
        if (!m_open || frames > m_endpointFrames) return os::AudioStatus::Failed;
        // Must run before the new frames are added, or time already past would use them up. With
        // 100 queued and 300 frames of time gone, adding 480 now leaves 480; adding first would
        // leave 280.
        m_device.PlayUntilNow();
        const std::size_t samples =
            std::size_t{frames} * static_cast<std::size_t>(m_device.m_format.channels);
        std::vector<std::int16_t>& out = m_device.m_recording.samples;
        // The buffer's contents are ignored for a silent release, so stale samples do not reach
        // the recording.
        if (how == Release::Silent) {
            out.insert(out.end(), samples, 0);
        } else {
            out.insert(out.end(), m_scratch.begin(),
                       m_scratch.begin() + static_cast<std::ptrdiff_t>(samples));
        }
        m_device.m_queued += frames;
        m_device.m_releases.push_back(frames);
        return os::AudioStatus::Ok;
    }

    os::AudioStatus Start() override {
        std::lock_guard lock(m_device.m_lock);
        os::AudioStatus status;
        if (m_device.TakeFailure(Call::Start, status, nullptr)) return status;
        if (!m_open) return os::AudioStatus::Failed;
        m_device.m_started = true;
        // Time counts from here, so the played total restarts at zero with it. Frames queued
        // before the start are kept and begin to drain now.
        m_device.m_startNanoseconds = m_device.m_clock.NowNanoseconds();
        m_device.m_playedSinceStart = 0;
        return os::AudioStatus::Ok;
    }

    os::AudioStatus Stop() override {
        std::lock_guard lock(m_device.m_lock);
        os::AudioStatus status;
        if (m_device.TakeFailure(Call::Stop, status, nullptr)) return status;
        // Has to come before the flag is cleared, since PlayUntilNow does nothing on a stopped
        // device.
        m_device.PlayUntilNow();
        m_device.m_started = false;
        return os::AudioStatus::Ok;
    }

    os::AudioStatus DefaultDeviceId(std::string& id) override {
        std::lock_guard lock(m_device.m_lock);
        os::AudioStatus status;
        if (m_device.TakeFailure(Call::DefaultDeviceId, status, nullptr)) return status;
        id = m_device.m_defaultId;
        return os::AudioStatus::Ok;
    }

    // Also run by the destructor. The open flag makes a second call do nothing, so an endpoint
    // already closed cannot stop a device that another one has started since.
    void Close() override {
        std::lock_guard lock(m_device.m_lock);
        if (!m_open) return;
        m_device.m_started = false;
        m_open = false;
    }

private:
    FakeAudioDevice& m_device;
    bool m_open = false;
    std::uint32_t m_endpointFrames = 0;
    std::vector<std::int16_t> m_scratch;
};

FakeAudioDevice::FakeAudioDevice(Clock& clock) : m_clock(clock) {}

FakeAudioDevice::~FakeAudioDevice() = default;

std::unique_ptr<os::AudioEndpoint> FakeAudioDevice::MakeEndpoint() {
    return std::make_unique<Endpoint>(*this);
}

bool FakeAudioDevice::TakeFailure(Call call, os::AudioStatus& status, std::string* error) {
    // Calls that go on to fail are counted too.
    if (call != Call::Padding) ++m_calls[static_cast<int>(call)];
    // Takes the oldest failure scripted for this kind of call and leaves the others, so several
    // for one call are used in the order they were added.
    const auto at = std::find_if(m_failures.begin(), m_failures.end(),
                                 [call](const Failure& failure) { return failure.call == call; });
    if (at == m_failures.end()) return false;
    status = at->status;
    if (error != nullptr) *error = at->error;
    // Each scripted failure is used once.
    m_failures.erase(at);
    return true;
}

void FakeAudioDevice::PlayUntilNow() {
    if (!m_started || m_format.rate <= 0) return;
    // Measured from the start rather than from the last look, so rounding does not build up. At
    // 22050 Hz, 10 ms gives 220 frames and 20 ms gives 441, so the second look takes 221.
    const std::uint64_t elapsed = m_clock.NowNanoseconds() - m_startNanoseconds;
    // Dividing by 1000 first keeps the product with the rate well inside 64 bits.
    const std::uint64_t played =
        elapsed / 1000 * static_cast<std::uint64_t>(m_format.rate) / 1'000'000;
    // An empty queue plays silence: what it could not play is not owed.
    const std::uint64_t delta = played - m_playedSinceStart;
    m_playedSinceStart = played;
    // Comparing first prevents a wrap below zero, and the narrowing loses nothing because delta is
    // smaller than the queue there.
    m_queued = delta >= m_queued ? 0 : m_queued - static_cast<std::uint32_t>(delta);
}

void FakeAudioDevice::FailNext(Call call, os::AudioStatus status, std::string error) {
    std::lock_guard lock(m_lock);
    m_failures.push_back({call, status, std::move(error)});
}

void FakeAudioDevice::SetDefaultId(std::string id) {
    std::lock_guard lock(m_lock);
    m_defaultId = std::move(id);
}

// Stays in force once set; a later call can only change the number.
void FakeAudioDevice::SetFixedPadding(std::uint32_t frames) {
    std::lock_guard lock(m_lock);
    m_fixedPadding = true;
    m_padding = frames;
}

// Returns a copy made under the lock, so the caller's recording does not change as playback goes
// on.
PcmRecording FakeAudioDevice::Recording() const {
    std::lock_guard lock(m_lock);
    return m_recording;
}

// Zero before the first successful open, when the channel count is still zero.
std::uint64_t FakeAudioDevice::RecordedFrames() const {
    std::lock_guard lock(m_lock);
    return m_recording.Frames();
}

std::vector<std::uint32_t> FakeAudioDevice::Releases() const {
    std::lock_guard lock(m_lock);
    return m_releases;
}

// The enum value is the index, so a new kind of call needs a larger m_calls array.
std::size_t FakeAudioDevice::Calls(Call call) const {
    std::lock_guard lock(m_lock);
    return m_calls[static_cast<int>(call)];
}

bool FakeAudioDevice::IsStarted() const {
    std::lock_guard lock(m_lock);
    return m_started;
}

}  // namespace mrth::test
