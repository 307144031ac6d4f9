#pragma once
// The time-varying pole/zero filter of a tone: a feedforward filter (0) and
// a feedback filter (1) of up to four pairs each, every pair's angle and
// magnitude moving between end point 0 and end point 1 as the tone's filter
// envelope moves, and a gain between the two unity values.

#include <array>
#include <cstdint>
#include <span>

#include "tarnwick/morvith3/sound/SoundEffectRefusal.h"

namespace mrth::tarnwick {

class Buffer;
class SoundEnvelope;

// The coefficients at one position: filter f's cInt[f][0 .. order - 1] and
// the gain of filter 0.
struct FilterCoefficients {
    std::array<std::array<float, 8>, 2> c{};
    std::array<std::array<std::int32_t, 8>, 2> cInt{};
    float gain = 0;
    std::int32_t gainInt = 0;
};

class SoundFilter {
public:
    static constexpr std::int32_t MaxPairs = 4;
    // Refresh the coefficients after this many outputs.
    static constexpr std::int32_t RefreshOutputs = 128;
    std::array<std::int32_t, 2> pairs{};
    // [filter][end point][pair], 16-bit values.
    std::array<std::array<std::array<std::int32_t, MaxPairs>, 2>, 2> angle{};
    std::array<std::array<std::array<std::int32_t, MaxPairs>, 2>, 2> magnitude{};
    std::array<std::int32_t, 2> unity{};

    // The filter record, the tone's filter envelope points included when
    // the record has them. Refuses more than MaxPairs pairs.
    [[nodiscard]] SoundEffectRefusal Decode(Buffer& file, SoundEnvelope& envelope);

    bool IsPresent() const { return pairs[0] > 0 || pairs[1] > 0; }
    // Filter f's coefficients at x (0..1) into out; for f = 0 the gain too.
    // Answers the order, 2 × pairs[f] (single precision throughout).
    std::int32_t ComputeCoefficients(std::int32_t f, float x, FilterCoefficients& out) const;
    // Filters the samples in place as the envelope moves (reset here).
    // Products and sums in 64 bits, each output saturated at 32.
    void Apply(std::span<std::int32_t> samples, SoundEnvelope& envelope) const;
};

}  // namespace mrth::tarnwick
