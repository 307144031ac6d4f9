/*
 * Keeps a host endpoint supplied with 16-bit stereo from the mixer's master bus. Init opens and
 * primes the endpoint and sets the state to Running as its last step; Update and
 * CheckDefaultDevice act only in that state, so they can rely on what Init set up. A lost endpoint
 * or a changed default device moves the state to Failed, which stops the feeding but leaves the
 * endpoint open until Shutdown closes it.
 */
#include "tarnwick/morvith3/sound/WasapiAudioDevice.h"

#include <mutex>
#include <utility>

#include "tarnwick/morvith3/sound/AudioBuffer.h"
#include "tarnwick/morvith3/sound/AudioLocks.h"
#include "tarnwick/morvith3/sound/AudioMixer.h"

namespace mrth::tarnwick {

WasapiAudioDevice::WasapiAudioDevice(std::unique_ptr<os::AudioEndpoint> endpoint)
    : m_endpoint(std::move(endpoint)) {}

// The base destructor can no longer reach this class's override, so the endpoint has to be closed
// from here.
WasapiAudioDevice::~WasapiAudioDevice() {
    WasapiAudioDevice::Shutdown();
}

bool WasapiAudioDevice::Init(AudioDeviceHandle& handle, const AudioDeviceConfig& config) {
    if (!m_endpoint) {
        m_lastError = "no audio endpoint";
        return false;
    }
    os::AudioEndpointFormat format;
    format.rate = config.rate;
    format.channels = 2;
    format.periodFrames = static_cast<std::uint32_t>(config.periodFrames);
    format.periods = EndpointPeriods;
    std::uint32_t endpointFrames = 0;
    if (m_endpoint->Open(format, endpointFrames, m_endpointId, m_lastError) !=
        os::AudioStatus::Ok) {
        return false;
    }
    // Set as soon as Open succeeds, so that CloseEndpoint also cleans up when a later step fails.
    m_endpointOpen = true;
    m_outputFormat = &SampleFormats::Signed16Interleaved;
    m_config = config;
    EnsureMixer(handle, config);
    {
        // The lock covers only the ring's reset and is released before the endpoint calls below.
        std::lock_guard lock(AudioDeviceMutex());
        Mixer()->MasterBus().Ring()->Reset(AudioBuffer::ResetAll);
    }
    m_endpointFrames = endpointFrames;
    std::int16_t* samples = nullptr;
    // The steps run in this order and stop at the first failure. With an endpoint of 3072 frames,
    // all 3072 are queued as silence before Start, so playback has something to play until Update
    // delivers sound.
    const bool started =
        m_endpointFrames != 0 &&
        m_endpoint->GetBuffer(m_endpointFrames, samples) == os::AudioStatus::Ok &&
        samples != nullptr &&
        // The whole endpoint buffer starts as silence.
        m_endpoint->ReleaseBuffer(m_endpointFrames, os::AudioEndpoint::Release::Silent) ==
            os::AudioStatus::Ok &&
        m_endpoint->Start() == os::AudioStatus::Ok;
    if (!started) {
        m_lastError = "the audio endpoint did not start";
        CloseEndpoint();
        return false;
    }
    SetState(State::Running);
    return true;
}

// The flag allows repeated calls, as when Shutdown is followed by the destructor, and keeps a null
// endpoint from being used.
void WasapiAudioDevice::CloseEndpoint() {
    if (!m_endpointOpen) return;
    static_cast<void>(m_endpoint->Stop());
    m_endpoint->Close();
    m_endpointOpen = false;
}

void WasapiAudioDevice::Shutdown() {
    AudioDevice::Shutdown();
    CloseEndpoint();
}

void WasapiAudioDevice::NoteFailure(os::AudioStatus status) {
    if (status == os::AudioStatus::Invalidated) SetState(State::Failed);
}

void WasapiAudioDevice::Update(float) {
    if (GetState() != State::Running) return;
    AudioMixer* const mixer = Mixer();
    if (mixer == nullptr) return;
    std::uint32_t padding = 0;
    if (const os::AudioStatus status = m_endpoint->Padding(padding);
        status != os::AudioStatus::Ok) {
        NoteFailure(status);
        return;
    }
    const auto period = static_cast<std::uint32_t>(m_config.periodFrames);
    // Padding is what is queued but not yet played; the comparison keeps the unsigned subtraction
    // from wrapping. With 3072 frames, 1000 of them queued, 2072 are free: two periods of 1024 are
    // written and the last 24 frames wait for a later tick. The period must be above zero, or free
    // would never shrink.
    std::uint32_t free = padding < m_endpointFrames ? m_endpointFrames - padding : 0;
    while (free >= period) {
        std::int16_t* samples = nullptr;
        if (const os::AudioStatus status = m_endpoint->GetBuffer(period, samples);
            status != os::AudioStatus::Ok) {
            NoteFailure(status);
            return;
        }
        if (samples == nullptr) return;
        // A view of the period: nothing is allocated per period.
        AudioBuffer view(samples, period, 2, m_config.rate, *m_outputFormat,
                         AudioBuffer::Borrowed{});
        mixer->MasterBus().RenderTo(view);
        // Only the frames actually rendered are handed over. If the bus gives 600 of 1024, those
        // 600 are released and the loop ends, leaving the remaining space to the next tick.
        const std::uint32_t written = view.Readable(0);
        if (const os::AudioStatus status =
                m_endpoint->ReleaseBuffer(written, os::AudioEndpoint::Release::Written);
            status != os::AudioStatus::Ok) {
            NoteFailure(status);
            return;
        }
        if (written != period) return;
        free -= period;
    }
}

void WasapiAudioDevice::CheckDefaultDevice() {
    if (GetState() != State::Running || !m_endpointOpen) return;
    std::string id;
    // Where the host cannot tell, nothing changes.
    if (m_endpoint->DefaultDeviceId(id) != os::AudioStatus::Ok || id.empty() ||
        m_endpointId.empty()) {
        return;
    }
    // Compared with the id that Open reported. A different default is handled like a lost
    // endpoint, although this one may still be playing.
    if (id != m_endpointId) SetState(State::Failed);
}

}  // namespace mrth::tarnwick
