/*
 * Checks how typed parameters are decoded from bytes and how a definition answers for one it may
 * not hold. The raw map is tested first, with payloads of count, kind, key and value, then the
 * parameter type, and last the two together. In that last path readParam uses the parameter's
 * type, found through a config archive that a scope object puts in place, to choose text or
 * integer. It then returns the stored value if it has that kind, or else the type's default. The
 * scope must therefore exist before the lookups.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ConfigRecordWriter.h"
#include "cachebuilder/ConfigRecords.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/ParamMap.h"
#include "tarnwick/morvith3/config/ParamType.h"
#include "tarnwick/morvith3/config/StructType.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::Decode;
using configtest::Record;

// Decodes each payload in turn into one map (as repeated opcodes 249 do).
ParamMap Params(const std::vector<Bytes>& payloads, bool& ok) {
    ParamMap map;
    ok = true;
    for (const Bytes& payload : payloads) {
        const auto buffer = Record(payload);
        // decode stands before && ok so that it still runs after an earlier payload has failed;
        // the other way round, later payloads would be skipped.
        ok = map.decode(*buffer) && ok;
    }
    return map;
}

TEST(ParamMap, DecodesEntriesAndAnswersByKind) {
    bool ok = false;
    {
        SCOPED_TRACE("count 0 reads one byte");
        const auto buffer = Record({0, 99});
        ParamMap map;
        EXPECT_TRUE(map.decode(*buffer));
        // Position 1 shows that a count of 0 ends the map at once: the byte 99 is left for
        // whatever reads next.
        EXPECT_EQ(buffer->position(), 1u);
        EXPECT_TRUE(map.empty());
    }
    {
        SCOPED_TRACE("kind 2 is an integer; only kind 1 is text");
        // The bytes are count 1, kind 2, the three-byte key 5 and the four-byte value 7. Asking
        // for the other kind returns the caller's default, not a converted 7.
        const ParamMap map = Params({{1, 2, 0, 0, 5, 0, 0, 0, 7}}, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(map.getInt(5, -1), 7);
        EXPECT_EQ(map.getString(5, "default"), "default");
    }
    {
        SCOPED_TRACE("text then integer on one key");
        const ParamMap map =
            Params({{2, 1, 0, 0, 9, 'a', 0, 0, 0, 0, 9, 0xFF, 0xFF, 0xFF, 0xFE}}, ok);
        EXPECT_TRUE(ok);
        // One entry for key 9 means that the later value replaces the earlier one even when the
        // kind changes, so the text is gone.
        EXPECT_EQ(map.size(), 1u);
        EXPECT_EQ(map.getInt(9, 0), -2);
        EXPECT_EQ(map.getString(9, "default"), "default");
    }
    {
        SCOPED_TRACE("two blocks: the later value wins, other keys stay");
        const ParamMap map =
            Params({test::ConfigRecordWriter::paramsPayload({{3, std::string("first")}, {4, 40}}),
                    test::ConfigRecordWriter::paramsPayload({{3, 30}})},
                   ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(map.getInt(3, 0), 30);
        EXPECT_EQ(map.getString(3, "none"), "none");
        EXPECT_EQ(map.getInt(4, 0), 40);
    }
    {
        SCOPED_TRACE("texts are CP1252, keys 24 bits");
        const ParamMap map = Params({{1, 1, 0xFF, 0xFF, 0xFF, 0x80, 'x', 0}}, ok);
        EXPECT_TRUE(ok);
        // 0x80 is the euro sign in CP1252, and three 0xFF bytes make the largest key, 16777215.
        EXPECT_EQ(map.getString(0xFFFFFF, ""), "\u20acx");
        EXPECT_EQ(map.getInt(0xFFFFFF, 3), 3);
        EXPECT_EQ(map.getInt(12, 3), 3);  // absent
    }
}

TEST(ParamMap, RefusesCountsAndValuesPastTheEnd) {
    const Bytes refused[] = {
        {},                           // no count
        {2, 0, 0, 0, 1, 0, 0, 0, 1},  // the second entry is missing
        {1, 1, 0, 0, 1, 'a'},         // a text without its 0
        {1, 0, 0, 0, 1, 0, 0},        // an integer cut short
        {255, 1, 0, 0, 1, 0},         // 255 entries cannot fit in 5 bytes
    };
    for (const Bytes& payload : refused) {
        SCOPED_TRACE(payload.size());
        bool ok = true;
        (void)Params({payload}, ok);
        EXPECT_FALSE(ok);
    }
}

TEST(ParamType, TheTypeByteIsItsCp1252Character) {
    struct Case {
        std::uint8_t byte;
        std::uint16_t type;
        bool isString;
    };
    // 0x80 becomes U+20AC, while 0x81 and 0x9D have no character in CP1252 and give 0, as 0x00
    // does. Of these bytes only the one for s makes the parameter a text.
    const Case cases[] = {
        {0x73, 's', true}, {0x69, 'i', false}, {0x80, 0x20AC, false}, {0x81, 0, false},
        {0x9D, 0, false},  {0x00, 0, false},   {0xE9, 0xE9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        bool refused = true;
        const auto type = Decode<ParamType>({1, c.byte, 0}, refused);
        EXPECT_FALSE(refused);
        EXPECT_EQ(type->m_type, c.type);
        EXPECT_EQ(type->isString(), c.isString);
    }
}

TEST(ParamType, DecodesEveryOpcodeAndSkipsUnknownOnes) {
    bool refused = true;
    // Opcode 3 is unknown and carries nothing: 2 follows at once.
    const auto type = Decode<ParamType>({3, 2, 0, 0, 1, 0, 4, 5, 'o', 'k', 0, 0}, refused);
    EXPECT_FALSE(refused);
    // After opcode 3, opcode 2 reads 0, 0, 1, 0 as 256, opcode 4 clears the flag and opcode 5
    // reads its text up to the 0. Were 3 to take a payload, the bytes after it would be misread.
    EXPECT_EQ(type->m_defaultInt, 256);
    EXPECT_FALSE(type->m_autoDisable);
    EXPECT_EQ(type->m_defaultString, "ok");
    EXPECT_EQ(type->m_type, 0);

    const auto defaults = Decode<ParamType>({0}, refused);
    EXPECT_TRUE(defaults->m_autoDisable);
    EXPECT_EQ(defaults->m_defaultInt, 0);
    EXPECT_EQ(defaults->m_defaultString, "");
}

TEST(ParamType, ADefinitionsMissingParameterReadsTheParameterDefault) {
    test::ParamTypeRecord text;
    text.typeByte = 's';
    text.defaultString = "none";
    test::ParamTypeRecord bareText;
    bareText.typeByte = 's';
    test::ParamTypeRecord number;
    number.typeByte = 'i';
    number.defaultInt = 100;
    test::InMemoryConfigArchive config({{ConfigGroups::Param, 1, test::EncodeParamType(text)},
                                        {ConfigGroups::Param, 2, test::EncodeParamType(bareText)},
                                        {ConfigGroups::Param, 3, test::EncodeParamType(number)}});
    // Declared after config, so it is destroyed first and its scope ends while the archive still
    // exists.
    configtest::ScopedConfigArchive scope(config.archive());

    bool ok = false;
    // The definition holds parameter 3 as a text and 4 as an integer.
    const ParamMap params = Params(
        {test::ConfigRecordWriter::paramsPayload({{3, std::string("wrong kind")}, {4, 44}})}, ok);
    ASSERT_TRUE(ok);
    struct Case {
        std::int32_t id;
        ScriptValue::Kind kind;
        std::string text;
        std::int32_t number;
    };
    const Case cases[] = {
        {1, ScriptValue::Kind::Text, "none", 0},   // absent text parameter
        {2, ScriptValue::Kind::Text, "", 0},       // no opcode 5: the empty text
        {3, ScriptValue::Kind::Integer, "", 100},  // stored with the other kind
        {4, ScriptValue::Kind::Integer, "", 44},   // no file: an integer parameter
        {5, ScriptValue::Kind::Integer, "", 0},
    };
    // The same answers through each definition type's accessors.
    LocType loc;
    NpcType npc;
    ObjType obj;
    StructType bundle;
    loc.m_params = params;
    npc.m_params = params;
    obj.m_params = params;
    bundle.m_params = params;
    // Takes any definition type, so readParam is compiled and checked for each of the four with
    // the same table and the same params.
    const auto check = [&cases](const auto& definition, const char* name) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(c.id));
            // Parameter 3 is an integer by its type but stored as text, so its default 100 comes
            // back. Parameter 4 has no type file and counts as an integer, so the stored 44 is
            // found.
            const ScriptValue value = readParam(definition, c.id);
            EXPECT_EQ(value.GetKind(), c.kind);
            EXPECT_EQ(value.Text(), c.text);
            EXPECT_EQ(value.Integer(), c.number);
        }
    };
    check(loc, "loc");
    check(npc, "npc");
    check(obj, "obj");
    check(bundle, "struct");
}

}  // namespace
}  // namespace mrth::tarnwick
