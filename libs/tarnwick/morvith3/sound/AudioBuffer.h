#pragma once
// The ring of audio frames that the PCM player, the mixer and the output
// device share: a write end where sources add or copy frames and commit
// them, and a read end where consumers take them. A planar buffer keeps a
// ring per channel (at most two); an interleaved one keeps all channels in
// its first ring, frame by frame.
//
// Positions and counts are kept in bytes of one channel (frames × sample
// size) in both layouts and wrap at the capacity; for every ring free +
// filled = capacity. The rings that sources add into stay zero outside
// their filled range: consumers zero what they read (ClearRange) before
// they consume it.
//
// Storage is made once (zeroed) or laid over memory the buffer does not own
// (the output device's endpoint periods); nothing after construction
// allocates. A buffer is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <span>

#include "tarnwick/morvith3/sound/AudioReader.h"
#include "tarnwick/morvith3/sound/SampleFormat.h"

namespace mrth::tarnwick {

class AudioBuffer final : public AudioReader {
public:
    // Reset flags; All is every other one.
    enum ResetFlag : std::uint32_t {
        ResetAll = 1,
        ResetReadPosition = 2,
        ResetFilled = 4,
        ResetWritePosition = 8,
        ResetFree = 16,
        ResetZero = 32,
    };
    static constexpr std::uint32_t ResetCounts =
        ResetReadPosition | ResetFilled | ResetWritePosition | ResetFree;
    static constexpr std::uint32_t MaxPlanarChannels = 2;

    struct MixCounts {
        std::uint32_t used = 0;     // source frames taken
        std::uint32_t written = 0;  // destination frames added
    };

    // Owned, zeroed storage of frames frames. A planar buffer has at most
    // MaxPlanarChannels channels (more are not kept).
    AudioBuffer(std::uint32_t frames, std::uint32_t channels, std::int32_t rate,
                const SampleFormat& format = DefaultSampleFormat());
    // Laid over memory of channels × frames samples that outlives the
    // buffer: planar rings follow one another, an interleaved ring fills it.
    struct Borrowed {};
    AudioBuffer(void* memory, std::uint32_t frames, std::uint32_t channels, std::int32_t rate,
                const SampleFormat& format, Borrowed);
    ~AudioBuffer() override;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // The reader interface.
    std::uint32_t Readable(std::uint32_t channel) const override;
    std::uint32_t Channels() const override { return m_channels; }
    bool HasChannel(std::uint32_t channel) const override { return channel < m_channels; }
    std::int32_t Rate() const override { return m_rate; }
    float ReadSample(std::uint32_t channel, std::uint32_t frame, bool normalise) const override;
    void SetRateScale(std::int32_t scale) override;
    std::span<float> ChannelData(std::uint32_t channel) override;
    std::uint32_t ReadPosition(std::uint32_t channel) const override;
    std::uint32_t CapacityFrames() const override { return m_capacityFrames; }

    const SampleFormat& Format() const { return *m_format; }
    std::int32_t BaseRate() const { return m_baseRate; }
    std::uint32_t FreeFrames(std::uint32_t channel) const;
    // The write position in frames (an interleaved ring: in samples).
    std::uint32_t WritePosition(std::uint32_t channel) const;
    // The ring's storage as 16-bit samples (empty when its size is odd).
    std::span<std::int16_t> Samples16(std::uint32_t ring);

    // Producers: n frames added at the write end become readable. At most
    // the free frames count.
    void Commit(std::uint32_t frames);
    // Consumers: n frames at the read end are taken (at most the filled).
    void Consume(std::uint32_t frames);
    // Applies the flags to every ring.
    void Reset(std::uint32_t flags);
    // Zeroes count frames of the channel's ring from frame start (samples
    // of an interleaved ring), going on at the ring's start past its end.
    void ClearRange(std::uint32_t start, std::uint32_t count, std::uint32_t channel);
    // Adds x, converted to the format without clamping, at the frame frame
    // frames after the write position.
    void AddSample(float x, std::uint32_t channel, std::uint32_t frame);
    // Copies frames frames of interleaved 32-bit floats (native byte order)
    // from data + offset into the channels at the write position, without
    // a wrap (new buffers); the caller commits. Planar float buffers only.
    void FillInterleaved(const std::uint8_t* data, std::uint64_t offset, std::uint32_t frames,
                         std::uint32_t channels);
    // Adds source channel s into channel d at the write end: rate
    // conversion (repeats at exactly twice the rate, linear interpolation at
    // other rates), the gain and a constant-power pan (-1 left .. +1
    // right). The skip flag counts without adding. The caller commits the
    // written frames and consumes (or advances past) the used ones. Planar
    // float destinations and float sources only; others get nothing.
    MixCounts MixResampled(AudioReader& source, std::uint32_t s, std::uint32_t d, bool skip,
                           float gain, float pan);

private:
    struct Ring {
        std::unique_ptr<std::uint32_t[]> storage;  // null when borrowed
        std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;  // bytes
        std::uint32_t writePos = 0;
        std::uint32_t readPos = 0;
        std::uint32_t free = 0;
        std::uint32_t filled = 0;
    };

    void InitChannel(std::uint32_t ring, std::uint32_t byteSize, std::uint8_t* memory);
    std::uint32_t RingCount() const {
        return m_format->interleaved ? (m_channels != 0 ? 1 : 0) : m_channels;
    }
    const Ring& RingOf(std::uint32_t channel) const {
        return m_rings[m_format->interleaved ? 0 : channel];
    }
    // The byte offset of channel's sample frame frames after position.
    std::uint32_t SampleOffset(std::uint32_t position, std::uint32_t channel,
                               std::uint32_t frame) const;

    const SampleFormat* m_format;
    Ring m_rings[MaxPlanarChannels];
    std::uint32_t m_capacityBytes = 0;
    std::uint32_t m_channels = 0;
    std::int32_t m_rate = 0;
    std::int32_t m_baseRate = 0;
    std::uint32_t m_capacityFrames = 0;
};

}  // namespace mrth::tarnwick
