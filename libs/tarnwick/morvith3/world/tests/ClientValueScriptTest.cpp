// The value scripts and conditions of older-format components, their
// checked operands, the experience table and the targeting verb.
#include <gtest/gtest.h>

#include "InterfaceTestClient.h"
#include "WorldTestSupport.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/world/Player.h"

namespace mrth::tarnwick::worldtest {
namespace {

// Runs the value scripts of components, flat lists of words that the client reduces to one int32,
// together with the conditions and target verb. The fixture loads one interface and fills its
// slots, a varp and the skill arrays; run() wraps a word list in a temporary component and
// evaluates it against that state. In a list, an opcode is followed by its operands, 15, 16 and 17
// pick the operator for the next value, and 0 ends the script. The tables pair such lists with
// their expected results.
constexpr std::int32_t Holder = 1;  // file 0 holds objects in its slots
constexpr std::int32_t Varp = 300;

class ValueScriptTest : public ::testing::Test {
protected:
    ValueScriptTest() : m_test(EncodedInterfaces({{Holder, {Layer()}}})) {
        const ComponentHandle& holder = client().getComponent(Holder << 16);
        // Slots store the object id plus one, which leaves 0 for an empty slot; object 5 is
        // therefore written as 6.
        holder->slotObjects = {0, 6, 8, 6};  // objects 5, 7 and 5 again
        holder->slotCounts = {0, 10, 1, 32};
        // Bits 1 and 29 are set, and the value is large enough that the scaled case's
        // multiplication by 100 needs 64 bits.
        writeVarp(Varp, 0x20000002);
        client().skillBaseLevels()[3] = 10;
        client().skillBaseLevels()[24] = 99;
        client().skillLevels()[2] = 45;
        client().skillExperience()[0] = 1234;
    }
    // The varp is written through a free function rather than the client, so it is put back to 0
    // for whatever test runs next.
    ~ValueScriptTest() override { writeVarp(Varp, 0); }

    Client& client() { return m_test.client; }
    std::int32_t run(std::vector<std::int32_t> words) {
        Component component(0);
        component.valueScripts = {std::move(words)};
        return client().runValueScript(component, 0);
    }

    InterfaceTestClient m_test;
};

TEST_F(ValueScriptTest, Evaluates) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> words;
        std::int32_t result;
    };
    // Values fold from left to right, starting at 0. An operator applies once and then falls back
    // to add: 9 - 4 + 4 gives 9, where a lasting minus would give 1. Object 5 sums two slots, 10 +
    // 32 = 42. The skill total is the 10 of skill 3, without the 99 of skill 24. The last product
    // leaves 32 bits and keeps its low half, 0x40017FFF.
    const Case cases[] = {
        {"constant, divided", {20, 7, 16, 20, 2, 0}, 3},
        {"division by a zero constant", {16, 20, 0, 0}, 0},
        {"varp minus one", {5, Varp, 15, 20, 1, 0}, 0x20000001},
        {"multiply then add", {20, 6, 17, 20, 7, 20, 1, 0}, 43},
        {"operator returns to add", {20, 9, 15, 20, 4, 20, 4, 0}, 9},
        {"skill level", {1, 2, 0}, 45},
        {"base level", {2, 3, 0}, 10},
        {"experience", {3, 0, 0}, 1234},
        {"varp scaled",
         {7, Varp, 0},
         static_cast<std::int32_t>(std::int64_t{0x20000002} * 100 / 46875)},
        {"total of skills 0-22", {9, 0}, 10},
        {"varp bit 1", {13, Varp, 1, 0}, 1},
        {"bit 33 is bit 1", {13, Varp, 33, 0}, 1},
        {"varp bit 29", {13, Varp, 29, 0}, 1},
        {"varp bit 2", {13, Varp, 2, 0}, 0},
        {"experience of the next level", {6, 3, 0}, Client::experienceForLevel(9)},
        {"count of object 5", {4, Holder, 0, 5, 0}, 42},
        {"count of object 7", {4, Holder, 0, 7, 0}, 1},
        {"object 5 held", {10, Holder, 0, 5, 0}, 999999999},
        {"object 9 not held", {10, Holder, 0, 9, 0}, 0},
        {"no object", {4, Holder, 0, -1, 0}, 0},
        {"unknown opcode", {20, 5, 99, 0}, 5},
        {"no end", {20, 5, 20}, 5},
        {"wraps",
         {20, 0x7FFF, 17, 20, 0x7FFF, 17, 20, 0x7FFF, 0},
         static_cast<std::int32_t>(0x3FFF0001u * 0x7FFFu)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.words), c.result);
    }
}

