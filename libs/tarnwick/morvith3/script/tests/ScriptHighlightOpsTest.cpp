// Ops 7000-7044 through assembled scripts over a highlight store on a fake
// client: the style arguments as the store gets them, add, remove, test and
// clear for every kind, and what a failed pop leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptGameOpsTestSupport.h"
#include "core/HslColour.h"
#include "highlightfiles/FakeHighlightHost.h"
#include "tarnwick/morvith3/script/HighlightOps.h"
#include "tarnwick/morvith3/social/HighlightStore.h"

namespace mrth::test {
namespace {

using tarnwick::HighlightGroup;
using tarnwick::HighlightKind;
using tarnwick::HighlightStore;

// Scripts written as text run on a VM whose host passes the opcode to HighlightOps::execute
// together with a HighlightStore. The tests then compare the ints the script left with the
// expected answers and also read the store directly. Opcodes come in blocks of five, 7000 + 5 *
// kind, in the order style, add, remove, test, clear. The store lives as long as the fixture, so a
// later run in the same test sees what an earlier one stored.
class HighlightOpsHost final : public RecordingScriptHost {
public:
    HighlightOpsHost() { store.setRegion(3200, 3200); }
    // Returns true whatever the opcode; success or failure travels only in result.
    bool highlightOp(tarnwick::ScriptVM& vm, std::int32_t opcode,
                     tarnwick::ScriptOpResult& result) override {
        result = tarnwick::HighlightOps::execute(vm, store, opcode);
        return true;
    }

    // Must stay declared before store: members are built in this order, and the store is
    // constructed with the client.
    FakeHighlightHost client;
    HighlightStore store{client};
};

class ScriptHighlightOps : public ::testing::Test, public HostedOpsRig<HighlightOpsHost> {
protected:
    HighlightStore& store() { return host.store; }
    // Runs the text; the run must not fail.
    std::vector<std::int32_t> run(const std::string& text) {
        runText(text);
        EXPECT_EQ(vm.status.Code(), 0) << text << ": " << vm.status.Message();
        return ints();
    }
    // The push order is the ops' argument order: slot, colour, width, alpha, flags.
    static std::string style(std::int32_t op, std::int32_t slot, std::int32_t colour,
                             std::int32_t width, std::int32_t alpha, std::int32_t flags) {
        return IntsThenOp({slot, colour, width, alpha, flags}, op);
    }
};

TEST_F(ScriptHighlightOps, StyleArgumentsAreConvertedCutAndClamped) {
    struct Case {
        std::int32_t width;
        std::int32_t alpha;
        std::int32_t flags;
        std::uint16_t storedWidth;
        std::uint8_t storedAlpha;
        std::uint16_t storedFlags;
    };
    // Width and flags keep their low 16 bits, so 70000 becomes 4464, 0x10042 becomes 0x42 and -1
    // becomes 0xFFFF. Alpha is clamped instead: -5 gives 0 and 300 gives 255.
    const Case cases[] = {
        {2, -5, 0x8, 2, 0, 0x8},
        {2, 300, 0x8, 2, 255, 0x8},
        {70000, 128, 0x10042, 70000 & 0xFFFF, 128, 0x42},
        {-1, 0, -1, 0xFFFF, 0, 0xFFFF},
    };
    for (std::int32_t kind = 0; kind < tarnwick::HighlightKindCount; ++kind) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(c.width));
            run(style(7000 + 5 * kind, 3, 0xFF8000, c.width, c.alpha, c.flags));
            const tarnwick::HighlightStyle& stored =
                *store().getStyle(3, static_cast<HighlightKind>(kind));
            EXPECT_EQ(stored.colour, RgbToHsl(0xFF8000));
            EXPECT_EQ(stored.width, c.storedWidth);
            EXPECT_EQ(stored.alpha, c.storedAlpha);
            EXPECT_EQ(stored.flags, c.storedFlags);
        }
    }
    // Slot 32 is refused and its tests answer 0.
    run(style(7035, 32, 1, 2, 3, 4));
    // 7036 and 7038 are add and test of kind 7, 7001 and 7003 those of kind 0. The adds leave no
    // int, so the two zeros come from the tests.
    EXPECT_EQ(run(IntsThenOp({HighlightStore::packCoord(0, 3210, 3210), 32, 0}, 7036) + "\n" +
                  IntsThenOp({HighlightStore::packCoord(0, 3210, 3210), 32, 0}, 7038) + "\n" +
                  IntsThenOp({7, 0, 32}, 7001) + "\n" + IntsThenOp({7, 0, 32}, 7003)),
              std::vector<std::int32_t>({0, 0}));
    // Shows that the add itself stored nothing, not merely that the test op answered 0.
    EXPECT_EQ(store().keyCount(HighlightKind::Tile), 0u);
}

