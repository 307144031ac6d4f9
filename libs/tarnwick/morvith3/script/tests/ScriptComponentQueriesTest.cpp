// Listener and option-key ops, the queries of 1500-2899, and the resize
// events and queued options of 1900-2999.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptComponentOpsSupport.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "web/WebMessage.h"

namespace mrth::tarnwick {
namespace {

// Runs small assembled scripts against components and checks which fields the ops change and which
// values they push. A test builds a rig and makes a component, then either gives it to runOn as
// the active component or pushes its packed id for the by-id form of an op, such as 2502 for 1502.
// Results are read from the rig's int and string stacks, the component's fields, the queued events
// and the host's log. The packed id used throughout is (9 << 16) | 1 = 589825.
constexpr std::int32_t Named = (9 << 16) | 1;

// The signature is popped first. In "isY" the final Y makes the op pop the count 2 and then two
// triggers; the letters before it take one argument per letter from the matching stack, and the
// script id comes last.
TEST(ScriptListenerOpTest, SignaturesAndTriggerLists) {
    test::ComponentOpsRig rig;
    const ComponentHandle c = rig.make(Named);
    c->triggers(Trigger::VarTransmit) = {1, 2, 3};

    // Script 300 with an int and a string argument, triggers 5 and 7.
    rig.runOn(
        "push_int 300\npush_int 11\npush_string \"a\"\npush_int 5\npush_int 7\npush_int "
        "2\npush_string \"isY\"\nop 1407 0",
        c);
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_TRUE(rig.ints().empty());
    EXPECT_EQ(c->listener(Listener::OnVarTransmit),
              (ListenerList{ScriptValue(300), ScriptValue(11), ScriptValue(std::string("a"))}));
    // The triggers come off the stack as 7, then 5, but are kept in the order they were pushed.
    // The earlier {1, 2, 3} is replaced, not extended.
    EXPECT_EQ(c->triggers(Trigger::VarTransmit), (TriggerList{5, 7}));
    EXPECT_TRUE(c->hasListeners);

    // Count 0 keeps the list; no "Y" empties it; -1 empties the listener.
    rig.runOn("push_int 301\npush_int 0\npush_string \"Y\"\nop 1407 0", c);
    EXPECT_EQ(c->triggers(Trigger::VarTransmit), (TriggerList{5, 7}));
    // The listener is replaced as a whole, so the arguments 11 and "a" of the first run are gone.
    EXPECT_EQ(c->listener(Listener::OnVarTransmit), ListenerList{ScriptValue(301)});
    rig.runOn("push_int 302\npush_string \"\"\nop 1407 0", c);
    EXPECT_TRUE(c->triggers(Trigger::VarTransmit).empty());
    rig.runOn("push_int -1\npush_int 4\npush_string \"i\"\nop 1407 0", c);
    EXPECT_TRUE(c->listener(Listener::OnVarTransmit).empty());
    // The argument 4 named by the signature is popped even though the script id is -1. Left
    // behind, it would shift what the rest of a script pops.
    EXPECT_TRUE(rig.ints().empty());

    // By id: the packed id goes last on the int stack.
    rig.runOn("push_int 303\npush_int " + std::to_string(Named) + "\npush_string \"\"\nop 2427 0");
    EXPECT_EQ(c->listener(Listener::OnResize), ListenerList{ScriptValue(303)});

    // A signature the stacks cannot fill stops before the list is sized.
    rig.runOn("push_int 304\npush_string \"ssssssssss\"\nop 1400 0", c);
    // Ten string arguments are asked for, but the string stack is empty once the signature is
    // popped.
    EXPECT_EQ(rig.vm.status.Code(), 1);
    EXPECT_TRUE(c->listener(Listener::OnClick).empty());
    // Here the trigger count is the bad value: sizing the list from it first would try to allocate
    // two billion entries.
    rig.runOn("push_int 305\npush_int 2000000000\npush_string \"Y\"\nop 1414 0", c);
    EXPECT_EQ(rig.vm.status.Code(), 1);
    EXPECT_TRUE(c->triggers(Trigger::InvTransmit).empty());
}

// Option numbers are one-based in scripts and zero-based in the component's tables, so option 3 is
// index 2 and option 10 is index 9. Index 10 is an extra entry that ops 1353 and 1355 use without
// taking an option number.
TEST(ScriptOptionKeyOpTest, BindingsRepeatAndRefusals) {
    test::ComponentOpsRig rig;
    const ComponentHandle c = rig.make(Named);

    // Five pairs without by id, up to the first negative key.
    rig.runOn(
        "push_int 3\npush_int 10\npush_int 1\npush_int 11\npush_int 2\npush_int -1\npush_int "
        "0\npush_int 12\npush_int 4\npush_int 13\npush_int 260\nop 1350 0",
        c);
    EXPECT_EQ(rig.vm.status.Code(), 0);
    // The pairs are (10, 1), (11, 2), (-1, 0), (12, 4) and (13, 260). The third has a negative
    // key, so neither it nor the two after it are stored.
    EXPECT_EQ(c->optionKeyCodes[2], (std::vector<std::int32_t>{10, 11}));
    EXPECT_EQ(c->optionKeyModifiers[2], (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(c->hasOptionKeys);
    // By id: one pair.
    rig.runOn("push_int 10\npush_int 20\npush_int 300\npush_int " + std::to_string(Named) +
              "\nop 2350 0");
    EXPECT_EQ(c->optionKeyCodes[9], std::vector<std::int32_t>{20});
    // 300 & 0xff is 44: the low byte of the modifier is what is kept.
    EXPECT_EQ(c->optionKeyModifiers[9], std::vector<std::int32_t>{300 & 0xff});

    rig.runOn("push_int 3\npush_int 40\npush_int 50\nop 1352 0", c);
    EXPECT_EQ(std::make_pair(c->optionKeyPeriods[2], c->optionKeyDelays[2]),
              std::make_pair(40, 50));
    rig.runOn("push_int 60\npush_int 70\nop 1353 0", c);
    // Op 1353 takes its values in the opposite order to 1352: the delay 60 is pushed first and the
    // period 70 last.
    EXPECT_EQ(std::make_pair(c->optionKeyPeriods[10], c->optionKeyDelays[10]),
              std::make_pair(70, 60));
    rig.runOn("push_int 3\nop 1354 0\nop 1355 0", c);
    // 2147483647 is the largest int32, which puts the next fire time as late as the field can
    // express.
    EXPECT_EQ(c->optionKeyNextFire[2], 2147483647);
    EXPECT_EQ(c->optionKeyNextFire[10], 2147483647);

    // Gets no key binding, so refusals caused by a missing binding can be told from those caused
    // by the option number.
    const ComponentHandle unbound = rig.make(Named + 1);
    struct Case {
        const char* name;
        const char* script;
        bool bound;
    };
    // Option 11 would be index 10, the entry that 1353 and 1355 use, so it has to be refused
    // rather than written there. The unbound rows use otherwise valid input.
    const Case refused[] = {
        {"1350 option 0", "push_int 0\npush_int 1\npush_int 0\nop 2350 0", true},
        {"1350 option 11", "push_int 11\npush_int 1\npush_int 0\nop 2350 0", true},
        {"1352 option 11", "push_int 11\npush_int 1\npush_int 1\nop 1352 0", true},
        {"1354 option 0", "push_int 0\nop 1354 0", true},
        {"1352 unbound", "push_int 1\npush_int 1\npush_int 1\nop 1352 0", false},
        {"1353 unbound", "push_int 1\npush_int 1\nop 1353 0", false},
        {"1354 unbound", "push_int 1\nop 1354 0", false},
        {"1355 unbound", "op 1355 0", false},
    };
    for (const Case& r : refused) {
        SCOPED_TRACE(r.name);
        std::string script = r.script;
        // The by-id rows need the packed id as the topmost int, so its push is inserted directly
        // before the op.
        const std::string byId = "op 2350";
        if (script.find(byId) != std::string::npos)
            script.insert(script.find(byId), "push_int " + std::to_string(Named) + "\n");
        rig.runOn(script, r.bound ? c : unbound);
        EXPECT_EQ(rig.vm.status.Code(), 1);
    }
    EXPECT_FALSE(unbound->hasOptionKeys);
}

// The rows share one rig and compare whole stacks, so each run has to start with empty ones.
TEST(ScriptComponentQueryTest, QueriesOfTheSlotAndById) {
    test::ComponentOpsRig rig;
    const ComponentHandle c = rig.make(Named, Component::TypeTextField);
    c->x = 4, c->y = 5, c->width = 6, c->height = 7, c->hidden = true, c->parentId = 8;
    c->scrollX = 9, c->colour = 0x123456, c->fillMode = 2, c->text = "label";
    c->options = {"Take", "Drop"};
    c->opBase = "Coins";
    // With object id -1 the quantity 50 reads back as 0 through op 1701, while the component with
    // object 3 gives its stored 50.
    c->objectId = -1, c->objectQuantity = 50;
    // Op 1800 shifts the mask back down, so the script sees 0x2a and not the raw flags.
    c->flags = 0x2a << Component::TargetMaskShift;
    // Shows the answers of a component without a text field: empty strings from 1619 and 1626,
    // zeros from 1617, 1624, 1627 and 1628, and for 1633 and 1634 the pushed argument still on the
    // stack.
    const ComponentHandle plain = rig.make(Named + 1, Component::TypeText);
    plain->text = "plain";
    plain->objectId = 3, plain->objectQuantity = 50;
    const std::string byId = "push_int " + std::to_string(Named) + "\n";

    struct Case {
        std::string script;
        // Null where the op takes an id from the stack or does not ask about a component.
        ComponentHandle slot;
        std::vector<std::int32_t> ints;
        std::vector<std::string> strings;
    };
    // Op 1801 counts options from 1: 2 gives "Drop", while 0, -1 and 3 lie outside the two entries
    // and give an empty string.
    const Case cases[] = {
        {"op 1500 0\nop 1501 0\nop 1502 0\nop 1503 0\nop 1504 0\nop 1505 0",
         c,
         {4, 5, 6, 7, 1, 8},
         {}},
        {byId + "op 2502 0", nullptr, {6}, {}},
        {"op 1600 0\nop 1611 0\nop 1613 0", c, {9, 0x123456, 2}, {}},
        {"op 1602 0\nop 1619 0\nop 1626 0", plain, {}, {"plain", "", ""}},
        {"op 1617 0\nop 1624 0\nop 1627 0\nop 1628 0", plain, {0, 0, 0, 0, 0}, {}},
        {"push_int 12\nop 1633 0", plain, {12}, {}},
        {"push_int 65\nop 1634 0", plain, {65}, {}},
        {"op 1700 0\nop 1701 0\nop 1702 0", c, {-1, 0, -1}, {}},
        {"op 1700 0\nop 1701 0", plain, {3, 50}, {}},
        {"op 1707 0\npush_string \"n\"\nop 1708 0\npush_string \"n\"\nop 1709 0",
         plain,
         {0, -1},
         {""}},
        {"op 1800 0", c, {0x2a}, {}},
        {"push_int 0\nop 1801 0\npush_int -1\nop 1801 0\npush_int 3\nop 1801 0\npush_int 2\nop "
         "1801 0\nop 1802 0",
         c,
         {},
         {"", "", "", "Drop", "Coins"}},
        {byId + "op 2800 0", nullptr, {0x2a}, {}},
        {"push_int 5\nop 2702 0\npush_int 77\nop 2702 0\nop 2706 0", nullptr, {1, 0, 42}, {}},
    };
    // Matches the 5 pushed in the last row, which is answered with 1; the 77 there gives 0.
    rig.components.openHost = 5;
    for (const Case& q : cases) {
        SCOPED_TRACE(q.script);
        rig.runOn(q.script, q.slot);
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_EQ(rig.ints(), q.ints);
        EXPECT_EQ(rig.strings(), q.strings);
    }
}

TEST(ScriptComponentQueryTest, TextFieldQueriesWholeTextAndSelection) {
    test::ComponentOpsRig rig;
    const ComponentHandle c = rig.make(Named, Component::TypeTextField);
    // The field has to exist before the next line dereferences c->textField.
    createTextField(*c);
    TextField& f = *c->textField;
    // The selection below needs at least seven characters, so the test ends here if the text is
    // refused.
    ASSERT_TRUE(f.setText("hello world"));
    // The selection runs from the anchor 3 up to but not including the caret 7. In "hello world"
    // those are indices 3 to 6, "lo w".
    f.caret = 7;
    f.anchor = 3;
    f.keyActions[12] = 2;
    f.charActions[65] = 1;
    f.enterMode = 1;
    const std::string byId = "push_int " + std::to_string(Named) + "\n";

    rig.runOn("op 1602 0\nop 1626 0\n" + byId + "op 2602 0", c);
    EXPECT_EQ(rig.strings(), (std::vector<std::string>{"hello world", "lo w", "lo w"}));
    rig.runOn(
        "op 1627 0\nop 1628 0\nop 1630 0\npush_int 12\nop 1633 0\npush_int 65601\nop 1634 "
        "0\npush_int 108\nop 1633 0\npush_int 192\nop 1634 0",
        c);
    // The seven ops push eight values because one of them pushes a pair. Key 12 gives its action
    // 2. 65601 is 65536 + 65 and gives the action of character 65, so the upper bits are dropped.
    // 108 and 192 have no action set here and give 0.
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{3, 7, 7, 1, 2, 1, 0, 0}));
}

// Script 1001 hands its one string argument to op 1150, which turns it into c->webMessage. The
// value ops then look names up in the message's "meta" object.
TEST(ScriptComponentQueryTest, WebMessageValuesFromAJsonMessage) {
    test::ComponentOpsRig rig;
    const ComponentHandle c = rig.make(Named, Component::TypeSpecial);
    rig.add(1001, ".strings 1 1\nload_string 0\nop 1150 0\nreturn");
    // rig.run takes a script id and arguments but no component, so the active slot is filled
    // directly for op 1150 to work on.
    rig.vm.activeComponents[0] = c;
    rig.run(
        1001,
        {ScriptValue(std::string(R"({"message": {"behaviour": {"endpoint": "https://e.test/go"},)"
                                 R"( "meta": {"n": 12, "s": "v"}}})"))});
    ASSERT_TRUE(c->webMessage);
    rig.runOn(
        "op 1707 0\npush_string \"n\"\nop 1708 0\npush_string \"s\"\nop 1708 0\npush_string "
        "\"x\"\nop 1708 0\npush_string \"s\"\nop 1709 0\npush_string \"n\"\nop 1709 0",
        c);
    // Values are typed: "n" gives 12 through the int op 1708 but an empty string through 1709. The
    // text "s" and the absent "x" both give -1 through 1708.
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{1, 12, -1, -1}));
    EXPECT_EQ(rig.strings(), (std::vector<std::string>{"v", ""}));

