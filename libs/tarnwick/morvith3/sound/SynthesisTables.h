#pragma once
// The tables and scratch areas that sound-effect synthesis shares: the
// sine table, the noise table, the accumulator of one tone and the
// per-sample pitch and volume of the tone being made. One set per process,
// built on first use (thread-safe); the scratch makes synthesis
// non-reentrant, so it runs on one thread at a time (the logic thread).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace mrth::tarnwick {

class SynthesisTables {
public:
    // One oscillator period in phase units.
    static constexpr std::int32_t PhaseUnits = 32768;
    static constexpr std::int32_t PhaseMask = PhaseUnits - 1;
    // Ten seconds at 22050 Hz: the longest tone.
    static constexpr std::int32_t ToneSamples = 220500;

    static SynthesisTables& Get();
    // Where the 32-bit sums of the synthesis would overflow they saturate.
    static std::int32_t Saturated(std::int64_t value) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }

    // Entry i = trunc(sin(i × step) × 16384).
    std::array<std::int32_t, PhaseUnits> sine{};
    // +1 or -1: entry i is bit i of the noise bits.
    std::array<std::int32_t, PhaseUnits> noise{};
    // The tone being made. Harmonic products are taken in 64 bits (they
    // pass 32 at high volumes); echo and filter sums saturate at 32 bits
    // before the 16-bit clamp.
    std::vector<std::int32_t> tone;
    std::vector<std::int32_t> pitch;
    std::vector<std::int32_t> volume;

private:
    SynthesisTables();
};

}  // namespace mrth::tarnwick
