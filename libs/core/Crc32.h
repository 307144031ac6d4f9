#pragma once
// CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320), as zlib's crc32.
// Cache groups, containers and packet trailers carry it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mrth {

namespace detail {
constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
}  // namespace detail

// The byte table, for code that updates the same checksum inline:
// crc = Crc32Table[(crc ^ byte) & 0xFF] ^ (crc >> 8), starting at
// 0xFFFFFFFF and inverted at the end.
inline constexpr std::array<std::uint32_t, 256> Crc32Table = detail::MakeCrc32Table();

// The CRC-32 of length bytes (zlib's crc32 of them); 0 for length 0.
[[nodiscard]] std::uint32_t Crc32(const void* bytes, std::size_t length);

}  // namespace mrth