    // A start without an address drops the message.
    rig.runOn("push_string \"\"\nop 1130 0", c);
    EXPECT_FALSE(c->webMessage);
}

// The listener is script 1002 itself, whose op 1927 queues another resize event. As the event is
// queued and not run at once, its depth has to travel in nestingDepth for the limit to hold.
TEST(ScriptFireFromScriptTest, ResizeNestingAndQueuedOptions) {
    test::ComponentOpsRig rig;
    const ComponentHandle c = rig.make(Named);
    c->listener(Listener::OnResize) = {ScriptValue(1002)};
    c->childIndex = -1;
    c->objectId = 6;
    rig.add(1002, "op 1927 0\nreturn");

    // A run at depth 9 queues an event of depth 10, whose own 1927 fails.
    tarnwick::ScriptEvent nine;
    nine.args = {ScriptValue(1002)};
    nine.nestingDepth = 9;
    // The event names no component, so the slot op 1927 works on is filled by hand.
    rig.vm.activeComponents[0] = c;
    rig.vm.runScriptEvent(nine);
    // An assertion, because events[0] is read below.
    ASSERT_EQ(rig.components.events.size(), 1u);
    EXPECT_EQ(rig.components.events[0].nestingDepth, 10);
    EXPECT_EQ(rig.components.events[0].trigger, ScriptEvent::ComponentTrigger);
    EXPECT_EQ(rig.components.events[0].args, c->listener(Listener::OnResize));
    rig.vm.activeComponents[0] = c;
    rig.vm.runScriptEvent(rig.components.events[0]);
    EXPECT_EQ(rig.vm.status.Code(), 1);
    EXPECT_EQ(rig.vm.status.Message(), "Too many nested script calls from resize listeners");
    // Still one event: the refused call queued nothing.
    EXPECT_EQ(rig.components.events.size(), 1u);

    // Options outside 1..10 fail with their message; 10 runs after the run.
    for (const char* bad : {"push_int 0\nop 1928 0", "push_int 11\nop 1928 0"}) {
        rig.runOn(bad, c);
        EXPECT_EQ(rig.vm.status.Message(), "Component option number must be between 1 and 10");
    }
    // The log gathers entries over several runs, so it is emptied for the exact comparison below.
    rig.host.log.clear();
    rig.runOn("push_int 10\nop 1928 0", c);
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.host.log, std::vector<std::string>{"op 10 on " + std::to_string(Named)});
    // The by-id form takes the packed id, then -1, which equals the childIndex set above, then the
    // option.
    rig.runOn("push_int " + std::to_string(Named) + "\npush_int -1\npush_int 4\nop 2928 0");
    EXPECT_EQ(rig.host.log.back(), "op 4 on " + std::to_string(Named));
    // No component is given to runOn, so the op has nothing to act on and stops the run although
    // option 3 is in range.
    rig.runOn("push_int 3\nop 1928 0");
    EXPECT_EQ(rig.vm.status.Code(), 1);
}

}  // namespace
}  // namespace mrth::tarnwick
