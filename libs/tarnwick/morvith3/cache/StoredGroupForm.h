#pragma once
// The forms in which the disk store keeps a group or an index:
//   form 1: "ZLB" 0x01, the payload length n (4 bytes, big-endian), then the
//           payload deflated with the zlib wrapper (default level, window
//           bits 15, memory level 8)
//   form 2: the container as it came from the network
// Every read checks the data themselves, since the databases run without a
// journal: form 1 by zlib's Adler-32 and the exact length n, form 2 by the
// CRC-32 of the container's bytes against the index.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tarnwick/morvith3/cache/CacheLimits.h"

namespace mrth::tarnwick {

class Buffer;

constexpr std::uint8_t StoredFormDeflated = 1;
constexpr std::uint8_t StoredFormContainer = 2;
constexpr std::uint64_t DeflatedHeaderBytes = 8;

// Bytes of form 1 for a payload: the header and the deflated data. False
// when zlib fails or the payload is longer than a 32-bit length.
[[nodiscard]] bool encodeDeflatedForm(std::span<const std::uint8_t> payload,
                                      std::vector<std::uint8_t>& out);

// Room encodeDeflatedForm needs for n payload bytes.
[[nodiscard]] constexpr std::uint64_t deflatedFormBound(std::uint64_t n) {
    return n + n / 4096 + n / 16384 + n / 33554432 + 21;
}

// Decodes a stored row. Bytes that start with the form-1 magic are inflated
// whatever the form asked for; anything else is taken as a container only
// when form 2 was asked for. A container must have the CRC-32 expectedCrc
// over the bytes its header spans; it is decoded and, for fileCount of two
// or more, laid out by groupToChunkLayout. out is a new buffer at position 0,
// or empty on failure.
[[nodiscard]] bool decodeStoredGroup(std::span<const std::uint8_t> stored, std::uint8_t form,
                                     std::uint32_t expectedCrc, std::uint32_t fileCount,
                                     const CacheLimits& limits, std::shared_ptr<Buffer>& out);

}  // namespace mrth::tarnwick
