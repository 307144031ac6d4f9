#pragma once
// What a mix reads of a source of frames: an audio buffer, or a voice's
// sample at its play position. Frames count from the reader's read
// position; a reader presents its readable frames without a wrap.

#include <algorithm>
#include <cstdint>
#include <span>

namespace mrth::tarnwick {

class AudioReader {
public:
    virtual ~AudioReader() = default;

    // Frames readable in the channel; 0 for a channel the reader lacks.
    virtual std::uint32_t Readable(std::uint32_t channel) const = 0;
    virtual std::uint32_t Channels() const = 0;
    virtual bool HasChannel(std::uint32_t channel) const = 0;
    virtual std::int32_t Rate() const = 0;
    // The sample frame frames after the read position as a float (16-bit
    // samples divided by 32767 when normalised); 0 for a missing channel.
    virtual float ReadSample(std::uint32_t channel, std::uint32_t frame, bool normalise) const = 0;
    // Rate = base rate × max(scale, 1) / 256: 256 restores the base rate.
    virtual void SetRateScale(std::int32_t scale) = 0;
    // The channel's storage as 32-bit floats (empty when it has none).
    virtual std::span<float> ChannelData(std::uint32_t channel) = 0;
    // The read position in frames (an interleaved ring: in samples).
    virtual std::uint32_t ReadPosition(std::uint32_t channel) const = 0;
    virtual std::uint32_t CapacityFrames() const = 0;
};

// The rate a scale gives: base × max(scale, 1) / 256, in float, truncated.
inline std::int32_t ScaledRate(std::int32_t baseRate, std::int32_t scale) {
    const float factor = static_cast<float>(std::max(scale, 1)) * (1.0f / 256.0f);
    return static_cast<std::int32_t>(factor * static_cast<float>(baseRate));
}

}  // namespace mrth::tarnwick
