#pragma once
// The process-wide millisecond clock that the game loop, the login, the web
// services and the audio code read.

#include <cstdint>

namespace mrth {

// Milliseconds of the process clock (core/Clock.h), never decreasing: when
// the clock is seen to step back, the difference is added to a correction.
// Any thread may call it; the state is atomic and no caller ever gets a value
// below one already returned to any thread.
[[nodiscard]] std::uint64_t GetMonotonicTimeMs();

}  // namespace mrth
