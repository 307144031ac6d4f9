// The client op group: script packets read back by the fake server's
// decoder, the number parse, chat and sequence requests, client flags, the
// player filter, preferences by member, drags and the unknown opcodes.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ScriptGameOpsTestSupport.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/script/ScriptOps3000.h"

namespace mrth::tarnwick {
namespace {

using test::IntsThenOp;
using test::PushText;

// The text must be a whole signed 32-bit number, with an optional sign, or the packet carries 0.
// 2147483648 tells a range check from a wrap: wrapping would give -2147483648, and the row wants
// 0. The row for 4294967296 could not show this, as it wraps to 0 as well. Bad text is no error:
// the packet still goes out and the status stays 0.
TEST(ScriptClientOps, NumberTextIsParsedBeforePacket9) {
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"12a", 0},
        {"-7", -7},
        {"+", 0},
        {"", 0},
        {"+15", 15},
        {"4294967296", 0},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"-2147483648", -2147483648LL},
        {"-2147483649", 0},
        {"1 2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new rig for each row keeps earlier packets out of the list, so the size check below
        // can ask for exactly one.
        test::GameOpsRig rig;
        rig.runText(PushText(c.text) + "op 3104 0");
        EXPECT_EQ(rig.vm.status.Code(), 0);
        const auto& packets = rig.game().sink.packets;
        ASSERT_EQ(packets.size(), 1U);
        EXPECT_EQ(packets[0].type, 9);
        EXPECT_EQ(packets[0].error, "");
        EXPECT_EQ(packets[0].number("value"), c.value);
    }
}

// Each limit is tried at its last good length and one past it: 254 and 255 for ops 3105 and 3106,
// 500 and 501 for 3116. For 3116 either text over the limit stops the whole packet. A refused
// packet is dropped without failing the script.
TEST(ScriptClientOps, ScriptTextPacketsFrameOrAreRefusedAndTheRunGoesOn) {
    const std::string fits(254, 'a');
    const std::string tooLong(255, 'b');
    const std::string longest(500, 'c');
    const std::string overLimit(501, 'd');
    struct Case {
        std::string script;
        // Left empty where the packet must be refused; the size check then asks that nothing at
        // all was sent.
        std::vector<std::pair<int, std::string>> sent;  // type, text field
    };
    const Case cases[] = {
        {PushText(fits) + "op 3105 0", {{54, fits}}},
        {PushText(tooLong) + "op 3105 0", {}},
        {PushText(fits) + "op 3106 0", {{81, fits}}},
        {PushText(tooLong) + "op 3106 0", {}},
        {PushText(longest) + PushText("x") + "push_int 5\nop 3116 0", {{85, longest}}},
        {PushText(overLimit) + PushText("x") + "push_int 5\nop 3116 0", {}},
        {PushText("x") + PushText(overLimit) + "push_int 5\nop 3116 0", {}},
    };
    for (const Case& c : cases) {
        // The long texts would flood the trace, so it shows the first 40 characters and the last
        // 10, where the op number stands.
        SCOPED_TRACE(c.script.substr(0, 40) + " " + c.script.substr(c.script.size() - 10));
        test::GameOpsRig rig;
        // The extra push proves two things: the run went on after the op, and the op popped its
        // own operands, since 1 must be the sole int left.
        rig.runText(c.script + "\npush_int 1");
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{1});
        const auto& packets = rig.game().sink.packets;
        // Has to be an ASSERT, because the loop below indexes c.sent by the packet count.
        ASSERT_EQ(packets.size(), c.sent.size());
        for (std::size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].error, "");
            EXPECT_EQ(packets[i].type, c.sent[i].first);
            // The decoder names the text of packet 85 "first", as that packet carries two; the
            // other types here have a single "text".
            const char* field = packets[i].type == 85 ? "first" : "text";
            EXPECT_EQ(packets[i].text(field), c.sent[i].second);
        }
    }
}

// Script operands are popped in reverse, so this checks that the two texts of packet 85 are not
// swapped on the way. Distinct texts are needed for that. The value packet keeps just the low 16
// bits of its int.
TEST(ScriptClientOps, ReportPacketCarriesCodeAndBothTextsAndValuePacketIs16Bits) {
    test::GameOpsRig rig;
    rig.runText(PushText("first") + PushText("second") +
                "push_int 5\nop 3116 0\npush_int 70000\nop 3115 0\npush_int -2\nop 3115 0");
    ASSERT_EQ(rig.vm.status.Code(), 0);
    const auto& packets = rig.game().sink.packets;
    ASSERT_EQ(packets.size(), 3U);
    EXPECT_EQ(packets[0].type, 85);
    EXPECT_EQ(packets[0].error, "");
    EXPECT_EQ(packets[0].number("code"), 5);
    EXPECT_EQ(packets[0].text("first"), "first");
    EXPECT_EQ(packets[0].text("second"), "second");
    EXPECT_EQ(packets[1].type, 61);
    // 70000 is 65536 + 4464, so 4464 is sent.
    EXPECT_EQ(packets[1].number("value"), 70000 & 0xFFFF);
    // The low 16 bits of -2 are 0xFFFE, so the decoder reads 65534 and not a negative number.
    EXPECT_EQ(packets[2].number("value"), 0xFFFE);
}

