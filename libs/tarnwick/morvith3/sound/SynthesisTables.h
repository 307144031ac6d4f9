#pragma once
// The tables that sound-effect synthesis shares: the sine table and the
// noise table, one set per process, built on first use (thread-safe) and
// only read after. The working vectors of one synthesis are its own
// (SynthesisScratch), so effects may be made on several threads at once.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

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

private:
    SynthesisTables();
};

// The working vectors of one synthesis: the tone being made and the
// per-sample pitch and volume its harmonics share, for tones of up to
// Capacity() samples. Left unset when made: every synthesis writes what it
// reads. Harmonic products are taken in 64 bits (they pass 32 at high
// volumes); echo and filter sums saturate at 32 bits before the 16-bit
// clamp.
class SynthesisScratch {
public:
    // Tones up to this long share their thread's scratch, so a typical
    // effect allocates nothing; a longer one has its own (its synthesis
    // dwarfs the allocation), and threads keep no more than 265 KB each.
    static constexpr std::int32_t KeptSamples = 22050;

    explicit SynthesisScratch(std::int32_t samples = 0);
    // This thread's scratch when samples fit KeptSamples, else own (made
    // to fit).
    static SynthesisScratch& For(std::int32_t samples, SynthesisScratch& own);

    // Grows to hold samples (at most a tone's 220500); keeps what it holds.
    void Reserve(std::int32_t samples);
    std::int32_t Capacity() const { return m_capacity; }
    std::int32_t* Tone() { return m_tone.get(); }
    std::int32_t* Pitch() { return m_pitch.get(); }
    std::int32_t* Volume() { return m_volume.get(); }

private:
    std::int32_t m_capacity;
    std::unique_ptr<std::int32_t[]> m_tone;
    std::unique_ptr<std::int32_t[]> m_pitch;
    std::unique_ptr<std::int32_t[]> m_volume;
};

}  // namespace mrth::tarnwick
