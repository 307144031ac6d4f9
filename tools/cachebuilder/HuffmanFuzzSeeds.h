#pragma once
// Seed inputs for the chat text codec's fuzzer: a big-endian 16-bit count L,
// L code lengths (a lengths file), then encoded texts one after another.

#include <cstdint>
#include <vector>

namespace mrth::test {

// Valid tables with texts encoded by the codec, and damaged variants.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> BuildHuffmanFuzzSeeds(std::uint64_t seed);

}  // namespace mrth::test