// The five requests reach the game services at once and in script order. Op 3100 takes no type and
// is logged with type 0, while 3102 passes the pushed 4. The modal close goes to the host's own
// log instead, which is why it is checked apart from the calls.
TEST(ScriptClientOps, ChatSequenceOptionsPreloadAndModalClose) {
    test::GameOpsRig rig;
    rig.runText(PushText("hello") + "op 3100 0\n" + PushText("typed") +
                "push_int 4\nop 3102 0\n"
                "push_int 808\npush_int 3\nop 3101 0\n" +
                PushText("Someone") + "push_int 7\nop 3107 0\npush_int 95\nop 3189 0\nop 3103 0");
    ASSERT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.game().calls,
              (std::vector<std::string>{"message 0 hello", "message 4 typed", "sequence 808 3",
                                        "option 7 Someone", "preload 95"}));
    // The close waits for the end of the run.
    EXPECT_EQ(rig.host.log, std::vector<std::string>{"close modals"});

    // While the modals close, a run asks for no second close.
    test::GameOpsRig closing;
    closing.vm.closingModals = true;
    closing.runText("op 3103 0");
    EXPECT_TRUE(closing.host.log.empty());
}

// Ops 3120 to 3123 each own one bit, 1, 2, 4 and 8, and leave the others alone. In the mixed row
// 3120 and 3123 give 1 + 8 = 9, then 3120 with 0 takes its bit away and leaves 8. In the last row
// 2 + 4 = 6 is wiped to 0 by 3124.
TEST(ScriptClientOps, FilterBitsSetClearAndReset) {
    const struct {
        std::string script;
        std::int32_t mask;
    } cases[] = {
        {IntsThenOp({1}, 3120), 1},
        {IntsThenOp({1}, 3121), 2},
        {IntsThenOp({1}, 3122), 4},
        {IntsThenOp({1}, 3123), 8},
        // Only 1 counts as true.
        {IntsThenOp({2}, 3123), 0},
        {IntsThenOp({1}, 3120) + "\n" + IntsThenOp({1}, 3123) + "\n" + IntsThenOp({0}, 3120), 8},
        {IntsThenOp({1}, 3121) + "\n" + IntsThenOp({1}, 3122) + "\nop 3124 0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        test::GameOpsRig rig;
        rig.runText(c.script);
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_EQ(rig.game().clientFlags.playerFilterMask, c.mask);
    }
}

// One long run sets the flags and reads some back, so the int list checked below holds the answers
// in the order of the reading ops. Setters must leave nothing on the stack, or the list would
// shift.
TEST(ScriptClientOps, ClientFlagsAndMenuSettingsAreStoredAndReadBack) {
    test::GameOpsRig rig;
    rig.runText(IntsThenOp({1}, 3110) + "\n" + IntsThenOp({1}, 3117) + "\n" +
                IntsThenOp({0}, 3118) + "\n" + IntsThenOp({1}, 3119) + "\n" +
                IntsThenOp({0}, 3125) + "\n" + IntsThenOp({0}, 3126) + "\n" +
                IntsThenOp({1}, 3127) + "\nop 3128 0\n" + IntsThenOp({20, 9}, 3129) + "\n" +
                IntsThenOp({77, 1}, 3130) + "\n" + IntsThenOp({1}, 3131) + "\nop 3132 0\n" +
                IntsThenOp({5}, 3183) + "\nop 3184 0\n" + IntsThenOp({40}, 3185) +
                "\nop 3186 0\nop 3153 0\nop 3154 0\nop 3149 0\nop 3148 0\nop 3149 0\n" +
                PushText("a") + PushText("b") + "op 3187 0\nop 3188 0");
    ASSERT_EQ(rig.vm.status.Code(), 0) << rig.vm.status.Message();
    const ScriptClientFlags& flags = rig.game().clientFlags;
    EXPECT_TRUE(flags.primaryClicksOnly);
    EXPECT_TRUE(flags.menuShiftGuard);
    EXPECT_FALSE(flags.menuMouseOverText);
    EXPECT_TRUE(flags.renderSelf);
    EXPECT_FALSE(flags.clickCrossShown);
    EXPECT_FALSE(flags.showMessageBox);
    EXPECT_TRUE(flags.menuForceShift);
    // Operands keep their pushed order: 20 was pushed first and lands in cameraTurnRate, 9 in
    // cameraTurnRateAlt.
    EXPECT_EQ(flags.cameraTurnRate, 20);
    EXPECT_EQ(flags.cameraTurnRateAlt, 9);
    EXPECT_EQ(flags.crossSprite, 77);
    EXPECT_TRUE(flags.crossFades);
    EXPECT_TRUE(flags.menuActionText);
    // Any non-zero value sets the anti-drag flag.
    EXPECT_TRUE(flags.antiDrag);
    // Op 3183 was given 5, yet no 5 comes back: the flag reads as 1. Op 3149 runs on both sides of
    // 3148 and answers 0 first, then 1.
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{1, 765, 503, 1, 40, 40, 10000, 0, 1}));
    // 3187 took its two strings.
    EXPECT_TRUE(rig.strings().empty());
}

