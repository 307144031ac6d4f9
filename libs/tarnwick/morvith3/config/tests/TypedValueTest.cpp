/*
 * Checks values that carry a payload together with the codec for it, then the parts built on them:
 * the table of value types, the readers of type lists and value tuples, and the store keyed by
 * variable id. The codecs and type records are global and are set up and torn down around each
 * test. Codecs and type records are compared by address, because values and lists point at the
 * published objects. Readers report bad input by returning false, and the tests also check what is
 * left in the output afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigRecordWriter.h"
#include "heap/AllocatorStack.h"
#include "tarnwick/morvith3/config/TypedValue.h"
#include "tarnwick/morvith3/config/TypedVarStore.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "testsupport/CountingAllocator.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::Record;

// Codecs are published before the type records, because a record points at its codec and its
// default value takes the codec published at that moment. A value built with no codec published
// has a null one.
class TypedValueTest : public testing::Test {
protected:
    TypedValueTest() {
        initVarTypeCodecs();
        initVarTypeDefaults();
    }
    ~TypedValueTest() override {
        destroyVarTypeCodecs();
        destroyVarTypeDefaults();
    }
};

TEST_F(TypedValueTest, HashesEachPayload) {
    struct Case {
        const char* name;
        TypedValue value;
        std::int64_t hash;
    };
    // Text starts from 0x811C9DC5, which is therefore the hash of the empty text, and is widened
    // without a sign. A position puts the low two bits of its level at bits 30 and 31: level 5
    // leaves 1, giving 0x40000000, and level 3 gives 0xC0000000. The x of 1 adds 73856096, which
    // lies below those bits. An int is widened with its sign, so -1 stays -1.
    const Case cases[] = {
        {"text abc (FNV-1)", TypedValue(std::string_view("abc")), 0x439C2F4B},
        {"empty text", TypedValue(std::string_view()), 0x811C9DC5},
        {"int -1 sign-extended", TypedValue(-1), -1},
        {"long", TypedValue(std::int64_t{-1} << 40), std::int64_t{-1} << 40},
        {"level 5 at the origin", TypedValue(ValuePosition{5, 0.0f, 0.0f, 0.0f}), 0x40000000},
        {"level 3, x 1", TypedValue(ValuePosition{3, 1.0f, 0.0f, 0.0f}), 0xC0000000LL | 73856096},
        {"empty", TypedValue(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.hash(), c.hash);
    }
}

TEST_F(TypedValueTest, ConstructorsTakeThePublishedCodecAndEmptyHasNone) {
    EXPECT_EQ(TypedValue(1).codec(), intCodec());
    EXPECT_EQ(TypedValue(std::int64_t{1}).codec(), longCodec());
    EXPECT_EQ(TypedValue(std::string_view("a")).codec(), stringCodec());
    EXPECT_EQ(TypedValue(ValuePosition{}).codec(), positionCodec());
    const TypedValue empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.codec(), nullptr);
    EXPECT_EQ(empty.value().typeId(), AnyValue::EmptyTypeId);
    // The typed accessors return null when the payload is of another type or absent, so callers
    // test the pointer and need no separate type check.
    EXPECT_EQ(empty.intValue(), nullptr);
    // Each payload type has its own id, handed out after 1001.
    const std::int32_t ids[] = {TypedValue(1).value().typeId(),
                                TypedValue(std::int64_t{1}).value().typeId(),
                                TypedValue(std::string_view()).value().typeId(),
                                TypedValue(ValuePosition{}).value().typeId()};
    // Each id is compared with the ones before it, which covers all six pairs of the four ids.
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        EXPECT_GT(ids[i], 1001);
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
    }
}

TEST_F(TypedValueTest, CopiesOwnTheirTextAndSwapAndResetLeakNothing) {
    // Held by pointer so that the source can be destroyed while the copy lives. The text is long
    // enough to need the heap, so a copy that shared its storage would be left dangling after the
    // reset.
    auto source =
        std::make_unique<TypedValue>(std::string_view("a text longer than any inline buffer"));
    TypedValue copy = *source;
    source.reset();
    EXPECT_EQ(copy.textValue()->view(), "a text longer than any inline buffer");

    TypedValue number(7);
    // A swap must exchange payload and codec together; a text left with the int codec would be
    // written as an int.
    copy.swap(number);
    EXPECT_EQ(*copy.intValue(), 7);
    EXPECT_EQ(number.textValue()->view(), "a text longer than any inline buffer");
    EXPECT_EQ(number.codec(), stringCodec());
    number.reset();
    EXPECT_TRUE(number.empty());
    EXPECT_EQ(number.textValue(), nullptr);
    // A second reset finds the value already empty and must not release the text again.
    number.reset();

    // Assigning a value its own payload, and over a text.
    TypedValue text(std::string_view("first text, long enough for the heap"));
    // Source and target are the same object here, so the old text must not be freed before it has
    // been copied. The next line then replaces a heap text, whose storage has to be released.
    text = text;
    text = TypedValue(std::string_view("second text, long enough for the heap"));
    TypedValue moved = std::move(text);
    EXPECT_TRUE(text.empty());  // NOLINT(bugprone-use-after-move): moving leaves it empty
    EXPECT_EQ(moved.textValue()->view(), "second text, long enough for the heap");
    AnyValue any;
    any.assignString("held text, long enough for the heap");
    // The view passed in points into the text that the call replaces, so the new text must be
    // built before the old storage goes.
    any.assignString(any.textValue()->view());
    EXPECT_EQ(any.textValue()->view(), "held text, long enough for the heap");
}

TEST_F(TypedValueTest, ResizingKeepsTheLeadingValuesAndEmptiesTheRest) {
    std::vector<TypedValue> values{TypedValue(1), TypedValue(std::string_view("two")),
                                   TypedValue(3)};
    // Shrinking destroys the third value and growing again builds new ones, so slot 2 must come
    // back empty and not with the old 3.
    values.resize(2);
    values.resize(4);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(*values[0].intValue(), 1);
    EXPECT_EQ(values[1].textValue()->view(), "two");
    EXPECT_TRUE(values[2].empty());
    EXPECT_TRUE(values[3].empty());
}

TEST_F(TypedValueTest, RegistryHoldsTheTable) {
    EXPECT_EQ(valueTypeCount(), 125u);
    // The gaps in the table and a negative id give null, not a record with a default type. Ids 50
    // and 150 serve as unknown types in the list tests below.
    for (const std::int32_t absent : {50, 52, 82, 119, 150, 199, 209, -1}) {
        EXPECT_EQ(findValueType(absent), nullptr) << absent;
    }
    // The two codecs are listed apart because they can differ: types 35, 110 and 116 are read as
    // longs, yet their default values hold an int and its codec.
    struct Case {
        std::int32_t id;
        const ValueCodec* codec;
        const ValueCodec* defaultCodec;
        std::int32_t defaultInt;
    };
    const Case cases[] = {
        {0, intCodec(), intCodec(), 0},    {1, intCodec(), intCodec(), 0},
        {2, intCodec(), intCodec(), -1},   {35, longCodec(), intCodec(), -1},
        {110, longCodec(), intCodec(), 0}, {116, longCodec(), intCodec(), -1},
        {118, intCodec(), intCodec(), -1}, {208, intCodec(), intCodec(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ValueType* type = findValueType(c.id);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->m_id, c.id);
        EXPECT_EQ(type->m_codec, c.codec);
        EXPECT_EQ(type->m_defaultValue.codec(), c.defaultCodec);
        ASSERT_NE(type->m_defaultValue.intValue(), nullptr);
        EXPECT_EQ(*type->m_defaultValue.intValue(), c.defaultInt);
    }
    const ValueType* text = findValueType(36);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_codec, stringCodec());
    EXPECT_EQ(text->m_defaultValue.textValue()->view(), "");
    // A second build keeps the first records.
    initVarTypeDefaults();
    // Variable definitions and type lists keep plain pointers to these records, so a repeated
    // build must leave the same object in place.
    EXPECT_EQ(findValueType(36), text);
    EXPECT_EQ(valueTypeCount(), 125u);
}

TEST_F(TypedValueTest, ReadsTypeListsAndValueLists) {
    test::ConfigRecordWriter out;
    // The list is a count byte followed by that many type ids.
    out.u8(2).smart(35).smart(36);  // long, text
    // The leading 2 counts tuples, not values. Each tuple has one value per listed type, in list
    // order, so two tuples of long and text give four values: -2, "ash", 1 and "".
    out.smart(2).i64(-2).text("ash").i64(1).text("");
    const auto buffer = Record(out.take());
    ValueTypeList types;
    ASSERT_TRUE(readValueTypeList(*buffer, types));
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0], findValueType(35));
    std::vector<TypedValue> values;
    ASSERT_TRUE(readTypedValues(*buffer, types, values));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(*values[0].longValue(), -2);
    EXPECT_EQ(values[1].textValue()->view(), "ash");
    EXPECT_EQ(*values[2].longValue(), 1);
    EXPECT_EQ(values[3].textValue()->view(), "");
    // Nothing may be left over, since a caller goes on reading from the same buffer.
    EXPECT_EQ(buffer->remaining(), 0u);

    // n = 0 leaves no values.
    const auto none = Record({0});
    // The vector still holds the four values from the read above, so this shows that a count of
    // zero clears it.
    ASSERT_TRUE(readTypedValues(*none, types, values));
    EXPECT_TRUE(values.empty());
}

TEST_F(TypedValueTest, RefusesUnknownTypesCutListsAndCountsBeyondTheData) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // A list is refused as a whole even when its first id is known, as type 0 is before 50. The
    // two-byte id has its top bit set: 0x8096 less 0x8000 is 150. The third list claims five ids
    // and has bytes for two.
    const Case lists[] = {
        {"unknown type 50", {2, 0, 50}},
        {"two-byte id 0x8096 = 150", {1, 0x80, 0x96}},
        {"count beyond the bytes", {5, 0, 1}},
        {"empty", {}},
    };
    for (const Case& c : lists) {
        SCOPED_TRACE(c.name);
        ValueTypeList types;
        EXPECT_FALSE(readValueTypeList(*Record(c.bytes), types));
    }
    const ValueTypeList types{findValueType(0), findValueType(1)};
    // Stands for a list with a type that has no record. It is refused below even with a tuple
    // count of zero.
    const ValueTypeList missing{findValueType(0), nullptr};
    std::vector<TypedValue> values{TypedValue(1)};
    // 0x7FFF tuples of two ints from 8 bytes: refused before anything is sized.
    const auto record = Record({0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 2});
    test::CountingAllocator counting;
    {
        // The counting allocator is in place only for this one call, so the figure checked
        // afterwards covers the reader alone.
        ScopedAllocator scope(counting);
        EXPECT_FALSE(readTypedValues(*record, types, values));
    }
    // The count asks for 65534 values, over 500,000 bytes even at 8 bytes each, so a request below
    // 4096 shows that the count was checked against the remaining bytes first.
    EXPECT_LT(counting.LargestRequest(), 4096u);
    // A refusal also drops the value that was in the vector before the call.
    EXPECT_TRUE(values.empty());
    // One tuple of two ints needs 8 bytes and 7 follow. The first int is complete but is not kept
    // either.
    EXPECT_FALSE(readTypedValues(*Record({1, 0, 0, 0, 1, 0, 0, 0}), types, values));  // cut
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(readTypedValues(*Record({0}), missing, values));
}

TEST_F(TypedValueTest, TypedVarStoreKeepsTheLastValueAndReadsMinusOneForNothing) {
    TypedVarStore store;
    store.set(5, TypedValue(10));
    store.set(5, TypedValue(20));
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.readInt(5), 20);
    EXPECT_EQ(store.readInt(6), -1);
    store.set(7, TypedValue());
    EXPECT_EQ(store.readInt(7), -1);
    // A long is cut to its low 32 bits: 0x100000003 reads as 3. A text is not parsed, so "7" below
    // reads as -1, the same as an absent or empty value. A stored -1 therefore cannot be told from
    // no value.
    store.set(8, TypedValue(std::int64_t{0x100000003}));
    EXPECT_EQ(store.readInt(8), 3);
    store.set(9, TypedValue(std::string_view("7")));
    EXPECT_EQ(store.readInt(9), -1);

    // The packet: read with the definition's codec, or stored empty under -1.
    const auto packet = Record({0, 0, 0, 42, 0xAA});
    ASSERT_TRUE(store.receive(11, intCodec(), *packet));
    EXPECT_EQ(store.readInt(11), 42);
    // With no codec the length of the value is unknown. The call still succeeds, and the empty
    // value goes under the fixed id instead of 12.
    ASSERT_TRUE(store.receive(12, nullptr, *packet));
    EXPECT_EQ(store.find(12), nullptr);
    ASSERT_NE(store.find(TypedVarStore::NoDefinitionId), nullptr);
    EXPECT_TRUE(store.find(TypedVarStore::NoDefinitionId)->empty());
    // A long needs 8 bytes and at most the one byte 0xAA is left after the int, so the read fails
    // and id 13 gets no entry.
    EXPECT_FALSE(store.receive(13, longCodec(), *packet));
    EXPECT_EQ(store.find(13), nullptr);
}

}  // namespace
}  // namespace mrth::tarnwick
