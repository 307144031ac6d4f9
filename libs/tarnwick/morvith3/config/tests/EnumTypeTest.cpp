/*
 * Checks the enum definition, a list of keys with integer or text values and a default for each
 * kind. Records are decoded from the builder or from raw bytes, then queried through the typed
 * lookup, which takes key and value type, and through the plain text lookup. Keys and values are
 * separate arrays matched by index, so much of the checking concerns duplicate keys and arrays of
 * unequal length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ConfigRecords.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/EnumType.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::Decode;

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value.
std::shared_ptr<EnumType> Decoded(const test::EnumRecord& record) {
    bool refused = true;
    auto table = Decode<EnumType>(test::EncodeEnum(record), refused);
    EXPECT_FALSE(refused);
    return table;
}

// Checks the kind before reading, so an answer of the wrong kind is reported as such.
std::string Text(const ScriptValue& value) {
    EXPECT_EQ(value.GetKind(), ScriptValue::Kind::Text);
    return value.Text();
}

std::int32_t Integer(const ScriptValue& value) {
    EXPECT_EQ(value.GetKind(), ScriptValue::Kind::Integer);
    return value.Integer();
}

TEST(EnumType, TypedLookupsTakeTheFirstKeyOrTheDefault) {
    test::EnumRecord texts;
    texts.keyType = 'i';
    texts.valueType = 's';
    texts.defaultString = "none";
    // Key 7 appears twice: the lookup must return the first entry, while the count still includes
    // both.
    texts.textEntries = {{{7, "first"}, {3, "three"}, {7, "second"}}};
    const auto names = Decoded(texts);
    EXPECT_EQ(names->getCount(), 3);
    EXPECT_EQ(Text(names->lookup('i', 's', 7)), "first");
    EXPECT_EQ(Text(names->lookup('i', 's', 4)), "none");
    EXPECT_EQ(names->lookupString(3), "three");
    EXPECT_EQ(names->lookupString(4), "none");

    test::EnumRecord numbers;
    numbers.keyType = 'i';
    numbers.valueType = 'i';
    numbers.defaultInt = -9;
    // Set although the values are integers, because the text lookup at the end falls back to it.
    numbers.defaultString = "none";
    numbers.intEntries = {{{7, 70}, {7, 71}}};
    const auto values = Decoded(numbers);
    EXPECT_EQ(Integer(values->lookup('i', 'i', 7)), 70);
    EXPECT_EQ(Integer(values->lookup('i', 'i', 8)), -9);
    // Types other than the enum's: 0, or "null" for texts, the key present.
    EXPECT_EQ(Integer(values->lookup('c', 'i', 7)), 0);
    EXPECT_EQ(Text(values->lookup('i', 's', 7)), "null");
    EXPECT_EQ(Integer(names->lookup('i', 'i', 7)), 0);
    // The text lookup on integers gives the default text.
    EXPECT_EQ(values->lookupString(7), "none");
}

// Opcodes 5 and 6 each bring a key list with texts or integers, and the later list's keys replace
// the earlier ones without resizing the other value array. A key may thus be found at an index the
// value array does not have, and the default must be returned.
TEST(EnumType, ValueArraysShorterThanTheKeysGiveTheDefaults) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::int32_t key;
    };
    const Case cases[] = {
        // Value type 's' with integer entries only: no texts at all.
        {"texts missing", {1, 'i', 2, 's', 3, 'd', 0, 6, 0, 1, 0, 0, 0, 7, 0, 0, 0, 9, 0}, 7},
        // Opcode 5 with one text, then opcode 6 with two keys: key 8 is at
        // index 1, past the one text.
        {"longer keys",
         {1, 'i', 2, 's', 3, 'd', 0, 5, 0, 1, 0, 0, 0, 7, 'a', 0, 6, 0,
          2, 0,   0, 0,   7, 0,   0, 0, 1, 0, 0, 0, 8, 0, 0,   0, 2, 0},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = true;
        const auto table = Decode<EnumType>(c.bytes, refused);
        ASSERT_FALSE(refused);
        EXPECT_EQ(Text(table->lookup('i', 's', c.key)), "d");
        EXPECT_EQ(table->lookupString(c.key), "d");
    }
    // Integers shorter than the keys: opcode 6 with one, then 5 with two.
    bool refused = true;
    // The integer list maps 1 to 2, then the text list sets the keys to 1 and 3. Key 1 at index 0
    // still gives 2; key 3 at index 1 is past the one integer and gives the default 5.
    const auto table =
        Decode<EnumType>({1, 'i', 2, 'i', 4, 0, 0, 0, 5, 6,   0, 1, 0, 0, 0, 1,   0, 0,
                          0, 2,   5, 0,   2, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 3, 'b', 0, 0},
                         refused);
    ASSERT_FALSE(refused);
    EXPECT_EQ(Integer(table->lookup('i', 'i', 1)), 2);
    EXPECT_EQ(Integer(table->lookup('i', 'i', 3)), 5);
}

TEST(EnumType, RecordFieldsAndRefusals) {
    bool refused = true;
    // Type bytes are kept unmapped; count 0 leaves no entries.
    const auto plain = Decode<EnumType>({1, 0x8C, 2, 0x80, 5, 0, 0, 0}, refused);
    ASSERT_FALSE(refused);
    // Both type bytes are above 127 and must come back as positive numbers, not sign-extended.
    EXPECT_EQ(plain->m_keyType, 0x8C);
    EXPECT_EQ(plain->m_valueType, 0x80);
    EXPECT_EQ(plain->getCount(), 0);
    EXPECT_TRUE(plain->m_keys.empty());
    EXPECT_TRUE(plain->m_stringValues.empty());
    // A count beyond the bytes left refuses the record.
    (void)Decode<EnumType>({6, 0xFF, 0xFF, 0, 0, 0, 1, 0}, refused);
    // The record claimed 65535 entries with five bytes left.
    EXPECT_TRUE(refused);
}

TEST(EnumType, AMissingFileHasTheDefaults) {
    test::InMemoryConfigArchive config({{ConfigGroups::Enum, 0, test::EncodeEnum({})}});
    setEnumTypeArchive(&config.archive());
    // The archive lists only file 0, so id 5 is answered with a default object instead of null.
    const auto missing = getEnumType(5);
    EXPECT_EQ(missing->m_defaultString, "null");
    EXPECT_EQ(missing->m_defaultInt, 0);
    EXPECT_EQ(missing->getCount(), 0);
    EXPECT_EQ(Integer(missing->lookup('i', 'i', 1)), 0);
    EXPECT_EQ(Text(missing->lookup('i', 's', 1)), "null");
    EXPECT_EQ(missing->lookupString(1), "null");
    // There is no fixture here to do this, and the archive is destroyed when the test returns.
    setEnumTypeArchive(nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
