#pragma once
// Small text routines shared by the login screen, the console and the
// name code.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth {

// Parses a 32-bit signed integer in base 2-36: an optional leading '-' or
// '+', for base 16 an optional "0x" (lower-case x), then at least one digit.
// Any other character, a digit not below the base, or overflow fails. The
// output is written only on success.
[[nodiscard]] bool TryParseInt(std::int32_t& value, std::string_view text, int base);

// A text of the same byte length, every byte '*' (password fields).
[[nodiscard]] std::string MaskText(std::string_view text);

// Turns every reserved name character (ReservedNameChars) of text into '_'.
void ReplaceReservedChars(std::string& text);

}  // namespace mrth
