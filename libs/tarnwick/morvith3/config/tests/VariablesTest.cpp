/*
 * Checks bit-range and whole-word access to the shared varps() array, over config archives built
 * in memory. The fixture publishes a set of varbit definitions; its tests prime a varp, read it
 * through getVarbit, write it through setVarbit and compare the raw word. The other tests cover
 * access by varp id, the mask table, the decoding of definition bytes and the varp count taken
 * from an archive. Array and archive pointer outlive a single test, so the tests put them back to
 * zero or null.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ConfigRecords.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/Varps.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::CapturedLog;
using configtest::Decode;

// Both bit numbers are inclusive: low 4 and high 7 make a four-bit field.
test::ConfigFile VarBit(std::int32_t id, std::uint16_t baseVar, std::uint8_t low,
                        std::uint8_t high) {
    return {ConfigGroups::VarBit, id,
            test::EncodeVarBit({test::VarBitRecord::Range{baseVar, low, high}})};
}

class VarbitTest : public testing::Test {
protected:
    // Ids 4, 5 and 6 are deliberately invalid, the others valid up to the last varp and its top
    // bit. m_config is declared before m_scope because the scope is built from its archive, and so
    // it is also destroyed after the scope.
    VarbitTest()
        : m_config({VarBit(0, 10, 5, 5), VarBit(1, 11, 0, 30), VarBit(2, 12, 0, 31),
                    VarBit(3, 13, 4, 7), VarBit(4, 14, 6, 5), VarBit(5, 4000, 0, 3),
                    VarBit(6, 15, 40, 45), VarBit(7, 3999, 31, 31)}),
          m_scope(m_config.archive()) {
        varps().fill(0);
    }
    ~VarbitTest() override { varps().fill(0); }

    test::InMemoryConfigArchive m_config;
    configtest::ScopedConfigArchive m_scope;
};

TEST_F(VarbitTest, ReadsAndWritesItsBitsOnly) {
    struct Case {
        const char* name;
        std::int32_t varbit;
        std::int32_t varp;
        std::int32_t before;
        std::int32_t read;   // getVarbit before the write
        std::int32_t value;  // written with setVarbit
        std::int32_t after;  // the varp afterwards
    };
    // A write replaces only the field: setting bit 5 in 0x41 gives 0x61. A value outside 0..mask
    // stores 0 and is neither clamped nor truncated, so 16 written to bits 4..7 of 0xFF leaves
    // 0x0F, while 15 fills the field.
    const Case cases[] = {
        {"bit 5 of 0x20", 0, 10, 0x20, 1, 0, 0},
        {"bit 5 set, others kept", 0, 10, 0x41, 0, 1, 0x61},
        {"bits 0..30 take 0x7FFFFFFF", 1, 11, INT32_MIN, 0, 0x7FFFFFFF, -1},
        {"bits 0..30: negative stores 0, bit 31 stays", 1, 11, -1, 0x7FFFFFFF, -1, INT32_MIN},
        {"bits 0..31 read the whole varp", 2, 12, -123, -123, 7, 7},
        {"bits 0..31: negative stores 0", 2, 12, 5, 5, -1, 0},
        {"bits 0..31 take INT32_MAX", 2, 12, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF},
        {"mask + 1 stores 0, not the mask", 3, 13, 0xFF, 0xF, 16, 0x0F},
        {"mask itself", 3, 13, 0, 0, 15, 0xF0},
        {"the last varp's bit 31", 7, 3999, 0, 0, 1, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        varps()[static_cast<std::size_t>(c.varp)] = c.before;
        EXPECT_EQ(getVarbit(c.varbit), c.read);
        setVarbit(c.varbit, c.value);
        EXPECT_EQ(varps()[static_cast<std::size_t>(c.varp)], c.after);
    }
}

TEST_F(VarbitTest, AnIdWithoutAFileIsBitZeroOfVarpZero) {
    varps()[0] = 3;
    // No file exists for id 50, yet it acts as bit 0 of varp 0: 3 reads as 1, and clearing that
    // bit leaves 2.
    EXPECT_EQ(getVarbit(50), 1);
    setVarbit(50, 0);
    EXPECT_EQ(varps()[0], 2);
}

TEST_F(VarbitTest, InvalidDefinitionsReadZeroAndWriteNothing) {
    const auto log = CapturedLog::Attach();
    varps().fill(-1);
    const VarpArray before = varps();
    for (const std::int32_t id : {4, 5, 6}) {  // high below low, varp 4000, bits 40..45
        SCOPED_TRACE(id);
        EXPECT_FALSE(getVarBitType(id)->m_valid);
        EXPECT_EQ(getVarbit(id), 0);
        setVarbit(id, 1);
        setVarbit(id, 0);
    }
    CapturedLog::Detach(log);
    EXPECT_EQ(varps(), before);
    // Three bad ids, each read once and written twice, still leave a single message in the log.
    EXPECT_EQ(log->Count("do not fit"), 1u);
}

TEST(Varps, DataDrivenIdsOutsideTheArrayReadZeroAndWriteNothing) {
    varps().fill(9);
    const VarpArray before = varps();
    // Covers both sides of the valid range 0..3999, with the extremes of the type.
    for (const std::int32_t id : {-1, 4000, INT32_MIN, INT32_MAX, 65535}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(readVarp(id), 0);
        writeVarp(id, 5);
    }
    EXPECT_EQ(varps(), before);
    writeVarp(3999, 5);
    EXPECT_EQ(readVarp(3999), 5);
    writeVarp(0, 6);
    EXPECT_EQ(varps()[0], 6);
    varps().fill(0);
}

TEST(Varps, BitMasksCoverOneToThirtyTwoBits) {
    // Entry n has its n + 1 lowest bits set, so index 31 is the full word.
    EXPECT_EQ(bitMasks[0], 1u);
    EXPECT_EQ(bitMasks[1], 3u);
    EXPECT_EQ(bitMasks[7], 0xFFu);
    EXPECT_EQ(bitMasks[30], 0x7FFFFFFFu);
    EXPECT_EQ(bitMasks[31], 0xFFFFFFFFu);
}

TEST(VariableDefinitions, DecodeTheirOpcodes) {
    bool refused = true;
    // Opcode 7 carries nothing; 5 and its value follow.
    EXPECT_EQ(Decode<VarPlayerType>({7, 5, 0x12, 0x34, 0}, refused)->m_clientCode, 0x1234);
    EXPECT_FALSE(refused);
    EXPECT_EQ(Decode<VarPlayerType>({5, 0xFF, 0xFF, 0}, refused)->m_clientCode, 65535);
    EXPECT_TRUE(Decode<VarClientType>({2, 0}, refused)->m_persistent);
    EXPECT_FALSE(Decode<VarClientType>({0}, refused)->m_persistent);
    EXPECT_TRUE(Decode<VarClientStringType>({3, 2, 0}, refused)->m_persistent);

    // Values are big-endian: 0x0F, 0x9F is varp 3999, and 0x0F, 0xA0 below is 4000, the first one
    // past the array.
    const auto bits = Decode<VarBitType>({1, 0x0F, 0x9F, 3, 9, 0}, refused);
    EXPECT_FALSE(refused);
    EXPECT_EQ(bits->m_baseVar, 3999);
    EXPECT_EQ(bits->m_lowBit, 3);
    EXPECT_EQ(bits->m_highBit, 9);
    EXPECT_TRUE(bits->m_valid);
    EXPECT_FALSE(Decode<VarBitType>({1, 0x0F, 0xA0, 0, 0, 0}, refused)->m_valid);  // varp 4000
    EXPECT_FALSE(Decode<VarBitType>({1, 0, 1, 0, 32, 0}, refused)->m_valid);       // bit 32
    EXPECT_TRUE(Decode<VarBitType>({1, 0, 1, 0, 31, 0}, refused)->m_valid);
}

TEST(VariableDefinitions, VarpCountIsTheSlotsOfGroupSixteen) {
    struct Case {
        const char* name;
        std::vector<test::ConfigFile> files;
        std::int32_t count;
    };
    const Bytes empty{0};
    // The count is the highest file id in group 16 plus one, gaps included: ids 0, 6, 8 and 9 give
    // 10. Without that group it is -1, even when a later group exists.
    const Case cases[] = {
        {"16 groups", {{15, 0, empty}}, -1},
        {"group 16 absent", {{15, 0, empty}, {17, 0, empty}}, -1},
        {"ids up to 9", {{16, 0, empty}, {16, 6, empty}, {16, 8, empty}, {16, 9, empty}}, 10},
        {"one id", {{16, 0, empty}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::InMemoryConfigArchive config(c.files);
        setVarPlayerTypeArchive(&config.archive());
        EXPECT_EQ(varpCount(), c.count);
        // The archive belongs to this iteration's config, so the shared pointer is cleared before
        // config is destroyed.
        setVarPlayerTypeArchive(nullptr);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
