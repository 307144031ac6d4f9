#pragma once
// UTF-16 to UTF-8, for text the host hands over in UTF-16.

#include <cstddef>
#include <string>

namespace mrth {

// Converts up to count units, stopping early at a 0 unit (not consumed), into
// out (replaced). A high surrogate waits for its low surrogate; a low
// surrogate without one gives the code point of its own ten bits, and a high
// surrogate followed by anything else is dropped. Returns the units consumed.
std::size_t Utf16ToUtf8(const char16_t* units, std::size_t count, std::string& out);

}  // namespace mrth
