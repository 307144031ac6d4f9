/*
 * Checks that BigIntToBytes turns a libtommath integer into big-endian bytes with no leading zero
 * byte, and that both a null pointer and the value zero give an empty vector. A small wrapper ties
 * mp_init and mp_clear to a scope, so a number is released even when an ASSERT leaves the test
 * early.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/BigIntBytes.h"

namespace mrth {
namespace {

class BigInt {
public:
    BigInt() { EXPECT_EQ(mp_init(&m_value), MP_OKAY); }
    ~BigInt() { mp_clear(&m_value); }
    mp_int* Get() { return &m_value; }

private:
    mp_int m_value;
};

TEST(BigIntToBytes, GivesMinimalBigEndianBytes) {
    EXPECT_TRUE(BigIntToBytes(nullptr).empty());
    BigInt zero;
    EXPECT_TRUE(BigIntToBytes(zero.Get()).empty());

    struct Case {
        int powerOfTwo;  // value = 2^power, or the small value below when negative
        std::uint64_t small;
        std::vector<std::uint8_t> bytes;
    };
    // The powers sit around bit 60, where libtommath's usual 64-bit build moves on to a second
    // digit. 2^59 sets bit 3 of the eighth byte, so the top byte is 0x08.
    const Case cases[] = {
        {-1, 1, {0x01}},
        {-1, 255, {0xFF}},
        {-1, 256, {0x01, 0x00}},
        {59, 0, {0x08, 0, 0, 0, 0, 0, 0, 0}},
        {60, 0, {0x10, 0, 0, 0, 0, 0, 0, 0}},
        {61, 0, {0x20, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.powerOfTwo);
        BigInt value;
        if (c.powerOfTwo < 0) {
            mp_set_u64(value.Get(), c.small);
        } else {
            ASSERT_EQ(mp_2expt(value.Get(), c.powerOfTwo), MP_OKAY);
        }
        EXPECT_EQ(BigIntToBytes(value.Get()), c.bytes);
    }

    BigInt allOnes;  // 2^512 - 1: 64 bytes of 0xFF
    ASSERT_EQ(mp_2expt(allOnes.Get(), 512), MP_OKAY);
    ASSERT_EQ(mp_sub_d(allOnes.Get(), 1, allOnes.Get()), MP_OKAY);
    EXPECT_EQ(BigIntToBytes(allOnes.Get()), std::vector<std::uint8_t>(64, 0xFF));
}

}  // namespace
}  // namespace mrth
