/*
 * Checks the four value codecs, for int, long, text and position, byte for byte in both
 * directions. Publishing fills global slots that the accessors and the lookup by base type read,
 * and tearing down empties them; the fixture does this around each test without building the type
 * records. A read reports failure through the buffer's overrun flag and an empty output value, not
 * through a return value. Writing a text is not the exact reverse of reading one, because of the
 * extra zero in front.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "tarnwick/morvith3/config/TypedValue.h"
#include "tarnwick/morvith3/config/ValueCodec.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::Record;

class ValueCodecTest : public testing::Test {
protected:
    ValueCodecTest() { initVarTypeCodecs(); }
    ~ValueCodecTest() override { destroyVarTypeCodecs(); }

    // Returns just the bytes up to the write position, so the comparisons also check the length.
    // The longest encoding written here is the 13-byte position, so 64 bytes leave ample room.
    static Bytes Written(const ValueCodec& codec, const TypedValue& value) {
        auto buffer = SharedBuffer::create(64);
        codec.write(value, *buffer);
        EXPECT_FALSE(buffer->hasOverrun());
        return Bytes(buffer->data(), buffer->data() + buffer->position());
    }
};

TEST_F(ValueCodecTest, PublishesOneDistinctCodecPerBaseType) {
    // The order matters: a codec's place in this array is its base type code, 0 for int up to 3
    // for position, and the loop checks both directions of that mapping.
    const ValueCodec* codecs[] = {intCodec(), longCodec(), stringCodec(), positionCodec()};
    for (std::int32_t code = 0; code < ValueBaseTypeCount; ++code) {
        ASSERT_NE(codecs[code], nullptr);
        EXPECT_EQ(static_cast<std::int32_t>(codecs[code]->baseType()), code);
        EXPECT_EQ(codecOfBaseType(code), codecs[code]);
    }
    EXPECT_EQ(codecOfBaseType(4), nullptr);
    EXPECT_EQ(codecOfBaseType(-1), nullptr);
    // A second publication keeps the objects values already point at.
    const TypedValue before(7);
    initVarTypeCodecs();
    EXPECT_EQ(intCodec(), codecs[0]);
    EXPECT_EQ(before.codec(), intCodec());
    EXPECT_EQ(TypedValue(std::string_view("x")).codec(), stringCodec());
}

TEST_F(ValueCodecTest, TeardownEmptiesTheSlotsAndRepeatsSafely) {
    destroyVarTypeCodecs();
    EXPECT_EQ(intCodec(), nullptr);
    EXPECT_EQ(codecOfBaseType(2), nullptr);
    // The slots are already null here, and the fixture's destructor tears down once more, so the
    // call has to accept empty slots.
    destroyVarTypeCodecs();
    EXPECT_EQ(positionCodec(), nullptr);
    // Values built now have no codec but keep their payload.
    const TypedValue orphan(5);
    EXPECT_EQ(orphan.codec(), nullptr);
    ASSERT_NE(orphan.intValue(), nullptr);
    EXPECT_EQ(*orphan.intValue(), 5);
}

TEST_F(ValueCodecTest, ReadsEachEncoding) {
    struct Case {
        const char* name;
        const ValueCodec* codec;
        Bytes bytes;
        std::size_t consumed;
        TypedValue expected;
    };
    // Numbers are stored with the high byte first. The int row has a spare 9 at the end, which
    // must stay unread. A text runs up to a zero byte, with one byte per character, so 0x80 alone
    // is the euro sign and 0x41 after the zero is not touched. A position is a level byte and
    // three whole-number coordinates of 4 bytes each: 1 + 3 * 4 = 13.
    const Case cases[] = {
        {"int", intCodec(), {0xFF, 0xFF, 0xFF, 0xFE, 9}, 4, TypedValue(-2)},
        {"long 42", longCodec(), {0, 0, 0, 0, 0, 0, 0, 0x2A}, 8, TypedValue(std::int64_t{42})},
        {"long -2",
         longCodec(),
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
         8,
         TypedValue(std::int64_t{-2})},
        {"empty text", stringCodec(), {0}, 1, TypedValue(std::string_view())},
        {"euro sign", stringCodec(), {0x80, 0, 0x41}, 2, TypedValue(std::string_view("\u20ac"))},
        {"position",
         positionCodec(),
         {1, 0, 0, 0, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 3},
         13,
         TypedValue(ValuePosition{1, 10.0f, -1.0f, 3.0f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto buffer = Record(c.bytes);
        // Starts with a different value so that a read which left the output alone would be
        // noticed.
        TypedValue out(99);
        c.codec->read(out, *buffer);
        EXPECT_FALSE(buffer->hasOverrun());
        EXPECT_EQ(buffer->position(), c.consumed);
        EXPECT_EQ(out.codec(), c.codec);
        EXPECT_EQ(out.value().typeId(), c.expected.value().typeId());
        EXPECT_EQ(out.hash(), c.expected.hash());
        // The hash check above could pass for two different texts, so texts are compared directly
        // as well.
        if (c.expected.textValue() != nullptr) {
            EXPECT_EQ(out.textValue()->view(), c.expected.textValue()->view());
        }
        if (c.expected.positionValue() != nullptr) {
            EXPECT_EQ(*out.positionValue(), *c.expected.positionValue());
        }
        // The stored form decodes alike.
        const auto again = Record(c.bytes);
        TypedValue stored;
        c.codec->readStored(stored, *again);
        EXPECT_EQ(stored.hash(), out.hash());
    }
}

TEST_F(ValueCodecTest, AValueCutShortSetsTheFlagAndLeavesOutEmpty) {
    struct Case {
        const char* name;
        const ValueCodec* codec;
        Bytes bytes;  // one byte short of a whole value
    };
    // The position has 12 of its 13 bytes: the level, x and y are whole and only z is short, yet
    // no part of it is kept.
    const Case cases[] = {
        {"int", intCodec(), {0, 0, 1}},
        {"long", longCodec(), {0, 0, 0, 0, 0, 0, 1}},
        {"text without its 0", stringCodec(), {0x41, 0x42}},
        {"nothing at all", stringCodec(), {}},
        {"position", positionCodec(), {1, 0, 0, 0, 0x0A, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto buffer = Record(c.bytes);
        // The old text must not survive a failed read, or a caller could take it for the decoded
        // value.
        TypedValue out(std::string_view("held before"));
        c.codec->readStored(out, *buffer);
        EXPECT_TRUE(buffer->hasOverrun());
        EXPECT_TRUE(out.empty());
    }
    // A buffer already overrun gives nothing either.
    const auto buffer = Record({0, 0, 0, 5});
    (void)buffer->readLong();
    TypedValue out(1);
    intCodec()->read(out, *buffer);
    EXPECT_TRUE(out.empty());
}

TEST_F(ValueCodecTest, WritesEachEncodingWithTheLeadingZeroOnTexts) {
    EXPECT_EQ(Written(*intCodec(), TypedValue(-2)), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(Written(*longCodec(), TypedValue(std::int64_t{42})),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0x2A}));
    // A text is written as a zero, its characters and the closing zero, so the empty text takes
    // two bytes and the euro sign three.
    EXPECT_EQ(Written(*stringCodec(), TypedValue(std::string_view())), (Bytes{0, 0}));
    EXPECT_EQ(Written(*stringCodec(), TypedValue(std::string_view("\u20ac"))), (Bytes{0, 0x80, 0}));
    // Coordinates are cut toward zero, not rounded: 2.9 becomes 2 and -2.9 becomes -2, which is FF
    // FF FF FE.
    EXPECT_EQ(Written(*positionCodec(), TypedValue(ValuePosition{3, 2.9f, -2.9f, 0.0f})),
              (Bytes{3, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0}));
    // Another payload: the long codec widens an int (the registry's long
    // defaults), the int codec keeps a long's low half, a text writes zero.
    EXPECT_EQ(Written(*longCodec(), TypedValue(-1)), Bytes(8, 0xFF));
    EXPECT_EQ(Written(*intCodec(), TypedValue(std::int64_t{0x100000007})), (Bytes{0, 0, 0, 7}));
    EXPECT_EQ(Written(*intCodec(), TypedValue(std::string_view("7"))), (Bytes{0, 0, 0, 0}));
    // Coordinates no integer holds saturate; NaN writes 0.
    EXPECT_EQ(Written(*positionCodec(), TypedValue(ValuePosition{0, 1e20f, -1e20f, std::nanf("")})),
              (Bytes{0, 0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ValueCodecTest, WrittenValuesReadBackExceptTheTextsLeadingZero) {
    // The coordinates are whole numbers on purpose, since a fraction would be lost in writing and
    // the hashes would differ. 255 is the highest level that fits the single byte.
    const TypedValue values[] = {TypedValue(INT32_MIN), TypedValue(std::int64_t{-5}),
                                 TypedValue(ValuePosition{255, -7.0f, 8.0f, 0.0f})};
    for (const TypedValue& value : values) {
        const auto buffer = Record(Written(*value.codec(), value));
        TypedValue back;
        value.codec()->read(back, *buffer);
        EXPECT_EQ(back.hash(), value.hash());
        EXPECT_EQ(buffer->remaining(), 0u);
    }
    // The bytes are 0, a, b, c, 0. The first read stops at the leading zero and gives an empty
    // text, and the second gives "abc", so a reader of written texts has to step over that zero
    // first.
    const auto text = Record(Written(*stringCodec(), TypedValue(std::string_view("abc"))));
    TypedValue back;
    stringCodec()->read(back, *text);
    EXPECT_EQ(back.textValue()->view(), "");
    stringCodec()->read(back, *text);
    EXPECT_EQ(back.textValue()->view(), "abc");
}

}  // namespace
}  // namespace mrth::tarnwick
