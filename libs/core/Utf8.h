#pragma once
// UTF-8 readers and writer.

#include <cstddef>
#include <cstdint>

namespace mrth {

// Lenient reader used by text and font code. Reads one character at
// data[position] and advances 1, 2 or 3 bytes: a lead with its top three
// bits set starts a three-byte sequence (low 4 bits), one with its top two
// bits set a two-byte sequence (low 5 bits), any other byte is one character
// (low 7 bits); following bytes give their low 6 bits unchecked. A sequence
// cut off by end gives 0 and advances 1. Null data, or a position at or past
// end, gives 0 and leaves the position.
std::uint32_t Utf8DecodeAt(const char* data, std::size_t end, std::size_t& position);

// Strict reader for conversion to UTF-16. On success the cursor moves past
// the sequence. On failure it moves one byte and codePoint is 0xFFFF; at or
// past the end it fails without moving. Five- and six-byte sequences are
// skipped whole and succeed as 0xFFFF.
bool Utf8Decode(const std::uint8_t*& cursor, const std::uint8_t* end, std::uint32_t& codePoint);

// Writes 1 to 6 bytes (the original 31-bit scheme) and advances the cursor.
// A value of 0x80000000 or more writes the byte 0x01 and returns false.
// The caller provides room for 6 bytes.
bool Utf8Encode(std::uint32_t codePoint, std::uint8_t*& cursor);

}  // namespace mrth
