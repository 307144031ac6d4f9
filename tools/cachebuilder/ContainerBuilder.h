#pragma once
// Builds containers of every type from a payload, with the real libraries:
// bzip2 streams, gzip members with their header and trailer, and LZMA streams
// with their five property bytes (made with liblzma, independent of the
// decoder the client uses).

#include <cstdint>
#include <span>
#include <vector>

namespace mrth::test {

enum class Compression : std::uint8_t { None = 0, Bzip2 = 1, Gzip = 2, Lzma = 3 };

struct ContainerOptions {
    int bzip2BlockSize = 1;     // 1..9, in units of 100 kB
    int gzipLevel = 6;          // zlib level
    bool lzmaEndMarker = true;  // write the end-of-stream marker
    std::uint32_t lzmaDictionaryBytes = 1u << 16;
};

// The whole container: header, then the compressed (or plain) data.
[[nodiscard]] std::vector<std::uint8_t> BuildContainer(Compression type,
                                                       std::span<const std::uint8_t> payload,
                                                       const ContainerOptions& options = {});

// The compressed form alone, as each library produces it (the bzip2 stream,
// the gzip member, or the LZMA property bytes followed by the stream).
[[nodiscard]] std::vector<std::uint8_t> Compress(Compression type,
                                                 std::span<const std::uint8_t> payload,
                                                 const ContainerOptions& options = {});

}  // namespace mrth::test
