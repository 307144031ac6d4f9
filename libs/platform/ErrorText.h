#pragma once
// Texts of system error codes and C library error numbers for log and error
// messages. The platform layer keeps errno values as its system codes, so
// both come from the C library's error texts.

#include <cstdint>
#include <string>

namespace mrth {

// Codes below 256 read "Error (<code>)", followed by a space and the text
// when there is one; other codes read as their text, or empty when the
// system has none (unknown numbers, and codes from 0xC0000000 up).
std::string FormatWindowsError(std::uint32_t code);

// The C library's text for an error number, else "Error (<number>)".
std::string FormatCrtError(std::int32_t number);

}  // namespace mrth
