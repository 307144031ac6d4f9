#pragma once
// The Whirlpool digest (final version, ISO/IEC 10118-3), in the shape of the
// NESSIE reference implementation. The signed cache index carries it.

#include <cstdint>

namespace mrth {

// The running state. All zero is the initial state.
struct WhirlpoolState {
    std::uint8_t bitLength[32] = {};  // bits added so far, most significant byte first
    std::uint8_t buffer[64] = {};     // the block being filled
    std::int32_t bufferBits = 0;      // bits held in buffer
    std::int32_t bufferPos = 0;       // byte of buffer being filled
    std::uint64_t hash[8] = {};
};

class Whirlpool {
public:
    static constexpr int DigestBytes = 64;

    // Adds bits bits of data to the state, most significant bit of each byte
    // first; a partial last byte uses its high bits. Byte strings pass eight
    // times their length.
    static void Update(const void* data, std::uint64_t bits, WhirlpoolState& state);

    // Pads, appends the length and writes the 64-byte digest. The state is
    // spent afterwards.
    static void Finalize(WhirlpoolState& state, std::uint8_t (&digest)[DigestBytes]);
};

}  // namespace mrth
