#pragma once
// A small generator whose sequence depends only on its seed (SplitMix64), so
// that a fixture built from a seed is the same on every machine and build.

#include <cstdint>
#include <vector>

namespace mrth::test {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, bound); 0 when bound is 0.
    std::uint32_t below(std::uint32_t bound) {
        return bound == 0 ? 0 : static_cast<std::uint32_t>(next() % bound);
    }
    // Uniform in [low, high].
    std::uint32_t between(std::uint32_t low, std::uint32_t high) {
        return low + below(high - low + 1);
    }

    // Bytes that compress somewhat, like real cache files: runs, a small
    // alphabet and some noise.
    std::vector<std::uint8_t> payload(std::size_t length);

private:
    std::uint64_t m_state;
};

}  // namespace mrth::test
