#pragma once
// Seed inputs for the definition decoding fuzzer. The first byte selects
// what the rest is:
//   0: a parameter definition record     1: a variable bit record
//   2: a player-variable record          3: a client-variable record
//   4: a client-list record              5: an opcode 249 payload

#include <cstdint>
#include <vector>

namespace mrth::test {

enum class ConfigFuzzTarget : std::uint8_t {
    ParamType = 0,
    VarBit = 1,
    VarPlayer = 2,
    VarClient = 3,
    VarClientString = 4,
    Params = 5,
};
constexpr std::uint8_t ConfigFuzzTargets = 6;

// Every sample definition of the builder's caches, and a few parameter blocks.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> BuildConfigFuzzSeeds();

}  // namespace mrth::test
