/*
 * Feeds 16-bit audio to SDL's default output by queueing it. Open takes a share in the counted
 * audio subsystem, opens a paused device and sizes one scratch buffer; Close undoes this in
 * reverse order. A caller fills the scratch buffer through GetBuffer, and ReleaseBuffer queues its
 * start to SDL, while Padding tells how much is still queued. Check guards these calls and turns a
 * lost device into Invalidated. The endpoint count is shared by all endpoints under a lock, but an
 * endpoint's own fields have no lock.
 */
#include "platform/os/OsAudio.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace mrth::os {
namespace {

// SDL's audio subsystem, counted by our own endpoints. It is started
// without the events subsystem: the endpoint opens on an audio thread of
// ours, and the events subsystem belongs to the main thread.
std::mutex s_subsystemLock;
int s_openEndpoints = 0;

bool AcquireSubsystem(std::string& error) {
    std::lock_guard lock(s_subsystemLock);
    // A failed start leaves the count at zero, so the next Open tries again.
    if (s_openEndpoints == 0 && SDL_AudioInit(nullptr) != 0) {
        error = SDL_GetError();
        return false;
    }
    ++s_openEndpoints;
    return true;
}

// Must be paired with one successful AcquireSubsystem; an extra call would stop audio under
// another open endpoint.
void ReleaseSubsystem() {
    std::lock_guard lock(s_subsystemLock);
    if (--s_openEndpoints == 0) SDL_AudioQuit();
}

// The default output device's name; empty where the driver cannot tell.
std::string DefaultOutputName() {
    char* name = nullptr;
    SDL_AudioSpec deviceFormat{};
    if (SDL_GetDefaultAudioInfo(&name, &deviceFormat, 0) != 0 || name == nullptr) return {};
    std::string text(name);
    // SDL allocates the name for the caller, so it is copied and then freed with SDL's own
    // allocator.
    SDL_free(name);
    return text;
}

class SdlAudioEndpoint final : public AudioEndpoint {
public:
    ~SdlAudioEndpoint() override { Close(); }

    AudioStatus Open(const AudioEndpointFormat& format, std::uint32_t& endpointFrames,
                     std::string& id, std::string& error) override {
        // Reopening first gives back the old device and its share of the subsystem, so the count
        // stays at one per open endpoint.
        Close();
        // The period limit of 32768 frames keeps the later cast to Uint16 from cutting the value.
        if (format.channels < 1 || format.periodFrames == 0 || format.periods == 0 ||
            format.periodFrames > 0x8000) {
            error = "unsupported output format";
            return AudioStatus::Failed;
        }
        if (!AcquireSubsystem(error)) return AudioStatus::Failed;
        SDL_AudioSpec wanted{};
        wanted.freq = format.rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = static_cast<Uint8>(format.channels);
        wanted.samples = static_cast<Uint16>(format.periodFrames);
        // No callback: frames are queued. No allowed changes: SDL converts.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (m_device == 0) {
            error = SDL_GetError();
            // Close does nothing while m_device is 0, so the share just taken has to be returned
            // here.
            ReleaseSubsystem();
            return AudioStatus::Failed;
        }
        // With 2 channels, 1024 frames a period and 3 periods, a frame is 4 bytes, the buffer 3072
        // frames and the scratch 6144 samples.
        m_frameBytes = static_cast<std::uint32_t>(format.channels) * 2;
        m_endpointFrames = format.periodFrames * format.periods;
        m_scratch.assign(
            static_cast<std::size_t>(m_endpointFrames) * static_cast<std::size_t>(format.channels),
            0);
        m_started = false;
        endpointFrames = m_endpointFrames;
        id = DefaultOutputName();
        return AudioStatus::Ok;
    }

    AudioStatus Padding(std::uint32_t& frames) override {
        if (const AudioStatus status = Check(); status != AudioStatus::Ok) return status;
        // SDL counts bytes: 8192 queued bytes at 4 bytes a frame are 2048 frames.
        frames = SDL_GetQueuedAudioSize(m_device) / m_frameBytes;
        return AudioStatus::Ok;
    }

    AudioStatus GetBuffer(std::uint32_t frames, std::int16_t*& samples) override {
        if (const AudioStatus status = Check(); status != AudioStatus::Ok) return status;
        // Bounds one request by the scratch size. Frames already queued are not subtracted, so the
        // caller has to allow for Padding.
        if (frames > m_endpointFrames) return AudioStatus::Failed;
        samples = m_scratch.data();
        return AudioStatus::Ok;
    }

    AudioStatus ReleaseBuffer(std::uint32_t frames, Release how) override {
        if (const AudioStatus status = Check(); status != AudioStatus::Ok) return status;
        if (frames > m_endpointFrames) return AudioStatus::Failed;
        if (frames == 0) return AudioStatus::Ok;
        const std::uint32_t bytes = frames * m_frameBytes;
        if (how == Release::Silent) std::fill_n(m_scratch.data(), bytes / 2, std::int16_t{0});
        // SDL copies the bytes into its queue, so the scratch buffer can be refilled as soon as
        // this returns.
        return SDL_QueueAudio(m_device, m_scratch.data(), bytes) == 0 ? AudioStatus::Ok
                                                                      : AudioStatus::Failed;
    }

    AudioStatus Start() override {
        if (m_device == 0) return AudioStatus::Failed;
        SDL_PauseAudioDevice(m_device, 0);
        // Set before Check, which looks for a lost device only once started.
        m_started = true;
        return Check();
    }

    AudioStatus Stop() override {
        if (m_device == 0) return AudioStatus::Failed;
        SDL_PauseAudioDevice(m_device, 1);
        m_started = false;
        return AudioStatus::Ok;
    }

    AudioStatus DefaultDeviceId(std::string& id) override {
        if (m_device == 0) return AudioStatus::Failed;
        id = DefaultOutputName();
        return id.empty() ? AudioStatus::Failed : AudioStatus::Ok;
    }

    void Close() override {
        if (m_device == 0) return;
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_started = false;
        ReleaseSubsystem();
    }

private:
    // A started device that SDL reports stopped has been lost.
    AudioStatus Check() const {
        if (m_device == 0) return AudioStatus::Failed;
        if (m_started && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) {
            return AudioStatus::Invalidated;
        }
        return AudioStatus::Ok;
    }

    SDL_AudioDeviceID m_device = 0;
    bool m_started = false;
    std::uint32_t m_frameBytes = 4;
    std::uint32_t m_endpointFrames = 0;
    std::vector<std::int16_t> m_scratch;
};

}  // namespace

std::unique_ptr<AudioEndpoint> CreateSdlAudioEndpoint() {
    return std::make_unique<SdlAudioEndpoint>();
}

}  // namespace mrth::os
