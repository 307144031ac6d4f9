// The builder's sample definitions, encoded from their descriptions, read
// back through the getters as the client reads them.
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/SampleConfig.h"
#include "core/Cp1252.h"
#include "tarnwick/morvith3/config/Varps.h"

namespace mrth::tarnwick {
namespace {

class SampleDefinitionsTest : public testing::Test {
protected:
    SampleDefinitionsTest() : m_config(test::SampleConfigFiles()), m_scope(m_config.archive()) {}

    const test::SampleDefinitions& m_samples = test::SampleConfigDefinitions();
    test::InMemoryConfigArchive m_config;
    configtest::ScopedConfigArchive m_scope;
};

TEST_F(SampleDefinitionsTest, ReadBackAsDescribed) {
    for (const auto& [id, record] : m_samples.paramTypes) {
        SCOPED_TRACE(testing::Message() << "parameter " << id);
        const auto type = getParamType(id);
        EXPECT_EQ(type->m_type, record.typeByte ? Cp1252ToCodePoint(*record.typeByte) : 0);
        EXPECT_EQ(type->m_defaultInt, record.defaultInt.value_or(0));
        EXPECT_EQ(type->m_autoDisable, record.autoDisable);
        EXPECT_EQ(type->m_defaultString, record.defaultString.value_or(""));
    }
    for (const auto& [id, record] : m_samples.varBits) {
        SCOPED_TRACE(testing::Message() << "variable bit " << id);
        const auto bits = getVarBitType(id);
        ASSERT_TRUE(record.range.has_value());
        EXPECT_EQ(bits->m_baseVar, record.range->baseVar);
        EXPECT_EQ(bits->m_lowBit, record.range->lowBit);
        EXPECT_EQ(bits->m_highBit, record.range->highBit);
        EXPECT_TRUE(bits->m_valid);
    }
    for (std::int32_t id = 0; id < 12; ++id) {
        SCOPED_TRACE(testing::Message() << "player variable " << id);
        const auto found = m_samples.varPlayers.find(id);
        const auto type = getVarPlayerType(id);
        ASSERT_EQ(type != nullptr, found != m_samples.varPlayers.end());
        if (type) {
            EXPECT_EQ(type->m_clientCode, found->second.clientCode.value_or(0));
        }
    }
    EXPECT_EQ(varpCount(), 10);
    for (const auto& [id, record] : m_samples.varClients)
        EXPECT_EQ(getVarClientType(id)->m_persistent, record.persistent) << id;
    for (const auto& [id, record] : m_samples.varClientStrings)
        EXPECT_EQ(getVarClientStringType(id)->m_persistent, record.persistent) << id;
}

TEST_F(SampleDefinitionsTest, VarbitsShareTheirVarps) {
    varps()[1] = 0;
    setVarbit(0, 0xB);
    setVarbit(1, 1);
    setVarbit(2, 0xA5);
    EXPECT_EQ(varps()[1], 0xB | 1 << 4 | 0xA5 << 5);
    EXPECT_EQ(getVarbit(0), 0xB);
    EXPECT_EQ(getVarbit(1), 1);
    EXPECT_EQ(getVarbit(2), 0xA5);
    setVarbit(1, 0);
    EXPECT_EQ(getVarbit(0), 0xB);
    EXPECT_EQ(getVarbit(2), 0xA5);
    varps().fill(0);
}

}  // namespace
}  // namespace mrth::tarnwick
