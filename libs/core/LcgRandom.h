#pragma once
// The one 30-bit linear congruential generator of the game: cheap random
// numbers for the loading stage, area sounds and other game-side callers.
// Process-wide; any thread may call it (the two words are atomics, read and
// written without a lock, so concurrent callers may see the same seed).

#include <cstdint>

namespace mrth {

constexpr std::int32_t LcgInitialSeed = 123456789;
constexpr std::int32_t LcgMultiplier = 31415821;

// The seed after one step: (seed x multiplier + 1) mod 2^30, computed
// exactly from 15-bit halves in 32-bit arithmetic. For callers that carry
// the update inline on the shared seed.
[[nodiscard]] constexpr std::int32_t LcgStep(std::int32_t seed, std::int32_t multiplier) {
    const std::uint32_t sl = static_cast<std::uint32_t>(seed) & 0x7FFF;
    const std::uint32_t ml = static_cast<std::uint32_t>(multiplier) & 0x7FFF;
    const auto sh = static_cast<std::uint32_t>(seed >> 15);
    const auto mh = static_cast<std::uint32_t>(multiplier >> 15);
    return static_cast<std::int32_t>((sl * ml + ((sh * ml + sl * mh) << 15) + 1) & 0x3FFFFFFF);
}

// Advances the shared seed and returns a value in 0..bound-1, as
// (bound x (seed >> 15)) >> 15 in wrapping 32-bit arithmetic.
std::int32_t LcgNextInt(std::int32_t bound);

// Advances the shared seed and returns the whole new state, 0 .. 2^30 - 1,
// for callers that scale the raw draw themselves.
std::int32_t LcgNextState();

// Advances the shared seed and returns state >> 15, 0..32767: the game's
// plain draw, scaled by its callers as (draw x n) >> 15.
std::int32_t LcgNextDraw();

std::int32_t LcgSeed();
// The application seeds it with the time in seconds at start-up.
void SetLcgSeed(std::int32_t seed);

}  // namespace mrth
