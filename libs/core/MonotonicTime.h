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

// For tests that need the clock at a chosen value (just after boot, near a
// wrap): forgets the readings and the correction so far, so that the next
// value is the process clock's own reading. Later readings of a clock that is
// behind it (the system clock again) keep counting up from there.
void RestartMonotonicTime();

}  // namespace mrth