// Ops 3136 and 3137 take the id from the stack, while 3140 takes it from the active component its
// operand picks. Leaving capture with 3138 sets mode 0 but keeps the old id 98. An empty slot is
// no error for 3140: the mode is still 3, with id -1.
TEST(ScriptClientOps, InputCaptureModes) {
    auto component = std::make_shared<Component>(0x00050003);
    const struct {
        std::string script;
        bool secondary;
        std::int32_t mode;
        std::int32_t id;
    } cases[] = {
        {IntsThenOp({99}, 3136), false, 3, 99},
        {IntsThenOp({98}, 3137), false, 2, 98},
        {IntsThenOp({98}, 3137) + "\nop 3138 0", false, 0, 98},
        {"op 3139 0", false, 1, -1},
        {"op 3140 0", false, 3, 0x00050003},
        {"op 3140 1", true, 3, 0x00050003},
        {"op 3140 1", false, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        test::GameOpsRig rig;
        // Fills just one of the two slots, so the last row, which asks for slot 1 while slot 0 is
        // filled, finds nothing and must not fall back to the other.
        rig.vm.activeComponents[c.secondary ? 1 : 0] = component;
        rig.runText(c.script);
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_EQ(rig.game().clientFlags.inputCaptureMode, c.mode);
        EXPECT_EQ(rig.game().clientFlags.inputCaptureId, c.id);
    }
}

// Op 3108 finds its component by the id on top of the stack, 3109 by the active slot. With no
// component the run aborts with status 1 and no drag is started. The logged 458753 is 0x00070001
// in decimal: 7 * 65536 + 1.
TEST(ScriptClientOps, DragsNeedTheirComponent) {
    auto component = std::make_shared<Component>(0x00070001);
    struct Case {
        std::string script;
        bool active;
        std::int32_t code;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {IntsThenOp({4, 6, 0x00070001}, 3108), false, 0, {"drag 458753 4 6"}},
        {IntsThenOp({4, 6, 0x00070002}, 3108), false, 1, {}},
        {IntsThenOp({8, 9}, 3109), true, 0, {"drag 458753 8 9"}},
        {IntsThenOp({8, 9}, 3109), false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        test::GameOpsRig rig;
        // Registered in every row, including the last one, so that row proves 3109 does not look
        // in the id map when its slot is empty.
        rig.host.componentsById[0x00070001] = component;
        if (c.active) rig.vm.activeComponents[0] = component;
        rig.runText(c.script);
        EXPECT_EQ(rig.vm.status.Code(), c.code);
        EXPECT_EQ(rig.game().calls, c.calls);
    }
}

// Each setter is followed by its reader, and the boolean pairs for 3146 and 3143 run with 1 and
// with 0 so that a reader with a fixed answer would be caught.
TEST(ScriptClientOps, PreferencesByMemberAndTheRememberedName) {
    test::GameOpsRig rig;
    test::FakeScriptGameServices& game = rig.game();
    rig.runText(IntsThenOp({1}, 3112) + "\nop 3111 0\n" + IntsThenOp({1}, 3141) + "\nop 3142 0\n" +
                IntsThenOp({1}, 3146) + "\nop 3147 0\n" + IntsThenOp({0}, 3146) + "\nop 3147 0\n" +
                IntsThenOp({-5}, 3133) + "\n" + IntsThenOp({70}, 3181) + "\nop 3182 0\n" +
                IntsThenOp({1}, 3143) + "\nop 3144 0\n" + IntsThenOp({0}, 3143) + "\nop 3144 0");
    ASSERT_EQ(rig.vm.status.Code(), 0) << rig.vm.status.Message();
    // 3147 reads the opposite of what 3146 stores.
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{1, 1, 0, 1, 70, 1, 0}));
    EXPECT_TRUE(game.game.removeRoof().value());
    EXPECT_TRUE(game.client.hideUserName().value());
    // The script passed -5; a negative limit is stored as 0.
    EXPECT_EQ(game.client.fpsLimit().value(), 0);
    EXPECT_EQ(game.client.brightness().value(), 70);
    // Op 3143 ran with 1 and then 0, yet the name is forgotten once, so storing the preference
    // does not by itself make the call each time.
    EXPECT_EQ(game.calls, std::vector<std::string>{"forget name"});
}

// Covers numbers below 3100, a gap inside the group and the tail after its last op. Status 2 means
// an unknown op, unlike the 1 of a missing component. The empty int stack shows that the run
// stopped before the push that follows.
TEST(ScriptClientOps, UndefinedOpcodesAnswerUnknown) {
    for (const int op : {3000, 3099, 3114, 3190, 3199}) {
        SCOPED_TRACE(op);
        test::GameOpsRig rig;
        rig.runText("op " + std::to_string(op) + " 0\npush_int 1");
        EXPECT_EQ(rig.vm.status.Code(), 2);
        EXPECT_TRUE(rig.ints().empty());
    }
}

}  // namespace
}  // namespace mrth::tarnwick
