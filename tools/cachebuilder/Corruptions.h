#pragma once
// Damaged variants of built containers, indexes and groups. Each returns a
// changed copy; the input stays as it was.

#include <cstdint>
#include <span>
#include <vector>

namespace mrth::test {

using Bytes = std::vector<std::uint8_t>;

// The first length bytes (all of them when length is larger).
[[nodiscard]] Bytes Truncated(std::span<const std::uint8_t> bytes, std::size_t length);
// One byte replaced.
[[nodiscard]] Bytes WithByte(std::span<const std::uint8_t> bytes, std::size_t offset,
                             std::uint8_t value);
// One byte XORed with mask.
[[nodiscard]] Bytes WithFlippedBits(std::span<const std::uint8_t> bytes, std::size_t offset,
                                    std::uint8_t mask);
// Bytes appended at the end.
[[nodiscard]] Bytes WithTrailing(std::span<const std::uint8_t> bytes,
                                 std::span<const std::uint8_t> extra);

// Container header fields replaced: the type byte, L (offset 1) or D (offset 5).
[[nodiscard]] Bytes WithContainerType(std::span<const std::uint8_t> container, std::uint8_t type);
[[nodiscard]] Bytes WithPackedLength(std::span<const std::uint8_t> container, std::uint32_t length);
[[nodiscard]] Bytes WithDecodedLength(std::span<const std::uint8_t> container,
                                      std::uint32_t length);

// A gzip container with extra bytes inserted between the end of its deflate
// data and its trailer (L grows to match, so only the stream is wrong).
[[nodiscard]] Bytes WithBytesBeforeGzipTrailer(std::span<const std::uint8_t> container,
                                               std::span<const std::uint8_t> extra);

}  // namespace mrth::test
