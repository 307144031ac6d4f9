// The input walk: pointer timelines, layers that stop input, change
// delivery, key options, hover redirects and trees that hold themselves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tarnwick/morvith3/interface/tests/InterfaceInputTestSupport.h"

namespace mrth::tarnwick {
namespace {

using test::FakeInputHost;
using test::InputTimeline;
using test::NewComponent;
using Names = std::vector<std::string>;

// Builds small component trees in an in-memory host, runs the input walk over them cycle by cycle,
// and compares what the walk handed to the host with exact expected values. A test fills the
// host's interfaces, wraps the host in an InputTimeline, then repeats beginCycle, input calls and
// walk in that order. Hover marks, held keys and repeat timers live on between cycles, so later
// cycles in a test depend on earlier ones. The host's queue and records also pile up until a test
// clears them, so some tests clear between cycles while others count the sum.
constexpr std::int32_t KeyA = 10;
constexpr std::int32_t ShiftKey = 81;

TEST(InterfaceInput, PointerTimelineQueuesPressHoldReleaseAndHover) {
    FakeInputHost host;
    // The button sits at 10,10 and event coordinates are relative to the component, so a pointer
    // at 20,20 is reported as 10,10 and one at 100,100 as 90,90, even though that lies outside its
    // 50 by 50 area.
    const ComponentHandle button =
        NewComponent(0, Component::TypeRectangle, 10, 10, 50, 50,
                     {Listener::OnClick, Listener::OnClickRepeat, Listener::OnHold,
                      Listener::OnRelease, Listener::OnMouseOver, Listener::OnMouseRepeat,
                      Listener::OnMouseLeave});
    host.interfaces[1] = {button};
    const std::string id = std::to_string(button->id);
    InputTimeline timeline(host);

    struct Step {
        const char* what;
        std::function<void()> input;
        Names main;
        Names release;
    };
    // The steps form one continuous timeline and can't be reordered or run alone: "hold inside"
    // expects no click or over event only because the press and the arrival happened in earlier
    // steps.
    const Step steps[] = {
        {"move in", [&] { timeline.move(20, 20); },
         {"over " + id + " 10,10", "overrepeat " + id + " 10,10"}, {}},
        {"press", [&] { timeline.press(20, 20); },
         {"click " + id + " 10,10", "clickrepeat " + id + " 10,10", "hold " + id + " 10,10",
          "overrepeat " + id + " 10,10"},
         {}},
        {"hold inside", [&] { timeline.move(25, 30); },
         {"clickrepeat " + id + " 15,20", "hold " + id + " 15,20", "overrepeat " + id + " 15,20"},
         {}},
        // Still held, but no longer inside: released and left at once.
        {"drag out", [&] { timeline.move(100, 100); }, {},
         {"release " + id + " 90,90", "leave " + id + " 90,90"}},
        {"let go outside", [&] { timeline.release(100, 100); }, {}, {}},
        {"back in", [&] { timeline.move(30, 30); },
         {"over " + id + " 20,20", "overrepeat " + id + " 20,20"}, {}},
        {"press again", [&] { timeline.press(30, 30); },
         {"click " + id + " 20,20", "clickrepeat " + id + " 20,20", "hold " + id + " 20,20",
          "overrepeat " + id + " 20,20"},
         {}},
        {"let go inside", [&] { timeline.release(30, 30); }, {"overrepeat " + id + " 20,20"},
         {"release " + id + " 20,20"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Emptied before each step, so the comparison sees the events of one walk only, while the
        // hover and press state of the button carries over.
        host.queued.clear();
        timeline.beginCycle();
        step.input();
        timeline.walk();
        EXPECT_EQ(host.names(EventQueueKind::Script), step.main);
        EXPECT_EQ(host.names(EventQueueKind::Release), step.release);
    }
    // The press over a component starts its drag with the grab offset.
    ASSERT_FALSE(host.drags.empty());
    // The first press was at 20,20 over a component at 10,10, which gives the offset 10,10. The
    // later press at 30,30 isn't checked here, so only the first entry is read.
    EXPECT_EQ(host.drags[0].x, 10);
    EXPECT_EQ(host.drags[0].y, 10);
}

// Only components that merely draw need server flags to take input: one
// with listeners is walked with no flags entry and without asking for one;
// a plain rectangle is asked for and, with none, skipped.
TEST(InterfaceInput, ComponentsThatIgnoreServerFlagsNeedNoEntry) {
    FakeInputHost host;
    const ComponentHandle listening =
        NewComponent(0, Component::TypeText, 0, 0, 50, 50, {Listener::OnMouseOver});
    const ComponentHandle plain = NewComponent(1, Component::TypeRectangle, 0, 0, 50, 50);
    ASSERT_TRUE(listening->ignoresServerFlags());
    // Guards the setup: if this rectangle ignored server flags, the lookup list below would be
    // empty for a reason the test isn't about.
    ASSERT_FALSE(plain->ignoresServerFlags());
    host.interfaces[1] = {listening, plain};
    InputTimeline timeline(host);
    timeline.beginCycle();
    timeline.move(10, 10);
    timeline.walk();
    EXPECT_EQ(host.names(EventQueueKind::Script),
              (Names{"over " + std::to_string(listening->id) + " 10,10"}));
    // The exact list matters twice over: the listening component must not appear in it, and the
    // plain one must appear just once.
    EXPECT_EQ(host.flagLookups, (std::vector<std::int32_t>{plain->id}));
}

// The entity-overlay trees under the game view: one drawn on two anchors
// and live too takes its input once; one whose root carries this cycle
// already, and a slot that is not live, are not walked.
TEST(InterfaceInput, OverlayTreesTakeTheirInputOncePerCycle) {
    FakeInputHost host;
    const ComponentHandle view = NewComponent(0, Component::TypeLayer, 0, 0, 300, 200);
    view->contentType = InterfaceInput::GameViewContent;
    host.interfaces[1] = {view};
    const auto tree = [](std::int32_t slot) {
        // The tree is a lone root with a timer listener, which fires without any pointer or key
        // input, so one timer event stands for one walk of the tree. Its id is replaced by the
        // slot number, which makes the expected text "timer 5".
        ComponentHandle root =
            NewComponent(0, Component::TypeRectangle, 10, 10, 20, 20, {Listener::OnTimer});
        root->id = slot;
        root->detached = true;
        root->parentId = -1;
        return root;
    };
    const ComponentHandle twice = tree(5);
    const ComponentHandle stamped = tree(6);
    host.slots = {{5, twice}, {6, stamped}};
    host.drawnSlots = {5, 5};
    // Slot 5 is listed here as well as twice among the drawn slots, three chances to walk one
    // tree. Slot 7 has no entry in the slot map, so the host returns an empty handle for it.
    host.liveSlots = {5, 6, 7};
    InputTimeline timeline(host);
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        host.queued.clear();
        timeline.beginCycle();
        // Must follow beginCycle, which moves the cycle on; stamped earlier, the root would carry
        // the previous cycle and be walked like the other tree.
        stamped->inputCycle = host.cycle;
        timeline.walk();
        EXPECT_EQ(host.names(EventQueueKind::Timer), Names{"timer 5"});
        EXPECT_EQ(twice->inputCycle, host.cycle);
    }
}

// The queue is left to grow over the three cycles, so three entries mean one timer event per walk.
// The empty script queue shows that no copy goes there.
TEST(InterfaceInput, TimerEventsGoToTheirOwnQueueEveryCycle) {
    FakeInputHost host;
    host.interfaces[1] = {NewComponent(0, Component::TypeRectangle, 0, 0, 5, 5, {Listener::OnTimer})};
    InputTimeline timeline(host);
    for (int cycle = 0; cycle < 3; ++cycle) {
        timeline.beginCycle();
        timeline.walk();
    }
    EXPECT_EQ(host.names(EventQueueKind::Timer).size(), 3u);
    EXPECT_TRUE(host.names(EventQueueKind::Script).empty());
}

TEST(InterfaceInput, NoClickThroughDropsThePointerEventsBeneath) {
    FakeInputHost host;
    // List order decides what lies beneath: the rectangle comes first, so its event is already
    // queued when the walk reaches the covering layer and has it taken back.
    const ComponentHandle under =
        NewComponent(0, Component::TypeRectangle, 0, 0, 100, 100, {Listener::OnMouseOver});
    const ComponentHandle cover = NewComponent(1, Component::TypeLayer, 0, 0, 50, 50);
    cover->noClickThrough = true;
    host.interfaces[1] = {under, cover};
    InputTimeline timeline(host);
    timeline.beginCycle();
    timeline.move(20, 20);
    // A record planted by hand, since no text field is present to make one; the covering layer has
    // to clear the pointer records along with the mouse events.
    host.records.push_back({9, 0, 0, 0});
    timeline.walk();
    EXPECT_TRUE(host.names(EventQueueKind::Script).empty());
    // The hover mark must be undone together with the event. If it stayed set, the component would
    // count as already hovered and would get no new over event once the cover is gone.
    EXPECT_FALSE(under->hovered);
    EXPECT_TRUE(host.records.empty());

    // A drag that has not yet seen a cycle is dropped too.
    timeline.beginCycle();
    timeline.drag.dragged = under;
    // Zero marks the drag as not yet having lived through a cycle, the only age this test covers.
    timeline.drag.time = 0;
    timeline.walk();
    EXPECT_FALSE(timeline.drag.dragged);

    // Uncovered, it sees the pointer arrive again.
    cover->hidden = true;
    timeline.beginCycle();
    timeline.move(21, 21);
    timeline.walk();
    // The queue isn't cleared between the three cycles, so a single entry also proves that the
    // second covered cycle left nothing behind.
    EXPECT_EQ(host.names(EventQueueKind::Script),
              Names{"over " + std::to_string(under->id) + " 21,21"});
}

TEST(InterfaceInput, NoScrollThroughDropsOnlyWheelEvents) {
    FakeInputHost host;
    const ComponentHandle under = NewComponent(0, Component::TypeRectangle, 0, 0, 100, 100,
                                               {Listener::OnScroll, Listener::OnMouseOver});
    const ComponentHandle cover = NewComponent(1, Component::TypeLayer, 0, 0, 50, 50);
    cover->noScrollThrough = true;
    host.interfaces[1] = {under, cover};
    InputTimeline timeline(host);
    timeline.beginCycle();
    timeline.move(20, 20);
    // Set straight on the walk's state, not through the gesture handler. The component has a
    // scroll listener, so without the covering layer there would be an event to drop.
    timeline.state.wheelAmount = 3;
    timeline.walk();
    const std::string id = std::to_string(under->id);
    // The over event has to survive, which separates this flag from noClickThrough: there the same
    // arrangement leaves the script queue empty.
    EXPECT_EQ(host.names(EventQueueKind::Script), Names{"over " + id + " 20,20"});
}

TEST(InterfaceInput, TypeZeroSubInterfaceStopsTheComponentsBeneath) {
    FakeInputHost host;
    const ComponentHandle under =
        NewComponent(0, Component::TypeRectangle, 0, 0, 100, 100, {Listener::OnMouseOver});
    const ComponentHandle host1 = NewComponent(1, Component::TypeLayer, 0, 0, 50, 50);
    host.interfaces[1] = {under, host1};
    // The last argument puts this component in interface 2, so its id doesn't clash with that of
    // the first component of interface 1.
    const ComponentHandle inner =
        NewComponent(0, Component::TypeRectangle, 0, 0, 10, 10, {Listener::OnMouseOver}, 2);
    host.interfaces[2] = {inner};
    InputTimeline timeline(host);

    // Runs the same tree with type 1 first, where both components hear the pointer, then with type
    // 0, where only the inner one does. The first round shows that the missing event in the second
    // comes from the type alone.
    for (const std::int32_t type : {1, 0}) {
        SCOPED_TRACE(type);
        // An over event is sent on arrival only. Without these resets the marks left by the first
        // round would silence the second.
        under->hovered = false;
        inner->hovered = false;
        host.queued.clear();
        host.opened[host1->id] = {2, type};
        timeline.beginCycle();
        timeline.move(5, 5);
        timeline.walk();
        Names expected{"over " + std::to_string(inner->id) + " 5,5"};
        // The lower component is walked before the layer that opens interface 2, so its event goes
        // in front of the inner one.
        if (type != 0) expected.insert(expected.begin(), "over " + std::to_string(under->id) + " 5,5");
        EXPECT_EQ(host.names(EventQueueKind::Script), expected);
    }
}

// A component remembers how many changes it has seen and compares that with the running count of
// the ring. The ring holds 32 ids, so with more new changes than that some ids are lost and the
// listener fires whatever its triggers are.
TEST(InterfaceInput, ChangeRingsFireOnceAndScanOnlyThirtyTwo) {
    struct Case {
        const char* what;
        std::int32_t changes;
        std::vector<std::int32_t> triggers;
        bool fires;
    };
    // With 40 changes, entry 32 overwrites the 7 in cell 0 and the ring holds 1008 to 1039. The
    // trigger 999 was never pushed, so that case can fire only by skipping the scan. With 32
    // changes the 7 is still in cell 0, so the scan can find it.
    const Case cases[] = {
        {"40 changes, triggers not consulted", 40, {999}, true},
        {"32 changes scan the ring, no match", 32, {999}, false},
        {"32 changes scan the ring, a match", 32, {7}, true},
        {"no trigger list", 3, {}, true},
        {"a trigger list filters", 3, {999}, false},
        {"no change", 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeInputHost host;
        const ComponentHandle watcher = NewComponent(0, Component::TypeRectangle, 0, 0, 5, 5,
                                                     {Listener::OnVarTransmit});
        watcher->triggers(Trigger::VarTransmit) = c.triggers;
        host.interfaces[1] = {watcher};
        for (std::int32_t i = 0; i < c.changes; ++i) host.rings[0].push(i == 0 ? 7 : 1000 + i);
        // The 7 stays inside the last 32 only when there were at most 32.
        InputTimeline timeline(host);
        timeline.beginCycle();
        timeline.walk();
        EXPECT_EQ(host.names(EventQueueKind::Script).size(), c.fires ? 1u : 0u);
        // The position moves on to the full count even when the triggers filtered the change out,
        // 3 in the case with trigger 999. Otherwise the same three changes would be scanned again
        // on later cycles.
        EXPECT_EQ(watcher->varTransmitPos, c.changes);
        host.queued.clear();
        timeline.beginCycle();
        timeline.walk();
        EXPECT_TRUE(host.names(EventQueueKind::Script).empty());
    }
}

// The loop index selects both the host's stamp and the listener list it drives, so the order of
// StampLists has to match the kinds the host is asked for.
TEST(InterfaceInput, EachChangeStampDrivesItsListOnce) {
    for (std::int32_t k = 0; k < InterfaceInputHost::ChangeStampCount; ++k) {
        SCOPED_TRACE(k);
        FakeInputHost host;
        const Listener list = InterfaceInput::StampLists[k];
        const ComponentHandle watcher = NewComponent(0, Component::TypeRectangle, 0, 0, 5, 5, {list});
        host.interfaces[1] = {watcher};
        InputTimeline timeline(host);
        timeline.beginCycle();
        timeline.walk();
        EXPECT_TRUE(host.queued.empty());  // nothing changed yet
        // One ahead, because the next beginCycle raises the cycle by one: the stamp then equals
        // the cycle of the walk that should notice it.
        host.stamps[k] = host.cycle + 1;
        timeline.beginCycle();
        timeline.walk();
        ASSERT_EQ(host.queued.size(), 1u);
        // Compares the listener itself, as the helper that turns listeners into text gives the
        // same word to the ones it has no name for.
        EXPECT_EQ(host.queued[0].listener, list);
        host.queued.clear();
        timeline.beginCycle();
        timeline.walk();
        EXPECT_TRUE(host.queued.empty());
    }
}

// A change that came before any pass (stamped with the cycle before the
// first) reaches a component on its first pass, however late it is loaded,
// and only once.
TEST(InterfaceInput, AChangeBeforeTheFirstPassReachesALaterComponentOnce) {
    for (std::int32_t k = 0; k < InterfaceInputHost::ChangeStampCount; ++k) {
        SCOPED_TRACE(k);
        FakeInputHost host;
        // The first beginCycle raises this to 0, so the stamp of -1 lies before the first pass. A
        // new component must treat -1 as unseen, while NoChangeStamp must not fire, as the test
        // above checks.
        host.cycle = -1;
        host.stamps[k] = -1;
        InputTimeline timeline(host);
        // Interface 1 isn't there yet, so the list lookup returns null and the walk has to end
        // quietly. These passes, at cycles 0 to 2, must not use up the change.
        for (int pass = 0; pass < 3; ++pass) {
            timeline.beginCycle();
            timeline.walk();
        }
        const Listener list = InterfaceInput::StampLists[k];
        host.interfaces[1] = {NewComponent(0, Component::TypeRectangle, 0, 0, 5, 5, {list})};
        timeline.beginCycle();
        timeline.walk();
        ASSERT_EQ(host.queued.size(), 1u);
        EXPECT_EQ(host.queued[0].listener, list);
        host.queued.clear();
        timeline.beginCycle();
        timeline.walk();
        EXPECT_TRUE(host.queued.empty());
    }
}

// Makes a component whose slot 0 in the key arrays answers option 1, so slot and option number
// differ by one. The id is the same on every call, interface 1 and index 0, so use one per
// interface.
ComponentHandle KeyComponent(std::int32_t repeat, std::int32_t delay, std::int32_t mask) {
    const ComponentHandle c = NewComponent(0, Component::TypeRectangle, 0, 0, 5, 5);
    c->flags = 1 << 1;  // option 1 offered: the walk looks at it
    c->hasOptionKeys = true;
    c->optionKeysMade = true;
    c->optionKeyCodes[0] = {KeyA};
    c->optionKeyModifiers[0] = {mask};
    c->optionKeyPeriods[0] = repeat;
    c->optionKeyDelays[0] = delay;
    return c;
}

TEST(InterfaceInput, KeyOptionsRepeatAfterTheirDelay) {
    FakeInputHost host;
    host.interfaces[1] = {KeyComponent(5, 10, 0)};
    InputTimeline timeline(host);
    timeline.beginCycle();
    // Taken after beginCycle, so that it is the cycle of the first walk and the firing times below
    // can be read as distances from the press.
    const std::int32_t start = host.cycle;
    timeline.keyDown(KeyA);
    timeline.walk();
    // The key is never released, so it stays held for 27 more cycles. That covers the repeat at 25
    // and stops short of the next one at 30.
    for (int i = 0; i < 27; ++i) {
        timeline.beginCycle();
        timeline.walk();
    }
    std::vector<std::int32_t> fired;
    for (const FakeInputHost::Record& op : host.ops) fired.push_back(op.extra == 0 ? op.x : -1);
    std::vector<std::int32_t> cycles;
    for (const FakeInputHost::Record& op : host.ops) cycles.push_back(op.y - start);
    // The press fires at once. The first repeat waits for the delay plus one period, 10 + 5 = 15,
    // and from there on one period of 5 is enough.
    EXPECT_EQ(cycles, (std::vector<std::int32_t>{0, 15, 20, 25}));
    EXPECT_EQ(fired, (std::vector<std::int32_t>{1, 1, 1, 1}));  // option 1
}

TEST(InterfaceInput, KeyOptionWithoutRepeatFiresOncePerPress) {
    FakeInputHost host;
    host.interfaces[1] = {KeyComponent(0, 0, 0)};
    InputTimeline timeline(host);
    const auto cycle = [&](const std::function<void()>& input) {
        timeline.beginCycle();
        input();
        timeline.walk();
    };
    // With a period of 0 the two idle cycles add nothing though the key is still down. It has to
    // go up and down again for the second op.
    cycle([&] { timeline.keyDown(KeyA); });
    cycle([] {});
    cycle([] {});
    cycle([&] { timeline.keyUp(KeyA); });
    cycle([&] { timeline.keyDown(KeyA); });
    EXPECT_EQ(host.ops.size(), 2u);
}

TEST(InterfaceInput, KeyOptionMaskEightRefusesShiftAndKeepsItsTimer) {
    FakeInputHost host;
    const ComponentHandle c = KeyComponent(5, 0, 8);
    // A recognisable value, so the check after the refused walk can tell that the timer wasn't
    // written.
    c->optionKeyNextFire[0] = 1;
    host.interfaces[1] = {c};
    InputTimeline timeline(host);
    timeline.beginCycle();
    timeline.keyDown(ShiftKey);
    timeline.keyDown(KeyA);
    timeline.walk();
    EXPECT_TRUE(host.ops.empty());
    EXPECT_EQ(c->optionKeyNextFire[0], 1);
    timeline.beginCycle();
    timeline.keyUp(ShiftKey);
    timeline.walk();
    // The key went down a cycle earlier and is only held now, yet the option fires: a refusal
    // because of shift doesn't use up the press.
    EXPECT_EQ(host.ops.size(), 1u);
}

TEST(InterfaceInput, KeyOptionScopes) {
    struct Case {
        std::int32_t mode;
        std::int32_t id;
        bool fires;
    };
    // Needed only for its id. The component built in the loop gets the same one, so a scope made
    // from this id matches it.
    const ComponentHandle probe = KeyComponent(0, 0, 0);
    // Mode 0 lets the option through whatever the id. Mode 2 compares the interface, so 1 matches
    // and 7 doesn't; mode 3 compares the whole component id, so the bare interface number 1 fails.
    // Modes 1 and 4 refuse.
    const Case cases[] = {
        {0, -1, true},       {2, 1, true},  {2, 7, false}, {3, probe->id, true},
        {3, 1, false},       {1, 1, false}, {4, 1, false},
    };
    for (const Case& c : cases) {
        // Folds mode and id into one number for the failure text: mode 2 with id 7 shows as 2007.
        SCOPED_TRACE(c.mode * 1000 + c.id);
        FakeInputHost host;
        host.interfaces[1] = {KeyComponent(0, 0, 0)};
        InputTimeline timeline(host);
        timeline.state.keyOpScopeMode = c.mode;
        timeline.state.keyOpScopeId = c.id;
        timeline.beginCycle();
        timeline.keyDown(KeyA);
        timeline.walk();
        EXPECT_EQ(host.ops.size(), c.fires ? 1u : 0u);
    }
}

TEST(InterfaceInput, TargetSlotKeyEntersTargetMode) {
    FakeInputHost host;
    const ComponentHandle c = NewComponent(0, Component::TypeRectangle, 0, 0, 5, 5);
    c->flags = 1 << Component::TargetMaskShift;
    c->hasOptionKeys = true;
    c->optionKeysMade = true;
    c->optionKeyCodes[InterfaceInput::TargetSlot] = {KeyA};
    c->optionKeyModifiers[InterfaceInput::TargetSlot] = {0};
    host.interfaces[1] = {c};
    InputTimeline timeline(host);
    timeline.beginCycle();
    timeline.keyDown(KeyA);
    timeline.walk();
    ASSERT_EQ(host.ops.size(), 1u);
    // The host writes 11 when it is told to enter target mode, so this tells that call from an
    // ordinary op such as option 1.
    EXPECT_EQ(host.ops[0].x, 11);
}

// A redirect names a component by its index in the same list. Index 1 exists, so that component
// becomes the hovered one; 999 is past the end and -1 names none, so both fall back to the
// component under the pointer.
TEST(InterfaceInput, HoverRedirectOutsideTheListHoversTheComponent) {
    for (const std::int32_t redirect : {1, 999, -1}) {
        SCOPED_TRACE(redirect);
        FakeInputHost host;
        // Built by hand because NewComponent would set newFormat, and this test is about
        // components without it.
        auto older = std::make_shared<Component>(1 << 16);
        older->type = Component::TypeRectangle;
        older->width = 20;
        older->height = 20;
        older->hoverRedirect = redirect;
        older->hoverColour = 0xff;
        auto other = std::make_shared<Component>(1 << 16 | 1);
        other->type = Component::TypeRectangle;
        host.interfaces[1] = {older, other};
        InputTimeline timeline(host);
        timeline.beginCycle();
        timeline.move(5, 5);
        timeline.walk();
        EXPECT_EQ(timeline.state.hoveredComponent.get(), redirect == 1 ? other.get() : older.get());
    }
}

TEST(InterfaceInput, KeysAndTypedCharactersReachTheirLists) {
    FakeInputHost host;
    const ComponentHandle c = NewComponent(0, Component::TypeRectangle, 0, 0, 5, 5,
                                           {Listener::OnKey, Listener::Listener1430,
                                            Listener::Listener1431, Listener::Listener1433});
    host.interfaces[1] = {c};
    InputTimeline timeline(host);
    timeline.beginCycle();
    timeline.keyDown(KeyA);
    // The typed character is an input of its own beside the key press, which is why the key list
    // below runs twice in one walk.
    timeline.gestures().keyTyped('x', 0);
    timeline.state.mapLoadedPending = true;
    timeline.walk();
    const std::string id = std::to_string(c->id);
    // The order is part of the check. The list for 1431 is attached as well, but no key was
    // released, so it must add nothing.
    EXPECT_EQ(host.names(EventQueueKind::Script),
              (Names{"key " + id, "key " + id, "keydown " + id, "maploaded " + id}));
}

TEST(InterfaceInput, TreesThatHoldThemselvesEnd) {
    FakeInputHost host;
    const ComponentHandle layer = NewComponent(0, Component::TypeLayer, 0, 0, 50, 50, {Listener::OnTimer});
    host.interfaces[1] = {layer};
    host.opened[layer->id] = {1, 1};  // opened inside its own tree
    // An item tree whose root hosts another item tree.
    const ComponentHandle item = NewComponent(1, Component::TypeSprite, 0, 0, 10, 10);
    item->objectId = 5;
    item->objectCountMode = 1 << 4;
    item->hostedSlot = 3;
    host.interfaces[1].push_back(item);
    // This root is an item sprite too, so walked like an ordinary one it would ask for a script
    // tree of its own, and the nesting could go on without end.
    const ComponentHandle inner = NewComponent(0, Component::TypeSprite, 0, 0, 10, 10, {}, 9);
    inner->objectId = 6;
    inner->objectCountMode = 1 << 4;
    inner->detached = true;
    host.slots[3] = inner;
    InputTimeline timeline(host);
    timeline.beginCycle();
    timeline.walk();
    EXPECT_EQ(host.names(EventQueueKind::Timer).size(), 1u);
    // The outer item already has slot 3 and the inner one must not ask, so no start request is
    // expected. The inner slot staying at -1 shows the same, while its cycle stamp proves that it
    // was walked.
    EXPECT_TRUE(host.itemTrees.empty());
    EXPECT_EQ(inner->hostedSlot, -1);
    EXPECT_EQ(inner->inputCycle, host.cycle);
}

// The host answers the start request with -2, and the item keeps that value. It differs from -1,
// no tree yet, so the second cycle sees a failure and doesn't ask again.
TEST(InterfaceInput, FailedItemScriptIsNotTriedAgain) {
    FakeInputHost host;
    const ComponentHandle item = NewComponent(0, Component::TypeSprite, 0, 0, 10, 10);
    item->objectId = 5;
    item->objectCountMode = 1 << 4;
    host.interfaces[1] = {item};
    InputTimeline timeline(host);
    for (int i = 0; i < 2; ++i) {
        timeline.beginCycle();
        timeline.walk();
    }
    EXPECT_EQ(item->hostedSlot, -2);
    EXPECT_EQ(host.itemTrees.size(), 1u);
}

TEST(InterfaceInput, PointerRecordsForTextFields) {
    FakeInputHost host;
    host.interfaces[1] = {NewComponent(0, Component::TypeTextField, 10, 10, 50, 20)};
    InputTimeline timeline(host);
    timeline.beginCycle();
    timeline.move(15, 12);
    timeline.press(15, 12);
    timeline.walk();
    // Move and press fall in one cycle and one walk, yet give two records, kind 0 before kind 1.
    // The field is at 10,10, so the pointer at 15,12 is stored as 5,2.
    ASSERT_EQ(host.records.size(), 2u);
    EXPECT_EQ(host.records[0].x, 5);
    EXPECT_EQ(host.records[0].y, 2);
    EXPECT_EQ(host.records[0].extra, 0);
    EXPECT_EQ(host.records[1].extra, 1);
}

// Mask 0 accepts any keys. Bits 1, 2 and 4 demand ctrl, alt and shift, and every bit set must be
// met: 5 is 1 + 4, so ctrl alone fails. Mask 8 passes only with none of the three held.
TEST(InterfaceInput, ModifierMasks) {
    struct Case {
        std::int32_t mask;
        bool ctrl, alt, shift, passes;
    };
    const Case cases[] = {
        {0, true, true, true, true},    {1, true, false, false, true},
        {1, false, false, true, false}, {2, false, true, false, true},
        {4, false, false, true, true},  {5, true, false, false, false},
        {8, false, false, false, true}, {8, false, true, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(InterfaceInput::modifiersPass(c.mask, c.ctrl, c.alt, c.shift), c.passes);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
