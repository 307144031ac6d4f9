// The variable handlers: the value range each takes from its base
// variable's definition, the bit-field store with and without a shift, and
// the recording store.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "tarnwick/morvith3/config/BitFieldVarHandler.h"
#include "tarnwick/morvith3/config/TypedVarDefinitions.h"
#include "tarnwick/morvith3/config/TypedVarStore.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "tarnwick/morvith3/config/VarHandler.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

// The type records must exist before a test builds a definition, because a handler's range depends
// on the record its definition points at. Teardown runs in reverse, records before the codecs they
// refer to.
class VarHandlerTest : public testing::Test {
protected:
    void SetUp() override {
        initVarTypeCodecs();
        initVarTypeDefaults();
    }
    void TearDown() override {
        destroyVarTypeDefaults();
        destroyVarTypeCodecs();
    }
    // For an id with no record, such as 50, the type pointer is left null, and the handlers must
    // accept that.
    static TypedVarDefinition definition(std::int32_t id, std::int32_t typeId) {
        TypedVarDefinition base;
        base.id = id;
        base.type = findValueType(typeId);
        return base;
    }
    TypedVarStore m_store;
};

TEST_F(VarHandlerTest, TheRangeComesFromTheBaseDefinitionsType) {
    struct Case {
        const char* name;
        std::int32_t typeId;
        std::optional<VarValueRange> range;
    };
    // An int type gives the full 32-bit range and a long type the full 64-bit one. Where there is
    // no range the result is an empty optional, so a caller can tell it from a range that starts
    // at 0.
    const Case cases[] = {
        {"int", 0, VarValueRange{Int32Min, Int32Max}},
        {"another int kind", 26, VarValueRange{Int32Min, Int32Max}},
        {"long", 35,
         VarValueRange{std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max()}},
        {"text", 36, std::nullopt},
        {"kind 27", 27, std::nullopt},
        {"kind 28", 28, std::nullopt},
        {"no type record", 50, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingVarHandler recording(definition(7, c.typeId), m_store);
        EXPECT_EQ(recording.valueRange(), c.range);
        // The shift of 3 and the fixed id 9 do not narrow the result: the range covers the whole
        // incoming value, not just the field.
        const BitFieldVarHandler bitField(definition(7, c.typeId), m_store, 3, 9);
        EXPECT_EQ(bitField.valueRange(), c.range);
    }
}

TEST_F(VarHandlerTest, BitFieldStoresTheIndexAndFieldOrTheWholeValue) {
    struct Case {
        const char* name;
        std::int32_t shift;
        std::int32_t value;
        std::int32_t storedId;
        std::int32_t stored;
    };
    // With a shift, the value moved right by it is the id and the bits below it are what is
    // stored. For shift 3, 5 << 3 | 6 is 46, so 46 >> 3 gives id 5 and 46 & 7 gives 6. The right
    // shift keeps the sign, so -1 goes under id -1 with field 7. Shift 31 leaves 31 bits for the
    // field, enough for the largest int. Shift 0 would leave no field bits, so the whole value
    // goes under the handler's fixed id, 40.
    const Case cases[] = {
        {"shift 0: the fixed id and the whole value", 0, 0x1234, 40, 0x1234},
        {"shift 0, a negative value", 0, -5, 40, -5},
        {"shift 3: index 5, field 6", 3, 5 << 3 | 6, 5, 6},
        {"shift 3, index 0", 3, 7, 0, 7},
        {"shift 3, a negative value", 3, -1, -1, 7},
        {"shift 31", 31, Int32Max, 0, Int32Max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so a size of 1 shows that the handler wrote a single entry
        // and nothing under a second id.
        TypedVarStore inner;
        BitFieldVarHandler handler(definition(7, 0), inner, c.shift, 40);
        handler.store(c.value);
        EXPECT_EQ(inner.size(), 1u);
        EXPECT_EQ(inner.readInt(c.storedId), c.stored);
    }
}

TEST_F(VarHandlerTest, RecordingStoresUnderTheVariablesIdAndReplaces) {
    // The id 12 comes from the definition, since store is given only the value.
    RecordingVarHandler handler(definition(12, 0), m_store);
    handler.store(77);
    handler.store(-3);
    EXPECT_EQ(m_store.size(), 1u);
    EXPECT_EQ(m_store.readInt(12), -3);
}

}  // namespace
}  // namespace mrth::tarnwick
