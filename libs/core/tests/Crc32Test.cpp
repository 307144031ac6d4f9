#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/Crc32.h"

namespace mrth {
namespace {

TEST(Crc32, PublishedCheckValueAndEmpty) {
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    EXPECT_EQ(Crc32Table[1], 0x77073096u);
    EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
}

// Every length up to past four 128-byte blocks and every start offset
// within 16, so both folding loops (four lanes from 64 bytes, eight from
// 256 where the CPU has 256-bit carry-less multiplies), the 16-byte tail,
// zlib's remainder and unaligned starts are covered, plus a large buffer.
TEST(Crc32, EqualsZlibOnRandomBuffers) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(70000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t length = 0; length < 660; ++length) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
            const auto expected = static_cast<std::uint32_t>(
                crc32(0, bytes.data() + offset, static_cast<uInt>(length)));
            EXPECT_EQ(Crc32(bytes.data() + offset, length), expected);
        }
    }
    EXPECT_EQ(Crc32(bytes.data() + 3, bytes.size() - 3),
              static_cast<std::uint32_t>(
                  crc32(0, bytes.data() + 3, static_cast<uInt>(bytes.size() - 3))));
}

TEST(Crc32, TableEqualsZlibs) {
    const z_crc_t* zlibTable = get_crc_table();
    for (std::size_t i = 0; i < Crc32Table.size(); ++i) ASSERT_EQ(Crc32Table[i], zlibTable[i]) << i;
}

TEST(Crc32, InlineTableUpdateMatches) {
    const std::uint8_t bytes[] = {0x00, 0xFF, 0x10, 0x80, 0x7F, 0x01};
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) crc = Crc32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    EXPECT_EQ(~crc, Crc32(bytes, sizeof bytes));
}

}  // namespace
}  // namespace mrth
