/*
 * Builds the sine and noise tables once per process and supplies the working vectors that a
 * synthesis writes into.
 */
#include "tarnwick/morvith3/sound/SynthesisTables.h"

#include <future>
#include <span>

#include "core/SineTable.h"
#include "core/StartupTables.h"
#include "core/TPSingleton.h"

namespace mrth::tarnwick {

SynthesisTables& SynthesisTables::Get() {
    // The first caller builds the tables; threads arriving meanwhile wait for it to finish.
    static SynthesisTables tables;
    return tables;
}

SynthesisTables::SynthesisTables() {
    // The sine table in two lanes; the second on a worker when the pool
    // runs.
    const std::span<std::int32_t> lanes(sine);
    if (TPSingleton* const pool = TPSingleton::Current()) {
        auto odd = pool->Enqueue([lanes] { FillSineTable(lanes, 1, SineTableEntries, 2); },
                                 "SynthesisTables");
        FillSineTable(lanes, 0, SineTableEntries, 2);
        try {
            // Waits for the other lane, so the table is complete before the constructor returns.
            odd.get();
        } catch (const std::future_error&) {
            // The pool was being torn down and did not take the job.
            FillSineTable(lanes, 1, SineTableEntries, 2);
        }
    } else {
        FillSineTable(lanes, 0, SineTableEntries, 2);
        FillSineTable(lanes, 1, SineTableEntries, 2);
    }
    // Entry 37, for example, tests bit 5 of word 1.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = (NoiseBits[i / 32] >> (i % 32) & 1) != 0 ? 1 : -1;
}

SynthesisScratch::SynthesisScratch(std::int32_t samples) : m_capacity(0) {
    Reserve(samples);
}

SynthesisScratch& SynthesisScratch::For(std::int32_t samples, SynthesisScratch& own) {
    if (samples <= KeptSamples) {
        // Later calls on this thread get the same vectors, so a new synthesis overwrites the
        // previous tone.
        thread_local SynthesisScratch kept(KeptSamples);
        return kept;
    }
    own.Reserve(samples);
    return own;
}

void SynthesisScratch::Reserve(std::int32_t samples) {
    samples = std::clamp(samples, 0, SynthesisTables::ToneSamples);
    // Never shrinks. Growing replaces all three vectors without copying, so earlier samples and
    // pointers into them are lost.
    if (samples <= m_capacity) return;
    const auto size = static_cast<std::size_t>(samples);
    m_tone = std::make_unique_for_overwrite<std::int32_t[]>(size);
    m_pitch = std::make_unique_for_overwrite<std::int32_t[]>(size);
    m_volume = std::make_unique_for_overwrite<std::int32_t[]>(size);
    // Set last: if an allocation throws, the capacity still fits every vector.
    m_capacity = samples;
}

}  // namespace mrth::tarnwick
