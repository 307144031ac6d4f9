#pragma once
// Lengths files of the chat text codec: one byte per CP1252 symbol, its code
// length, from a Huffman code over symbol frequencies.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace mrth::test {

// The code lengths of a Huffman code for the frequencies (one per symbol,
// at most 256), none longer than maxBits. Every symbol gets a code, one of
// frequency 0 as if it had frequency 1, so any text can be sent. Ties break
// by symbol order, so the same frequencies give the same file everywhere.
[[nodiscard]] std::vector<std::uint8_t> BuildHuffmanLengths(
    std::span<const std::uint64_t> frequencies, unsigned maxBits = 32);

// The byte frequencies of a text, 256 entries.
[[nodiscard]] std::vector<std::uint64_t> ByteFrequencies(std::string_view text);

// The lengths file of the sample caches: frequencies of a sample of chat.
[[nodiscard]] std::vector<std::uint8_t> SampleHuffmanLengths();

}  // namespace mrth::test
