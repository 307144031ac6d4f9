#pragma once
// Case-sensitive wildcard match over zero-terminated byte strings: "*" any
// run of bytes (none included), "%" exactly one byte, "#" one digit 0-9,
// every other byte itself.

namespace mrth {

// Patterns come from client scripts, so the matcher runs in time bounded by
// pattern length x text length however many stars it holds. Null is taken
// as the empty string.
[[nodiscard]] bool WildcardMatch(const char* pattern, const char* text);

}  // namespace mrth
