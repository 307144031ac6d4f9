/*
 * Makes damaged copies of encoded data by changing one aspect and leaving the rest as it was. The
 * container helpers count on the header layout: type at 0, packed length at 1, decoded length at
 * 5, compressed data at 9.
 */
#include "cachebuilder/Corruptions.h"

#include <algorithm>

#include "cachebuilder/ByteWriter.h"

namespace mrth::test {
namespace {

// Big-endian: 0, 0, 1, 44 reads as 300. at() throws std::out_of_range if the four bytes are not
// all there.
std::uint32_t LoadU32(const Bytes& bytes, std::size_t offset) {
    return std::uint32_t{bytes.at(offset)} << 24 | std::uint32_t{bytes.at(offset + 1)} << 16 |
           std::uint32_t{bytes.at(offset + 2)} << 8 | bytes.at(offset + 3);
}

}  // namespace

Bytes Truncated(std::span<const std::uint8_t> bytes, std::size_t length) {
    return {bytes.begin(),
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size()))};
}

Bytes WithByte(std::span<const std::uint8_t> bytes, std::size_t offset, std::uint8_t value) {
    Bytes out(bytes.begin(), bytes.end());
    // The offset must lie inside the copy; at() throws otherwise, so this cannot lengthen the
    // data.
    out.at(offset) = value;
    return out;
}

Bytes WithFlippedBits(std::span<const std::uint8_t> bytes, std::size_t offset, std::uint8_t mask) {
    Bytes out(bytes.begin(), bytes.end());
    out.at(offset) ^= mask;
    return out;
}

Bytes WithTrailing(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> extra) {
    Bytes out(bytes.begin(), bytes.end());
    // Length fields inside the bytes are not adjusted.
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

Bytes WithContainerType(std::span<const std::uint8_t> container, std::uint8_t type) {
    return WithByte(container, 0, type);
}

Bytes WithPackedLength(std::span<const std::uint8_t> container, std::uint32_t length) {
    Bytes out(container.begin(), container.end());
    StoreU32(out, 1, length);
    return out;
}

Bytes WithDecodedLength(std::span<const std::uint8_t> container, std::uint32_t length) {
    Bytes out(container.begin(), container.end());
    // Only compressed containers have this field; in a plain one these four bytes belong to the
    // payload.
    StoreU32(out, 5, length);
    return out;
}

Bytes WithBytesBeforeGzipTrailer(std::span<const std::uint8_t> container,
                                 std::span<const std::uint8_t> extra) {
    Bytes out(container.begin(), container.end());
    const std::uint32_t packed = LoadU32(out, 1);
    // The trailer is the last 8 packed bytes: with a packed length of 30 it starts at 9 + 30 - 8 =
    // 31. The packed length must be at least 8 and match the data.
    const std::size_t trailer = 9 + packed - 8;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(trailer), extra.begin(), extra.end());
    StoreU32(out, 1, packed + static_cast<std::uint32_t>(extra.size()));
    return out;
}

}  // namespace mrth::test
