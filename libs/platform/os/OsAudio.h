#pragma once
// The host's audio output: one endpoint on the default output device that
// takes 16-bit signed interleaved frames, period by period, into a buffer
// of a few periods that the host plays from. The host converts the rate and
// the format to its own.
//
// Every call answers Ok, Failed (try again later) or Invalidated (the
// device has gone away; the endpoint is of no further use). An endpoint is
// used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

namespace mrth::os {

enum class AudioStatus { Ok, Failed, Invalidated };

struct AudioEndpointFormat {
    std::int32_t rate = 22050;
    std::int32_t channels = 2;
    std::uint32_t periodFrames = 1024;
    // The endpoint buffer holds this many periods.
    std::uint32_t periods = 3;
};

class AudioEndpoint {
public:
    enum class Release { Written, Silent };

    virtual ~AudioEndpoint() = default;

    // Opens the default output device, stopped. endpointFrames: the size of
    // the endpoint buffer; id: the device's name, empty where the host
    // cannot tell; on failure error says why, in the host's words.
    [[nodiscard]] virtual AudioStatus Open(const AudioEndpointFormat& format,
                                           std::uint32_t& endpointFrames, std::string& id,
                                           std::string& error) = 0;
    // Frames released and not yet played.
    [[nodiscard]] virtual AudioStatus Padding(std::uint32_t& frames) = 0;
    // Room for frames × channels samples, valid until ReleaseBuffer.
    [[nodiscard]] virtual AudioStatus GetBuffer(std::uint32_t frames, std::int16_t*& samples) = 0;
    // Hands frames of the region over (as silence with Release::Silent).
    [[nodiscard]] virtual AudioStatus ReleaseBuffer(std::uint32_t frames, Release how) = 0;
    [[nodiscard]] virtual AudioStatus Start() = 0;
    [[nodiscard]] virtual AudioStatus Stop() = 0;
    // The id Open would give now; Failed where the host cannot tell.
    [[nodiscard]] virtual AudioStatus DefaultDeviceId(std::string& id) = 0;
    // Closes the device; also done on destruction. Open may follow.
    virtual void Close() = 0;
};

// The endpoint over SDL's audio: the subsystem starts with the first open
// endpoint and stops with the last (SDL_AUDIODRIVER picks the driver: disk
// records to SDL_DISKAUDIOFILE, dummy discards). Any thread.
std::unique_ptr<AudioEndpoint> CreateSdlAudioEndpoint();

}  // namespace mrth::os
