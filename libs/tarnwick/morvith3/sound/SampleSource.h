#pragma once
// A decoded sample and a voice's play position in it: the reader a
// non-streamed voice mixes from. The sample itself is never changed, so
// voices may share it; the rate scale is the source's own.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/sound/AudioBuffer.h"

namespace mrth::tarnwick {

class SampleSource final : public AudioReader {
public:
    explicit SampleSource(std::shared_ptr<AudioBuffer> sample);

    // The reader interface, for the sample at the play position.
    std::uint32_t Readable(std::uint32_t channel) const override;
    std::uint32_t Channels() const override { return m_sample->Channels(); }
    bool HasChannel(std::uint32_t channel) const override { return m_sample->HasChannel(channel); }
    std::int32_t Rate() const override { return m_rate; }
    float ReadSample(std::uint32_t channel, std::uint32_t frame, bool normalise) const override;
    void SetRateScale(std::int32_t scale) override;
    std::span<float> ChannelData(std::uint32_t channel) override {
        return m_sample->ChannelData(channel);
    }
    std::uint32_t ReadPosition(std::uint32_t channel) const override;
    std::uint32_t CapacityFrames() const override { return m_sample->CapacityFrames(); }

    std::uint32_t PlayPosition() const { return m_position; }
    void SetPlayPosition(std::uint32_t frames) { m_position = frames; }
    void Advance(std::uint32_t frames) { m_position += frames; }

private:
    std::shared_ptr<AudioBuffer> m_sample;
    std::uint32_t m_position = 0;
    std::int32_t m_rate;
};

}  // namespace mrth::tarnwick
