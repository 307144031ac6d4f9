/*
 * Shifts reads of a shared sample by one voice's play position, so that frame 0 is the voice's
 * next frame.
 */
#include "tarnwick/morvith3/sound/SampleSource.h"

#include <algorithm>
#include <utility>

namespace mrth::tarnwick {

SampleSource::SampleSource(std::shared_ptr<AudioBuffer> sample)
    : m_sample(std::move(sample)), m_rate(m_sample->BaseRate()) {}

std::uint32_t SampleSource::Readable(std::uint32_t channel) const {
    const std::uint32_t readable = m_sample->Readable(channel);
    // A position at or past the end gives 0 instead of wrapping; 100 readable frames at position
    // 30 leave 70.
    return readable > m_position ? readable - m_position : 0;
}

float SampleSource::ReadSample(std::uint32_t channel, std::uint32_t frame, bool normalise) const {
    return m_sample->ReadSample(channel, m_position + frame, normalise);
}

void SampleSource::SetRateScale(std::int32_t scale) {
    // Scaled from the base rate, not the current one, so repeated calls do not compound.
    m_rate = ScaledRate(m_sample->BaseRate(), scale);
}

std::uint32_t SampleSource::ReadPosition(std::uint32_t channel) const {
    return m_sample->ReadPosition(channel) + m_position;
}

}  // namespace mrth::tarnwick
