#pragma once
// The cache-download service's framing of one group, as the server writes
// it: an 8-byte header (archive, group, type, length), the container after
// its first five bytes with up to 504 bytes in the first 512-byte block,
// then blocks of a 0xFF byte and up to 511 bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mrth::test {

struct DornResponseOptions {
    // Announce this length in place of the container's own.
    std::optional<std::uint32_t> announcedLength;
    // Flip the last byte of the container.
    bool corrupt = false;
};

// The whole response; a container shorter than its 5-byte head is framed
// as far as it goes.
[[nodiscard]] std::vector<std::uint8_t> EncodeDornResponse(std::int32_t archive, std::int32_t group,
                                                           std::span<const std::uint8_t> container,
                                                           const DornResponseOptions& options = {});

// The worker stream's form of a response (the container and its trailing
// bytes): slices of at most 102,400 bytes, each behind a 5-byte header of
// the archive and the group.
[[nodiscard]] std::vector<std::uint8_t> EncodeStreamSlices(std::int32_t archive,
                                                           std::uint32_t group,
                                                           std::span<const std::uint8_t> response);

// The same appended to out (a server reuses its vector's storage).
void AppendStreamSlices(std::int32_t archive, std::uint32_t group,
                        std::span<const std::uint8_t> response, std::vector<std::uint8_t>& out);

// Bytes of the first block of a response: the header and up to 504 bytes.
[[nodiscard]] std::size_t DornFirstBlockBytes(std::size_t responseBytes);

}  // namespace mrth::test
