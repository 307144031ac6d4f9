#pragma once
// The login screen drawn headless at the title area's size over the
// loading cache's title images and fonts, on a set clock, cycle count,
// calendar year and flame seed, past its opening animation: the golden
// images of the login-screen tests (logincard writes them).

#include <cstdint>
#include <vector>

namespace mrth::test {

constexpr std::int32_t LoginCardWidth = 765;
constexpr std::int32_t LoginCardHeight = 503;
constexpr std::int32_t LoginCardSeed = 20261217;
constexpr std::int32_t LoginCardYear = 2026;

// The states drawn: the start box, the login form (a name and password
// typed, the name focused) and the terms gate.
constexpr std::int32_t LoginCardStates[] = {0, 2, 12};

// The last frame of 1.2 s of frames every 20 ms from the first; empty for
// a state not in LoginCardStates.
[[nodiscard]] std::vector<std::uint32_t> LoginCardPixels(std::int32_t state);

}  // namespace mrth::test
