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

// Checks that what the cache builder writes is what the client reads: the builder's sample records
// are encoded into files, held in an in-memory archive, and fetched again through the config
// getters. Each test walks the record maps and compares every fetched definition with the record
// of the same id, so the records themselves are the expected values. The getters are free
// functions that take no archive, so the fixture holds a scope on its archive for the length of
// each test. Variable values are shared state as well, and the test that writes them clears them
// again.
class SampleDefinitionsTest : public testing::Test {
protected:
    SampleDefinitionsTest() : m_config(test::SampleConfigFiles()), m_scope(m_config.archive()) {}

    const test::SampleDefinitions& m_samples = test::SampleConfigDefinitions();
    test::InMemoryConfigArchive m_config;
    // Members are built in declaration order, so the archive must stay above the scope that is
    // built from it. Destruction runs the other way and ends the scope first.
    configtest::ScopedConfigArchive m_scope;
};

// Where a record leaves an option unset, the expected value is the default that the definition
// keeps.
TEST_F(SampleDefinitionsTest, ReadBackAsDescribed) {
    for (const auto& [id, record] : m_samples.paramTypes) {
        SCOPED_TRACE(testing::Message() << "parameter " << id);
        const auto type = getParamType(id);
        // The record holds a single Windows-1252 byte and the definition a Unicode code point, so
        // the two differ for some bytes: 0x80 becomes 0x20AC.
        EXPECT_EQ(type->m_type, record.typeByte ? Cp1252ToCodePoint(*record.typeByte) : 0);
        EXPECT_EQ(type->m_defaultInt, record.defaultInt.value_or(0));
        EXPECT_EQ(type->m_autoDisable, record.autoDisable);
        EXPECT_EQ(type->m_defaultString, record.defaultString.value_or(""));
    }
    for (const auto& [id, record] : m_samples.varBits) {
        SCOPED_TRACE(testing::Message() << "variable bit " << id);
        const auto bits = getVarBitType(id);
        // A fatal check, because the lines below dereference the range.
        ASSERT_TRUE(record.range.has_value());
        EXPECT_EQ(bits->m_baseVar, record.range->baseVar);
        EXPECT_EQ(bits->m_lowBit, record.range->lowBit);
        EXPECT_EQ(bits->m_highBit, record.range->highBit);
        EXPECT_TRUE(bits->m_valid);
    }
    // Runs over plain ids instead of the record map, so that ids without a record are asked for
    // too and must give null.
    for (std::int32_t id = 0; id < 12; ++id) {
        SCOPED_TRACE(testing::Message() << "player variable " << id);
        const auto found = m_samples.varPlayers.find(id);
        const auto type = getVarPlayerType(id);
        // Once this holds, a type that is not null means that found points at a record, which the
        // dereference below relies on.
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
    // Starts from zero so that the whole variable can be compared. The three varbits begin at bits
    // 0, 4 and 5, giving 11 + 16 + 5280 = 5307.
    varps()[1] = 0;
    setVarbit(0, 0xB);
    setVarbit(1, 1);
    setVarbit(2, 0xA5);
    EXPECT_EQ(varps()[1], 0xB | 1 << 4 | 0xA5 << 5);
    EXPECT_EQ(getVarbit(0), 0xB);
    EXPECT_EQ(getVarbit(1), 1);
    EXPECT_EQ(getVarbit(2), 0xA5);
    // Clears the middle varbit, whose neighbours on both sides must keep their bits.
    setVarbit(1, 0);
    EXPECT_EQ(getVarbit(0), 0xB);
    EXPECT_EQ(getVarbit(2), 0xA5);
    // The variables outlive this test, so they are zeroed for whatever runs next.
    varps().fill(0);
}

// Splits off the first half of each pair. Order and duplicates are kept, so entry i here belongs
// with entry i of Tos.
std::vector<std::uint16_t> Froms(const std::vector<test::Replacement>& pairs) {
    std::vector<std::uint16_t> from;
    for (const auto& pair : pairs) from.push_back(pair.first);
    return from;
}

std::vector<std::uint16_t> Tos(const std::vector<test::Replacement>& pairs) {
    std::vector<std::uint16_t> to;
    for (const auto& pair : pairs) to.push_back(pair.second);
    return to;
}

TEST_F(SampleDefinitionsTest, KitsSpotAnimationsHitsplatsAndHealthBarsReadBack) {
    for (const auto& [id, record] : m_samples.identKits) {
        SCOPED_TRACE(testing::Message() << "identity kit " << id);
        const auto kit = getIdentKitType(id);
        // The conditional brings both sides to a common type. With value_or, -1 would first be
        // converted to the optional's own type, and an unsigned byte would turn it into 255.
        EXPECT_EQ(kit->m_bodyPart, record.bodyPart ? *record.bodyPart : -1);
        const auto models = record.models.value_or(std::vector<std::uint16_t>{});
        // Widens the 16-bit ids, since vectors compare only with the same element type. An absent
        // list is expected as an empty one.
        EXPECT_EQ(kit->m_models, std::vector<std::int32_t>(models.begin(), models.end()));
        EXPECT_EQ(kit->m_nonSelectable, record.nonSelectable);
        EXPECT_EQ(kit->m_recolourFrom, Froms(record.recolours));
        EXPECT_EQ(kit->m_recolourTo, Tos(record.recolours));
        EXPECT_EQ(kit->m_retextureFrom, Froms(record.retextures));
        EXPECT_EQ(kit->m_retextureTo, Tos(record.retextures));
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(kit->m_headModels[i], record.headModels[i] ? *record.headModels[i] : -1) << i;
    }
    for (const auto& [id, record] : m_samples.spotAnims) {
        SCOPED_TRACE(testing::Message() << "spot animation " << id);
        const auto spot = getSpotAnimType(id);
        EXPECT_EQ(spot->m_id, id);
        EXPECT_EQ(spot->m_modelId, record.modelId.value_or(0));
        EXPECT_EQ(spot->m_sequenceId, record.sequenceId ? *record.sequenceId : -1);
        // 128 is the neutral scale: the spot animation tests expect no scaling call when both
        // scales are 128.
        EXPECT_EQ(spot->m_scaleXZ, record.scaleXZ.value_or(128));
        EXPECT_EQ(spot->m_scaleY, record.scaleY.value_or(128));
        EXPECT_EQ(spot->m_rotation, record.rotation.value_or(0));
        EXPECT_EQ(spot->m_ambient, record.ambient.value_or(0));
        EXPECT_EQ(spot->m_contrast, record.contrast.value_or(0));
        EXPECT_EQ(spot->m_recolourFrom, Froms(record.recolours));
        EXPECT_EQ(spot->m_retextureTo, Tos(record.retextures));
    }
    for (const auto& [id, record] : m_samples.hitsplats) {
        SCOPED_TRACE(testing::Message() << "hitsplat " << id);
        const auto splat = getHitsplatType(id);
        EXPECT_EQ(splat->m_fontId, record.fontId.value_or(-1));
        EXPECT_EQ(splat->m_textColour,
                  static_cast<std::int32_t>(record.textColour.value_or(0xFFFFFF)));
        EXPECT_EQ(splat->m_firstSpriteId, record.firstSpriteId.value_or(-1));
        EXPECT_EQ(splat->m_secondSpriteId, record.secondSpriteId.value_or(-1));
        EXPECT_EQ(splat->m_thirdSpriteId, record.thirdSpriteId.value_or(-1));
        EXPECT_EQ(splat->m_fourthSpriteId, record.fourthSpriteId.value_or(-1));
        EXPECT_EQ(splat->m_moveX, record.moveX.value_or(0));
        EXPECT_EQ(splat->m_moveY, record.moveY.value_or(0));
        EXPECT_EQ(splat->m_text, record.text.value_or(""));
        EXPECT_EQ(splat->m_duration, record.duration.value_or(70));
        EXPECT_EQ(splat->m_extraValue, record.extraValue ? *record.extraValue : -1);
        EXPECT_EQ(splat->m_textOffsetY, record.textOffsetY.value_or(0));
        // An explicit start wins, the flag alone means 0, and neither means -1.
        const std::int32_t fade = record.fadeStart       ? *record.fadeStart
                                  : record.fadeFromStart ? 0
                                                         : -1;
        EXPECT_EQ(splat->m_fadeStart, fade);
        EXPECT_EQ(splat->m_subTypes.empty(), !record.subTypes.has_value());
        if (record.subTypes) {
            const auto& list = *record.subTypes;
            std::vector<std::int32_t> ids;
            for (const std::uint16_t target : list.targets)
                ids.push_back(target == 0xFFFF ? -1 : target);
            // The default target goes last, after the listed ones, and is -1 when absent. Targets
            // 5 and 0xFFFF with default 7 are expected as 5, -1, 7.
            ids.push_back(list.defaultTarget ? *list.defaultTarget : -1);
            EXPECT_EQ(splat->m_subTypes.m_ids, ids);
            // 0xFFFF is the 16-bit mark for no variable and is read back as -1.
            EXPECT_EQ(splat->m_subTypes.m_varbit, list.varbit == 0xFFFF ? -1 : list.varbit);
            EXPECT_EQ(splat->m_subTypes.m_varp, list.varp == 0xFFFF ? -1 : list.varp);
        }
    }
    for (const auto& [id, record] : m_samples.healthBars) {
        SCOPED_TRACE(testing::Message() << "health bar " << id);
        const auto bar = getHealthBarType(id);
        EXPECT_EQ(bar->m_opcode1Value, record.opcode1Value ? *record.opcode1Value : -1);
        EXPECT_EQ(bar->m_order, record.order.value_or(255));
        EXPECT_EQ(bar->m_priority, record.priority.value_or(255));
        EXPECT_EQ(bar->m_duration, record.duration.value_or(70));
        EXPECT_EQ(bar->m_opcode6Value, record.opcode6Value ? *record.opcode6Value : -1);
        EXPECT_EQ(bar->m_frontSpriteId, record.frontSpriteId.value_or(-1));
        EXPECT_EQ(bar->m_backSpriteId, record.backSpriteId.value_or(-1));
        // Same precedence as for hitsplats: the explicit start, then the flag as 0, then -1.
        const std::int32_t fade = record.fadeStart       ? *record.fadeStart
                                  : record.fadeFromStart ? 0
                                                         : -1;
        EXPECT_EQ(bar->m_fadeStart, fade);
        EXPECT_EQ(bar->m_width, record.width.value_or(30));
        EXPECT_EQ(bar->m_inset, record.inset.value_or(0));
    }
    EXPECT_EQ(identKitCount(), static_cast<std::int32_t>(m_samples.identKits.size()));
}

}  // namespace
}  // namespace mrth::tarnwick
