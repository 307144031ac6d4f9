#pragma once
// The published ISAAC generator (32-bit words, 256-word batches). Enciphers
// packet types and backs the system random source. One holder, one thread
// at a time; nothing here locks.

#include <cstdint>
#include <span>

namespace mrth {

class alignas(16) IsaacRandom {
public:
    static constexpr std::uint32_t BatchWords = 256;

    // All state zero; Init before taking words.
    IsaacRandom() = default;

    // The published initialisation with a seed: the four seed words go into
    // results 0-3 (the rest zero), then the golden-ratio mixing, two passes
    // over results and memory, one Generate, and the count set to 256.
    // Expects the count and the accumulators at zero, as after construction.
    void Init(std::span<const std::uint32_t, 4> seed);

    // One published generation step: refills all 256 results.
    void Generate();

    // Takes the next word: results are handed out from index 255 down to 0,
    // and a new batch is generated when the count reaches zero.
    std::uint32_t Next() {
        if (m_count == 0) {
            Generate();
            m_count = BatchWords;
        }
        return m_results[--m_count];
    }

    // The word Next would take, left to be taken: a reader that needs the
    // next word to decide how many bytes to read looks first.
    std::uint32_t Peek() {
        if (m_count == 0) {
            Generate();
            m_count = BatchWords;
        }
        return m_results[m_count - 1];
    }

    std::uint32_t Remaining() const { return m_count; }

private:
    std::uint32_t m_count = 0;  // results not yet taken
    std::uint32_t m_results[BatchWords] = {};
    std::uint32_t m_memory[BatchWords] = {};
    std::uint32_t m_a = 0;
    std::uint32_t m_b = 0;
    std::uint32_t m_c = 0;
};

}  // namespace mrth
