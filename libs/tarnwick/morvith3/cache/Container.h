#pragma once
// Containers: the framing of every archive index and group. A container is a
// type byte, the packed length L, for compressed types the decoded length D,
// and the data:
//   type 0 (plain)  | L | L data bytes
//   type 1 (bzip2)  | L | D | a bzip2 stream
//   type 2 (gzip)   | L | D | a gzip member: 10-byte header, raw deflate, 8-byte trailer
//   type 3 (LZMA)   | L | D | five property bytes, then the LZMA stream
// All integers are big-endian.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "tarnwick/morvith3/cache/CacheLimits.h"

namespace mrth::tarnwick {

class Buffer;

enum class ContainerStatus {
    Ok,
    Truncated,      // the header or the L bytes it announces pass the end of the input
    UnknownType,    // type byte above 3
    TooLarge,       // D above the configured cap
    BadGzipHeader,  // no gzip magic, or L too short for a gzip member
    BadLzmaHeader,  // L too short for the property bytes, or properties out of range
    CorruptStream,  // the decoder reported an error or the stream ended early
    WrongLength,  // the stream did not produce exactly D bytes, or (gzip) did not end where L says
};

[[nodiscard]] const char* describeContainerStatus(ContainerStatus status);

struct ContainerHeader {
    std::uint8_t type = 0;
    std::uint32_t packedLength = 0;   // L
    std::uint32_t decodedLength = 0;  // D; L for type 0
    std::uint32_t dataOffset = 0;     // 5 for type 0, else 9

    // Bytes the container occupies: its header and L.
    [[nodiscard]] std::uint64_t containerLength() const {
        return std::uint64_t{dataOffset} + packedLength;
    }
};

class Container {
public:
    static constexpr std::uint32_t PlainHeaderBytes = 5;
    static constexpr std::uint32_t CompressedHeaderBytes = 9;
    static constexpr std::uint32_t GzipHeaderBytes = 10;
    static constexpr std::uint32_t GzipTrailerBytes = 8;
    static constexpr std::uint32_t LzmaPropertyBytes = 5;

    // Reads and checks the header at the start of bytes: a known type, the L
    // bytes within the input, D within limits. Nothing is allocated.
    [[nodiscard]] static ContainerStatus readHeader(std::span<const std::uint8_t> bytes,
                                                    const CacheLimits& limits,
                                                    ContainerHeader& header);

    // Decodes the container whose header was read from bytes into out, which
    // holds exactly header.decodedLength bytes. Every type must produce
    // exactly that many bytes; gzip must also end its deflate data exactly
    // where its trailer begins. The contents of out are unspecified on failure.
    [[nodiscard]] static ContainerStatus decodeInto(const ContainerHeader& header,
                                                    std::span<const std::uint8_t> bytes,
                                                    std::span<std::uint8_t> out);

    // The container at the start of bytes, decoded into a new shared buffer
    // of exactly D bytes (L for type 0) at position 0. The header is checked
    // before anything is allocated; on failure out is empty.
    [[nodiscard]] static ContainerStatus decompress(std::span<const std::uint8_t> bytes,
                                                    const CacheLimits& limits,
                                                    std::shared_ptr<Buffer>& out);
};

}  // namespace mrth::tarnwick