// Operands from the file that index past a table give 0.
TEST_F(ValueScriptTest, OutOfRangeOperandsGiveZero) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> words;
    };
    // The entry for base level 99 is not 0 itself, so that script subtracts it from itself; a
    // result of 0 shows that both reads agree.
    const Case cases[] = {
        {"skill 25", {1, 25, 0}},
        {"skill -1", {2, -1, 0}},
        {"experience skill 1000", {3, 1000, 0}},
        {"varp past the table", {5, 4000, 0}},
        {"varp -1", {7, -1, 0}},
        {"base level 0", {6, 5, 0}},
        {"base level 99 is the last entry", {6, 24, 15, 6, 24, 0}},
        {"missing component, count", {4, 7, 3, 5, 0}},
        {"missing component, held", {10, -1, -1, 5, 0}},
        {"varbit -1", {14, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.words), 0);
    }
    // The lookup index is the base level minus one, so 100 asks for index 99, one past the table,
    // and -4 for a negative index.
    client().skillBaseLevels()[5] = 100;
    EXPECT_EQ(run({6, 5, 0}), 0);
    client().skillBaseLevels()[5] = -4;
    EXPECT_EQ(run({6, 5, 0}), 0);
}

TEST_F(ValueScriptTest, ClientValuesAndThePlayer) {
    client().setEnergy(87);
    client().setWeight(-3);
    EXPECT_EQ(run({11, 0}), 87);
    EXPECT_EQ(run({12, 0}), -3);
    EXPECT_EQ(run({8, 0}), 0);  // no local player yet
    EXPECT_EQ(run({18, 0}), 0);
    client().setRegionBase(3200, 3100);
    client().setLocalPlayerIndex(1);
    const auto player = client().createPlayer(1);
    player->m_combatLevel = 73;
    player->m_fineX = 25 * 128 + 64;
    player->m_fineY = 40 * 128;
    // A tile is 128 fine units wide: 25 * 128 + 64 lies in tile 25, and the region base makes it
    // 3200 + 25 = 3225. In the same way y becomes 3100 + 40 = 3140.
    EXPECT_EQ(run({8, 0}), 73);
    EXPECT_EQ(run({18, 0}), 3225);
    EXPECT_EQ(run({19, 0}), 3140);
}

TEST_F(ValueScriptTest, ExperienceTable) {
    EXPECT_EQ(Client::experienceForLevel(0), 83);
    EXPECT_EQ(Client::experienceForLevel(1), 174);
    EXPECT_EQ(Client::experienceForLevel(98), 14391160);
    EXPECT_EQ(Client::experienceForLevel(99), 0);
    EXPECT_EQ(Client::experienceForLevel(-1), 0);
}

TEST_F(ValueScriptTest, Conditions) {
    struct Case {
        std::int32_t op;
        std::int32_t value;  // the script yields 10
        bool active;
    };
    // The script's value stands on the left: op 2 is less than, 3 greater than and 4 not equal. Op
    // 1 compares for equality, and so does op 0 further down.
    const Case cases[] = {
        {2, 10, false}, {2, 11, true}, {3, 10, false}, {3, 9, true},
        {4, 10, false}, {4, 3, true},  {1, 10, true},  {7, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " " + std::to_string(c.value));
        Component component(0);
        component.valueScripts = {{20, 10, 0}};
        component.conditionOps = {c.op};
        component.conditionValues = {c.value};
        EXPECT_EQ(client().isComponentActive(component), c.active);
    }
    // A component without conditions is inactive, and a script index outside the list, negative
    // ones included, gives -2 rather than 0.
    Component none(0);
    EXPECT_FALSE(client().isComponentActive(none));
    EXPECT_EQ(client().runValueScript(none, 0), -2);
    Component two(0);
    two.valueScripts = {{20, 10, 0}};
    two.conditionOps = {0, 0};
    two.conditionValues = {10, -2};  // the second condition has no script: -2
    EXPECT_TRUE(client().isComponentActive(two));
    EXPECT_EQ(client().runValueScript(two, 1), -2);
    EXPECT_EQ(client().runValueScript(two, -1), -2);
}

TEST_F(ValueScriptTest, TargetVerb) {
    Component component(Holder << 16);
    component.targetVerb = "Cast";
    // The verb is reported once the flags hold a target mask; until then it reads as empty.
    EXPECT_EQ(client().getTargetVerb(component), "");
    component.flags = 1 << Component::TargetMaskShift;
    EXPECT_EQ(client().getTargetVerb(component), "Cast");
    // A verb of nothing but whitespace counts as empty, while padding around real text is returned
    // unchanged.
    component.targetVerb = " \t ";
    EXPECT_EQ(client().getTargetVerb(component), "");
    component.targetVerb = " Use ";
    EXPECT_EQ(client().getTargetVerb(component), " Use ");
    // Flags set by the server for this id replace the component's own, so a 0 here takes the
    // target mask away again.
    client().setServerFlags(Client::serverFlagKey(component.id, -1), 0);
    EXPECT_EQ(client().getTargetVerb(component), "");
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