TEST_F(ScriptHighlightOps, EveryKindAddsTestsRemovesAndClears) {
    const std::int32_t tile = HighlightStore::packCoord(1, 3210, 3211);
    const auto pushes = [](std::initializer_list<std::int64_t> values) {
        std::string text;
        for (const std::int64_t value : values) text += "push_int " + std::to_string(value) + "\n";
        return text;
    };
    struct Case {
        std::int32_t kind;
        std::string key;        // what is pushed before the slot
        std::string afterSlot;  // the template flag
    };
    // Kinds 2, 4 and 7 take one more int after the slot; kinds 6 and 8 are keyed by a string.
    const Case cases[] = {
        {0, pushes({50 * 65536 + 7, 9}), ""},          {1, pushes({50}), ""},
        {2, pushes({1000, tile}), pushes({0})},        {3, pushes({1000}), ""},
        {4, pushes({995, tile}), pushes({1})},         {5, pushes({995}), ""},
        {6, "push_string \"Ann Lee\"\n", ""},          {7, pushes({tile}), pushes({0})},
        {8, "push_string \"2|Guard*|Talk-to\"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto kind = static_cast<HighlightKind>(c.kind);
        const std::int32_t base = 7000 + 5 * c.kind;
        // Add, remove and test take the same arguments, so one text serves them. For kind 4,
        // call(1) pushes 995, the tile, slot 4 and the flag 1, then runs op 7021.
        const auto call = [&](std::int32_t action) {
            return c.key + pushes({4}) + c.afterSlot + "op " + std::to_string(base + action) +
                   " 0\n";
        };
        // Tested before the add, so that the 1 below can only come from the add.
        EXPECT_EQ(run(call(3)), std::vector<std::int32_t>{0});
        EXPECT_EQ(run(call(1) + call(3)), std::vector<std::int32_t>{1});
        EXPECT_EQ(store().keyCount(kind), 1u);
        EXPECT_EQ(run(call(2) + call(3)), std::vector<std::int32_t>{0});
        EXPECT_EQ(store().keyCount(kind), 0u);
        // The key is added again because the remove emptied the kind. Clear takes the slot alone,
        // so call() does not fit it.
        run(call(1) + pushes({4}) + "op " + std::to_string(base + 4) + " 0");
        EXPECT_EQ(store().keyCount(kind), 0u);
    }
    // The group text is parsed: the store holds the parsed group.
    run("push_string \"2|Guard*|Talk-to\"\npush_int 6\nop 7041 0");
    EXPECT_TRUE(store().hasGroupHighlight(HighlightGroup::parse("2|Guard*|Talk-to"), 6));
}

TEST_F(ScriptHighlightOps, AFailedPopChangesNothing) {
    // An add of kind 1 needs a key and a slot, and only one int is there. These scripts go through
    // runText because run() expects success.
    runText("push_int 5\nop 7006 0");
    EXPECT_NE(vm.status.Code(), 0);
    EXPECT_EQ(store().keyCount(HighlightKind::Npc), 0u);
    // Four ints for a style op that takes five.
    runText("push_int 1\npush_int 2\npush_int 3\npush_int 4\nop 7000 0");
    EXPECT_NE(vm.status.Code(), 0);
    EXPECT_EQ(store().getStyle(1, HighlightKind::NpcInstance)->width, 0);
}

}  // namespace
}  // namespace mrth::test
