#pragma once
// UTF-16 and UTF-8, for text the host hands over in UTF-16 and text typed
// or given to platform calls in UTF-8.

#include <cstddef>
#include <string>

namespace mrth {

// Converts up to count units, stopping early at a 0 unit (not consumed), into
// out (replaced). A high surrogate waits for its low surrogate; a low
// surrogate without one gives the code point of its own ten bits, and a high
// surrogate followed by anything else is dropped. Returns the units consumed.
std::size_t Utf16ToUtf8(const char16_t* units, std::size_t count, std::string& out);

// Converts up to count bytes, stopping early at a 0 byte (not consumed),
// into out (replaced). Lenient: a lead byte starts a code point from its
// payload bits, each continuation byte shifts in six more, and the value is
// emitted once the next byte is not a continuation (the end counts as one)
// and it is at most 0x10FFFF. Values above 0xFFFF become a surrogate pair;
// encoded surrogates (0xD800-0xDFFF) are dropped; overlong forms pass.
// Returns the bytes walked.
std::size_t Utf8ToUtf16(const char* bytes, std::size_t count, std::u16string& out);

}  // namespace mrth
