// A typed variable's definition, one opcode at a time: opcode 1 takes the
// value type of its id, 2 the entry of the fixed table its byte names, 10 a
// name; any other leaves the definition unhandled.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/config/TypedVarDefinitions.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

class TypedVarDefinitionTest : public testing::Test {
protected:
    void SetUp() override {
        initVarTypeCodecs();
        initVarTypeDefaults();
    }
    void TearDown() override {
        destroyVarTypeDefaults();
        destroyVarTypeCodecs();
    }
};

TEST_F(TypedVarDefinitionTest, EachOpcodeFillsItsField) {
    struct Case {
        const char* name;
        std::int32_t opcode;
        std::vector<std::uint8_t> operand;
        bool handled;
        std::int32_t typeId;      // -1: no type record
        std::size_t tableEntry;  // the entry the definition refers to
        std::string text;
    };
    const Case cases[] = {
        {"registered type", 1, {36}, true, 36, 0, ""},
        {"type id without a record", 1, {50}, true, -1, 0, ""},
        {"table entry 7", 2, {7}, true, -1, 7, ""},
        {"the last table entry", 2, {255}, true, -1, 255, ""},
        {"name", 10, {'h', 'p', 0}, true, -1, 0, "hp"},
        {"type 3", 3, {1}, false, -1, 0, ""},
        {"a table byte cut off", 2, {}, false, -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = c.operand;
        Buffer file(bytes.data(), bytes.size(), Buffer::BorrowedBytes{});
        TypedVarDefinition definition;
        ASSERT_EQ(definition.tableEntry, &typedVarTable()[0]);  // the default
        EXPECT_EQ(definition.decodeOpcode(c.opcode, file), c.handled);
        if (!c.handled) continue;
        EXPECT_EQ(definition.type, c.typeId < 0 ? nullptr : findValueType(c.typeId));
        // The entry itself: a reader takes its value from there.
        EXPECT_EQ(definition.tableEntry, &typedVarTable()[c.tableEntry]);
        EXPECT_EQ(definition.name, c.text);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
