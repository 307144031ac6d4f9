#pragma once
// Seed inputs for the cache decoding fuzzer. The first byte of an input
// selects what the rest is:
//   0: a container
//   1: an archive index container
//   2: a big-endian 16-bit file count, then a group's decoded data to split

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

enum class FuzzTarget : std::uint8_t { Container = 0, Index = 1, Split = 2 };

// Small, varied seeds of every kind, deterministic from seed.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> BuildFuzzSeeds(std::uint64_t seed);

// Writes each seed to folder/seed-NN; false with a message on failure.
[[nodiscard]] bool WriteFuzzSeeds(const std::vector<std::vector<std::uint8_t>>& seeds,
                                  const std::string& folder, std::string& error);

}  // namespace mrth::test
