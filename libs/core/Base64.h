#pragma once
// Base64 decoding of a character range, over the shared codec's table
// (either alphabet: "+" or "*" for 62, "/" or "-" for 63).
//
// The output is n * 3 / 4 bytes for n characters, zero-filled before
// decoding and never shrunk, so padded text leaves one or two zero bytes at
// its end. Characters are taken in groups of four. A first character of a
// group that is not in the alphabet (bytes of 0x80 and above included)
// fails the decode. A third or fourth character outside the alphabet, or
// past the end of the text, ends the decode with success ("=" is one); the
// second is not checked. Writes never pass the output's end: a last group
// of one character (n = 1, 5, 9, ...) has no room for its byte, which is
// dropped.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Base64Codec.h"

namespace mrth::Base64 {

[[nodiscard]] bool Decode(const Base64Codec& codec, std::string& output, const char* first,
                          const char* last);
[[nodiscard]] bool DecodeBytes(const Base64Codec& codec, std::vector<std::uint8_t>& output,
                               const char* first, const char* last);

}  // namespace mrth::Base64
