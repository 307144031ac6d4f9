// The op dispatcher and the component ops that change components: the
// range table and the by-id lowering, dynamic children, setters and the
// refusals that stop a run before anything is allocated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptComponentOpsSupport.h"
#include "tarnwick/morvith3/interface/TextField.h"

namespace mrth::tarnwick {
namespace {

// A packed id has the interface in its high 16 bits and the component in the low ones: 7 * 65536 +
// 2 = 458754.
constexpr std::int32_t Parent = (7 << 16) | 2;
constexpr std::int32_t Other = (7 << 16) | 3;

// Kept outside the tests because recordOp is a plain function with no object to write to. A test
// must clear it before its first run.
std::vector<std::int32_t> s_recorded;
ScriptOpResult recordOp(ScriptVM&, std::int32_t opcode, bool secondary) {
    // The sign holds the op's second operand, so one int shows both the opcode and the slot: "op
    // 6399 1" is stored as -6399.
    s_recorded.push_back(secondary ? -opcode : opcode);
    return ScriptOpResult::Continue;
}

// A group covers a hundred opcodes and is found by opcode / 100: 3250 goes to 32, 6399 to 63 and
// 7899 to 78. The chosen numbers include the last opcode of two groups. Anything without a handler
// must answer status 2.
TEST(ScriptDispatchTest, RangesReachTheirGroupOrAnswerUnknownOp) {
    test::ComponentOpsRig rig;
    rig.vm.setOpGroup(32, &recordOp);
    rig.vm.setOpGroup(63, &recordOp);
    rig.vm.setOpGroup(78, &recordOp);
    rig.vm.setOpGroup(79, &recordOp);  // past the table: never reached
    s_recorded.clear();
    rig.runOn("op 3250 0\nop 6399 1\nop 7899 0");
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(s_recorded, (std::vector<std::int32_t>{3250, -6399, 7899}));

    struct Case {
        const char* script;
        std::int32_t code;
    };
    // The rows mix holes inside known groups, numbers past the table and a by-id form. 2413 stands
    // for 1413, itself unknown, and answers 2 although no component with id 1 was made: the opcode
    // is judged before the missing component.
    const Case unknown[] = {{"push_int 0\nop 1002 0", 2},
                            {"op 1413 0", 2},
                            {"op 3190 0", 2},
                            {"op 7900 0", 2},
                            {"op 7950 0", 2},
                            {"op 9000 0", 2},
                            {"op 65535 0", 2},
                            {"op 105 0", 2},
                            {"push_int 1\nop 2413 0", 2},
                            {"op 1506 0", 2}};
    for (const Case& c : unknown) {
        SCOPED_TRACE(c.script);
        // Slot 0 is filled so that an empty slot, which gives status 1, cannot be what stops the
        // run.
        rig.runOn(c.script, rig.make(Parent));
        EXPECT_EQ(rig.vm.status.Code(), c.code);
    }
    // Still the three entries of the first run, as the list is not cleared in between.
    EXPECT_EQ(s_recorded.size(), 3u) << "an unknown opcode reached a handler";
}

// An op in the 2000s does the work of the one 1000 lower, but on the component whose id is on top
// of the stack instead of an active slot. When that component is missing, either form must stop
// with status 1.
TEST(ScriptDispatchTest, ByIdLowersToTheGroupAndMissingComponentsAbort) {
    test::ComponentOpsRig rig;
    const ComponentHandle named = rig.make(Parent);
    const ComponentHandle slot0 = rig.make(Other);
    const ComponentHandle slot1 = rig.make(Other + 1);

    // The id is pushed last because it is popped first; the four position values below it are then
    // read just as 1000 would read them.
    rig.runOn("push_int 10\npush_int 20\npush_int 0\npush_int 0\npush_int " +
              std::to_string(Parent) + "\nop 2000 0");
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(std::make_pair(named->rawX, named->rawY), std::make_pair(10, 20));
    EXPECT_EQ(rig.components.log,
              (std::vector<std::string>{"redraw " + std::to_string(Parent) + "/-1",
                                        "layout " + std::to_string(Parent) + "/-1",
                                        "children " + std::to_string(Parent) + "/-1"}));

    rig.runOn("push_int 3\npush_int 4\npush_int 1\npush_int 2\nop 1000 0", slot0, slot1);
    EXPECT_EQ(std::make_tuple(slot0->rawX, slot0->rawY, slot0->xMode, slot0->yMode),
              std::make_tuple(3, 4, 1, 2));
    rig.runOn("push_int 5\npush_int 6\npush_int 0\npush_int 0\nop 1000 1", slot0, slot1);
    // The 3 left in slot0 by the run before shows that operand 1 moved slot1 alone.
    EXPECT_EQ(std::make_pair(slot1->rawX, slot0->rawX), std::make_pair(5, 3));
    // Only a layer named by id lays out its children.
    EXPECT_EQ(rig.components.log.size(), 2u);

    // 2927 is 1927 on the component of the id.
    named->listener(Listener::OnResize) = {ScriptValue(55)};
    rig.runOn("push_int " + std::to_string(Parent) + "\nop 2927 0");
    // runOn does not clear events, so a size of 1 also means that none of the earlier runs queued
    // one.
    ASSERT_EQ(rig.components.events.size(), 1u);
    EXPECT_EQ(rig.components.events[0].component, named);
    EXPECT_EQ(rig.components.events[0].nestingDepth, 1);

    struct Case {
        const char* name;
        std::string script;
        bool fillSlot0;
    };
    // Covers each way to have no component: an id of -1, an id nobody made, and an empty slot of
    // either number. The slot 1 row fills slot 0, so a fall back to the wrong slot would be
    // noticed.
    const Case missing[] = {
        {"id -1", "push_int 1\npush_int -1\nop 2003 0", true},
        {"unknown id", "push_int 1\npush_int 12345\nop 2003 0", true},
        {"empty slot", "push_int 1\nop 1003 0", false},
        {"empty slot 1", "push_int 1\nop 1003 1", true},
        {"geometry of an empty slot", "op 1500 0", false},
        {"query by unknown id", "push_int 999\nop 2600 0", true},
        {"listener by -1", "push_int 1\npush_int -1\npush_string \"\"\nop 2400 0", true},
    };
    for (const Case& c : missing) {
        SCOPED_TRACE(c.name);
        rig.runOn(c.script, c.fillSlot0 ? slot0 : nullptr);
        EXPECT_EQ(rig.vm.status.Code(), 1);
        // A missing component stops the script quietly: there is a code but no text.
        EXPECT_TRUE(rig.vm.status.Message().empty());
    }
}

// Op 100 takes the parent id, the type and the index, and puts the new child in the slot its
// operand names. An index may be at most the current child count; a lower one cuts the list from
// there on.
TEST(ScriptDynamicChildTest, CreateReplacesFromTheIndexAndRefusesBadArguments) {
    test::ComponentOpsRig rig;
    const ComponentHandle parent = rig.make(Parent);
    const std::string create = "push_int " + std::to_string(Parent) + "\npush_int ";

    // Index 0 on a parent with three leaves only the new child.
    for (int i = 0; i < 3; ++i)
        rig.runOn(create + "5\npush_int " + std::to_string(i) + "\nop 100 0");
    ASSERT_EQ(parent->children.size(), 3u);
    rig.runOn(create + "3\npush_int 0\nop 100 1");
    ASSERT_EQ(parent->children.size(), 1u);
    const ComponentHandle child = parent->children[0];
    // The op ran with operand 1, so the child is selected in slot 1.
    EXPECT_EQ(rig.vm.activeComponents[1], child);
    // A dynamic child carries its parent's packed id, and childIndex is what tells it from the
    // parent and its siblings. A loaded component has -1 there.
    EXPECT_EQ(std::make_tuple(child->id, child->type, child->parentId, child->childIndex,
                              child->newFormat, child->detached),
              std::make_tuple(Parent, 3, Parent, 0, true, false));
    EXPECT_EQ(rig.components.log,
              (std::vector<std::string>{"redraw " + std::to_string(Parent) + "/-1"}));

    struct Case {
        const char* name;
        std::string script;
    };
    // The parent now holds one child, so index 2 would leave a hole at 1. Index 65536 and the
    // largest int guard against growing the list before the index is checked. Slot 4 never gets a
    // root in this test.
    const Case refused[] = {
        {"gap below the index", create + "5\npush_int 2\nop 100 0"},
        {"type 0", create + "0\npush_int 1\nop 100 0"},
        {"index -1", create + "5\npush_int -1\nop 100 0"},
        {"index 65536", create + "5\npush_int 65536\nop 100 0"},
        {"index 2^31-1", create + "5\npush_int 2147483647\nop 100 0"},
        {"unknown parent", "push_int 99\npush_int 5\npush_int 0\nop 100 0"},
        {"freed slot", "push_int 4\npush_int 5\npush_int 0\nop 103 0"},
        {"delete from an empty slot", "op 101 0"},
        {"delete children of nothing", "push_int 99\nop 102 0"},
        {"delete children of a freed slot", "push_int 4\nop 104 0"},
        {"select a freed slot", "push_int 4\nop 202 0"},
        {"select in a freed slot", "push_int 4\npush_int 0\nop 203 0"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        rig.runOn(c.script);
        EXPECT_EQ(rig.vm.status.Code(), 1);
        ASSERT_EQ(parent->children.size(), 1u);
        // The same handle must still be there, which shows that a refusal comes before the list is
        // cut or anything is replaced.
        EXPECT_EQ(parent->children[0], child);
        EXPECT_TRUE(rig.components.log.empty());
    }
    // A loaded component (not a dynamic child) in the slot is refused too.
    rig.runOn("op 101 0", parent);
    EXPECT_EQ(rig.vm.status.Code(), 1);
}

// Follows a text field child from creation to its callbacks, then walks the delete and look-up ops
// through the state each step leaves. The steps depend on their order: the look-ups below rely on
// slot 3 having a root with no children.
TEST(ScriptDynamicChildTest, TextFieldChildQueuesItsListenersAndSlotOpsWork) {
    test::ComponentOpsRig rig;
    const ComponentHandle parent = rig.make(Parent);
    rig.runOn("push_int " + std::to_string(Parent) + "\npush_int 12\npush_int 0\nop 100 0");
    const ComponentHandle field = parent->children.at(0);
    // Type 12 is what gives a child under a loaded parent its field; the callbacks below belong to
    // that field.
    ASSERT_TRUE(field->textField);
    // The lists are set after the child was made and still reach the log, so the callbacks must
    // read them when they fire and not hold an early copy.
    field->textField->onTextChange = {ScriptValue(31)};
    field->textField->onSelectionChange = {ScriptValue(32)};
    // Drops the redraw line that the creation logged, leaving just the callbacks' lines to
    // compare.
    rig.components.log.clear();
    field->textField->textChangedCallback();
    field->textField->selectionChangedCallback();
    const std::string at = std::to_string(Parent) + "/0";
    EXPECT_EQ(rig.components.log,
              (std::vector<std::string>{"listener 31 " + at, "listener 32 " + at}));

    // Slot-table children are detached and get no field.
    const ComponentHandle root = std::make_shared<Component>(3);
    rig.components.slotRoots[3] = root;
    rig.runOn("push_int 3\npush_int 12\npush_int 0\nop 103 0");
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_TRUE(root->children[0]->detached);
    EXPECT_FALSE(root->children[0]->textField);
    // This 3 is the slot index, since a detached child has no packed parent id.
    EXPECT_EQ(root->children[0]->parentId, 3);

    // 101 empties the slot's place in its parent; 104 and 102 drop all.
    rig.runOn("op 101 0", root->children[0]);
    EXPECT_EQ(rig.vm.status.Code(), 0);
    // The place becomes null but stays in the list, so other children would keep their indices.
    // Code that walks children has to expect null entries.
    EXPECT_FALSE(root->children[0]);
    rig.runOn("push_int 3\nop 104 0");
    EXPECT_TRUE(root->children.empty());
    rig.runOn("push_int " + std::to_string(Parent) + "\nop 102 0");
    EXPECT_TRUE(parent->children.empty());

    // Look-ups push 1 and fill the slot, or push 0 and leave it.
    rig.runOn("push_int " + std::to_string(Parent) + "\npush_int 5\npush_int 0\nop 100 0");
    const ComponentHandle again = parent->children.at(0);
    struct Case {
        std::string script;
        std::int32_t pushed;
        ComponentHandle slot1;
    };
    const std::string id = std::to_string(Parent);
    // An index below 0 or past the end answers 0 and is not an error. So does 203 on slot 3, whose
    // root exists but is empty, while the same op on a slot without a root aborts with status 1.
    const Case lookups[] = {
        {"push_int " + id + "\npush_int 0\nop 200 1", 1, again},
        {"push_int " + id + "\npush_int -1\nop 200 1", 0, nullptr},
        {"push_int " + id + "\npush_int 1\nop 200 1", 0, nullptr},
        {"push_int " + id + "\nop 201 1", 1, parent},
        {"push_int 98\nop 201 1", 0, nullptr},
        {"push_int 3\nop 202 1", 1, root},
        {"push_int 3\npush_int 0\nop 203 1", 0, nullptr},
    };
    for (const Case& c : lookups) {
        SCOPED_TRACE(c.script);
        rig.runOn(c.script);
        EXPECT_EQ(rig.vm.status.Code(), 0);
        EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{c.pushed});
        // runOn emptied slot 1 beforehand, so null here means that a failed look-up wrote nothing
        // into it.
        EXPECT_EQ(rig.vm.activeComponents[1], c.slot1);
    }
}

// The runs share one component, and runOn clears the log before each, so each log check speaks for
// the last run alone.
TEST(ScriptComponentSetterTest, SettersStoreClampAndMarkAsTheyShould) {
    test::ComponentOpsRig rig;
    const ComponentHandle c = rig.make(Parent, Component::TypeSprite);
    const std::string redraw = "redraw " + std::to_string(Parent) + "/-1";
    c->width = 100;
    c->height = 50;
    c->scrollWidth = 300;
    c->scrollHeight = 40;

    // The client scrolls and clamps (its layout tests hold the cases).
    rig.runOn("push_int 500\npush_int 30\nop 1100 0", c);
    EXPECT_EQ(rig.components.log,
              std::vector<std::string>{"scroll 500 30 " + std::to_string(Parent) + "/-1"});
    rig.runOn("push_int -5\npush_int 7\nop 1100 0", c);
    EXPECT_EQ(rig.components.log,
              std::vector<std::string>{"scroll -5 7 " + std::to_string(Parent) + "/-1"});

    rig.runOn("push_string \"hello\"\nop 1112 0", c);
    EXPECT_EQ(rig.components.log, std::vector<std::string>{redraw});
    rig.runOn("push_string \"hello\"\nop 1112 0", c);
    EXPECT_TRUE(rig.components.log.empty()) << "an unchanged text is not drawn again";

    rig.runOn("push_int 2\nop 1125 0", c);
    rig.runOn("push_int 3\nop 1125 0", c);
    // Mode 3 is not accepted: the 2 from the run before stays and no redraw is asked for. The op
    // pops its value without failing.
    EXPECT_EQ(c->fillMode, 2);
    EXPECT_TRUE(rig.components.log.empty());

    rig.runOn("push_int 1\npush_int 2\npush_int 3\npush_int 4\npush_int 5\npush_int 6\nop 1109 0",
              c);
    // The angles are not in alphabetical order: the fourth pushed value goes to modelAngleZ and
    // the fifth to modelAngleY. Six different numbers make a swap visible.
    EXPECT_EQ(std::make_tuple(c->modelOffsetX, c->modelOffsetY, c->modelAngleX, c->modelAngleZ,
                              c->modelAngleY, c->modelZoom),
              std::make_tuple(1, 2, 3, 4, 5, 6));
    // Starts away from 0 so that the reset by a new sequence can be seen.
    c->animFrame = 9;
    rig.runOn("push_int 17\nop 1110 0", c);
    EXPECT_EQ(std::make_pair(c->sequenceId, c->animFrame), std::make_pair(17, 0));
    rig.runOn("op 1202 0", c);
    // 777 is what the recording services return from localAppearanceHash, so the model id comes
    // from there and not from the stack.
    EXPECT_EQ(std::make_pair(c->modelType, c->modelId), std::make_pair(3, 777));
    rig.runOn("op 1121 0", c);
    EXPECT_EQ(rig.components.log,
              (std::vector<std::string>{"continue " + std::to_string(Parent) + "/-1", redraw}));

    // Options 1..10 only; the string is popped in every case.
    rig.runOn(
        "push_int 3\npush_string \"Use\"\nop 1300 0\npush_int 11\npush_string \"x\"\nop "
        "1300 0",
        c);
    // Option 3 is stored at index 2 and the list grows with empty strings up to it. Option 11
    // neither stores nor grows anything.
    EXPECT_EQ(c->options, (std::vector<std::string>{"", "", "Use"}));
    EXPECT_TRUE(rig.strings().empty());

    // A sprite that hosts a slot lets it go when it shows an object.
    c->hostedSlot = 4;
    c->rawWidth = 32;
    rig.runOn("push_int 999999\npush_int 5\nop 1205 0", c);
    EXPECT_EQ(std::make_tuple(c->objectId, c->objectQuantity, c->objectCountMode, c->hostedSlot),
              std::make_tuple(999999, 5, 0, -1));
    // The redraw is asked for before the slot is released.
    EXPECT_EQ(rig.components.log,
              (std::vector<std::string>{redraw, "release " + std::to_string(Parent) + "/-1"}));
}

// The same script runs on a component without a field and on one with it. Operands must be popped
// either way, or the next op in a script would read leftovers.
TEST(ScriptComponentSetterTest, TextFieldSettersNeedAFieldAndStillPop) {
    test::ComponentOpsRig rig;
    const ComponentHandle plain = rig.make(Parent, Component::TypeText);
    const ComponentHandle field = rig.make(Other, Component::TypeTextField);
    // make builds a bare Component and does not add a field for this type, so the test has to.
    createTextField(*field);
    const char* setters =
        "push_int 255\nop 1133 0\npush_int 3\npush_int 7\nop 1142 0\npush_int 12\npush_int "
        "0\nop 1148 0\npush_int 2\nop 1145 0\npush_string \"hint\"\nop 1135 0\npush_int 1\nop "
        "1147 0";
    rig.runOn(setters, plain);
    EXPECT_EQ(rig.vm.status.Code(), 0);
    // Seven ints and one string were pushed, and the setters took them all without a field to
    // write to.
    EXPECT_TRUE(rig.ints().empty());
    EXPECT_TRUE(rig.strings().empty());
    EXPECT_TRUE(plain->activeText.empty());

    rig.runOn(setters, field);
    const TextField& f = *field->textField;
    EXPECT_EQ(f.selectedTextColour, 255u);
    // Op 1142 takes the anchor first and the caret second.
    EXPECT_EQ(std::make_pair(f.anchor, f.caret),
              std::make_pair(std::uint64_t{3}, std::uint64_t{7}));
    // Op 1148 pairs a key index with an action: the 12 pushed first picks the entry, the 0 is
    // stored in it.
    EXPECT_EQ(f.keyActions[12], 0u);
    EXPECT_EQ(f.enterMode, 2);
    EXPECT_EQ(field->activeText, "hint");
    EXPECT_EQ(f.layout.m_masking, 1u);

    // Listener ops 1436-1439 abort without a field and without a status.
    rig.runOn("push_int 5\npush_string \"\"\nop 1436 0", plain);
    EXPECT_EQ(rig.vm.status.Code(), 0);
    // The 5 is still on the stack, so the run ended before the op popped its listener operands.
    // This differs from the setters above, which pop and go on.
    EXPECT_EQ(rig.ints(), std::vector<std::int32_t>{5});
    rig.runOn("push_int 5\npush_string \"\"\nop 1439 0", field);
    // With a field the same operands are popped and become the listener list, whose first value is
    // the 5.
    EXPECT_EQ(f.onTextChange, ListenerList{ScriptValue(5)});
}

}  // namespace
}  // namespace mrth::tarnwick
