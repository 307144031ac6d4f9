/*
 * Checks inventory and struct records, first by decoding bytes directly and then by looking them
 * up in an in-memory archive. A parameter is read from the struct's own values, and a key it lacks
 * falls back to the default in the parameter definition. The last test installs global archive
 * pointers and resets them before its archive goes away.
 */
#include <gtest/gtest.h>

#include <string>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ConfigRecords.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/InvType.h"
#include "tarnwick/morvith3/config/ParamType.h"
#include "tarnwick/morvith3/config/StructType.h"

namespace mrth::tarnwick {
namespace {

using configtest::Decode;

TEST(InvType, ALaterSizeReplacesAnEarlierOne) {
    bool refused = true;
    // Opcode 2 appears twice, first with 5 and then with 0x01F4, which is 500.
    EXPECT_EQ(Decode<InvType>({2, 0, 5, 2, 0x01, 0xF4, 0}, refused)->m_size, 500u);
    EXPECT_FALSE(refused);
    EXPECT_EQ(Decode<InvType>({0}, refused)->m_size, 0u);
}

TEST(StructType, ParameterBlocksAddUpAndTheLaterValueWins) {
    test::StructRecord record;
    // Key 1 is in both blocks, so the second block must overwrite 10 with 11 yet leave key 2 in
    // place.
    record.paramBlocks = {{{1, 10}, {2, std::string("two")}}, {{1, 11}, {3, 30}}};
    bool refused = true;
    const auto bundle = Decode<StructType>(test::EncodeStruct(record), refused);
    ASSERT_FALSE(refused);
    EXPECT_EQ(bundle->getIntParam(1, -1), 11);
    EXPECT_EQ(bundle->getStringParam(2, "x"), "two");
    EXPECT_EQ(bundle->getIntParam(3, -1), 30);
    EXPECT_EQ(bundle->getIntParam(2, -1), -1);  // a text read as an integer
    EXPECT_EQ(bundle->getStringParam(4, "x"), "x");
}

// A missing struct, a missing inventory and a struct without the key read
// the parameter definitions' defaults.
TEST(StructType, MissingFilesGiveTheParameterDefaults) {
    test::ParamTypeRecord number;
    number.typeByte = 'i';
    number.defaultInt = 77;
    test::ParamTypeRecord text;
    text.typeByte = 's';
    text.defaultString = "nothing";
    test::StructRecord record;
    record.paramBlocks = {{{0, 5}}};
    test::InMemoryConfigArchive config({{ConfigGroups::Param, 0, test::EncodeParamType(number)},
                                        {ConfigGroups::Param, 1, test::EncodeParamType(text)},
                                        {ConfigGroups::Struct, 0, test::EncodeStruct(record)},
                                        {ConfigGroups::Inv, 0, test::EncodeInv({28})}});
    // The defaults come from parameter records, so their archive must be installed along with
    // those of the structs and inventories.
    configtest::ScopedConfigArchive scope(config.archive());
    setStructTypeArchive(&config.archive());
    setInvTypeArchive(&config.archive());
    EXPECT_EQ(readParam(*getStructType(0), 0).Integer(), 5);
    // Struct 0 exists but sets only key 0, so key 1 gives its definition's text.
    EXPECT_EQ(readParam(*getStructType(0), 1).Text(), "nothing");
    EXPECT_EQ(readParam(*getStructType(9), 0).Integer(), 77);
    EXPECT_TRUE(getStructType(9)->m_params.empty());
    EXPECT_EQ(getInvType(0)->m_size, 28u);
    EXPECT_EQ(getInvType(9)->m_size, 0u);
    // The archive is local to this test, so the pointers to it are reset before it is destroyed.
    setStructTypeArchive(nullptr);
    setInvTypeArchive(nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
