#include "core/Crc32.h"

namespace mrth {
namespace {

// Slicing by eight: tables 1-7 advance the checksum over a byte followed by
// 1-7 zero bytes, so eight bytes fold in with eight independent look-ups.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeSlicingTables() {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    tables[0] = Crc32Table;
    for (std::size_t n = 0; n < 256; ++n) {
        std::uint32_t c = Crc32Table[n];
        for (std::size_t k = 1; k < 8; ++k) {
            c = Crc32Table[c & 0xFF] ^ (c >> 8);
            tables[k][n] = c;
        }
    }
    return tables;
}

constexpr auto SlicingTables = MakeSlicingTables();

std::uint32_t LoadLittleEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::uint32_t Crc32(const void* bytes, std::size_t length) {
    if (length == 0) return 0;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    const auto& t = SlicingTables;
    std::uint32_t crc = 0xFFFFFFFFu;
    while (length >= 8) {
        const std::uint32_t low = LoadLittleEndian32(p) ^ crc;
        const std::uint32_t high = LoadLittleEndian32(p + 4);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
              t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
        p += 8;
        length -= 8;
    }
    while (length-- > 0) crc = Crc32Table[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace mrth
