// The interface steps on the client: the queue runner's per-cycle limit,
// pointer-event removal, the drag from press to drop with its packet, the
// touch scroll's momentum and the tree listeners, with scripts assembled
// into the client's own VM.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "InterfaceTestClient.h"
#include "cachebuilder/ScriptAssembler.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace mrth::tarnwick::worldtest {
namespace {

using test::PacketCapture;

constexpr std::int32_t InputGroup = 7;
// A component id holds the group in the high 16 bits and the file in the low 16, so file 1 of
// group 7 is 0x00070001. The drop packet test spells these ids out byte by byte.
constexpr std::int32_t InputAreaId = InputGroup << 16;
constexpr std::int32_t InputDraggedId = InputGroup << 16 | 1;
constexpr std::int32_t InputTargetId = InputGroup << 16 | 2;
constexpr std::int32_t InputRecordScript = 960;
// The assembled script names this variable as a literal 5 in its set_varp line, so the two numbers
// have to change together.
constexpr std::int32_t InputRecordVarp = 5;
// These three are raw values of the gesture handler's state; the fling test writes the last two
// itself through setState.
constexpr std::int32_t InputDragging = 7;
constexpr std::int32_t InputScrollReleased = 10;
constexpr std::int32_t InputEnded = 17;

// The files are the area, a layer inside it with drag depth 1, and a second layer inside it
// flagged as a drop target. Depth 1 makes the direct parent, file 0, the area the drag is held in.
std::vector<test::ConfigFile> InputDragInterface() {
    return EncodedInterfaces({{InputGroup,
                               {Layer(), Layer(0, 1 << Component::DragDepthShift),
                                Layer(0, Component::FlagDropTarget)}}});
}

class ClientInterfaceInputTest : public ::testing::Test {
protected:
    ClientInterfaceInputTest() : m_test(InputDragInterface()) {
        client().setWindowSize(640, 480);
        client().setContentSize(640, 480);
        client().fitCanvas();
        // Window pixels are canvas pixels.
        client().renderContext().SetMinimumSize(640, 480);
        client().renderContext().SetWindowSize(640, 480);
        client().renderContext().ApplyLayout(0, 640, 480);
        client().gestureHandler().init();
        client().setRootInterface(InputGroup);
        // Later expectations are worked out from these rectangles. A press at 15,15 grabs the
        // dragged layer 5 pixels inside its corner, and the target covers x from 50 to 80 and y
        // from 0 to 30.
        place(InputAreaId, 0, 0, 100, 100);
        place(InputDraggedId, 10, 10, 20, 20);
        place(InputTargetId, 50, 0, 30, 30);
        component(InputDraggedId)->dragDeadTime = 5;
        component(InputDraggedId)->dragDeadZone = 8;
        // The object ids have different high and low bytes, so a swapped byte order shows up in
        // the drop packet.
        component(InputDraggedId)->objectId = 0x1234;
        component(InputTargetId)->objectId = 0x0102;
        // Records its first argument in a player variable.
        std::string error;
        // The script copies its first int argument into the variable. A test queues or attaches
        // the script key plus one value, then reads the variable to learn whether the script ran
        // and with what.
        std::shared_ptr<ClientScript> script = ClientScript::decode(
            mrth::test::AssembleScriptOrDie(".ints 1 1\nload_int 0\nset_varp 5\nreturn"), error);
        EXPECT_TRUE(script) << error;
        script->key = InputRecordScript;
        // The script goes into the loader's cache under the same number that events carry as their
        // first argument, which is how a queued event finds it.
        client().scriptLoader().cache().put(InputRecordScript, std::move(script));
        // No test passes -1 to the script, so a variable still at -1 means that it did not run.
        varps()[InputRecordVarp] = -1;
    }

    Client& client() { return m_test.client; }
    const ComponentHandle& component(std::int32_t id) { return client().getComponent(id); }
    // A void helper, because ASSERT_TRUE returns from the function it stands in. A failure here
    // leaves only this helper, and the test goes on.
    void place(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        const ComponentHandle& c = component(id);
        ASSERT_TRUE(c);
        c->x = x;
        c->y = y;
        c->width = w;
        c->height = h;
    }
    // One cycle's interface steps after the input of the cycle.
    void cycle() {
        // The tick begins before the input is fed, so that the input belongs to the cycle whose
        // steps run next. Feeding the handler directly from a test body would put it ahead of
        // beginTick.
        client().gestureHandler().beginTick();
        m_input();
        // The input is used once. Further calls to cycle() then stand for time passing with the
        // pointer left as it was.
        m_input = [] {};
        client().runInterfaceSteps();
    }
    // Holds a single input for the next cycle; a second call before that cycle replaces the first.
    void then(std::function<void()> input) { m_input = std::move(input); }
    input::TouchGestureHandler& gestures() { return client().gestureHandler(); }

    InterfaceTestClient m_test;
    // Starts as a lambda that does nothing, since calling an empty std::function throws.
    std::function<void()> m_input = [] {};
    std::uint64_t m_timeMs = 1000;
};

TEST_F(ClientInterfaceInputTest, EachQueueRunsAtMostItsLimitACycle) {
    const auto fill = [](std::vector<ScriptEvent>& queue, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            ScriptEvent event;
            // The argument is the event's place in its queue, so the variable ends up holding the
            // index of the last event run.
            event.args = {ScriptValue(InputRecordScript), ScriptValue(static_cast<std::int32_t>(i))};
            queue.push_back(std::move(event));
        }
    };
    fill(client().scriptEventQueue(), 2500);
    fill(client().timerEventQueue(), 1200);
    const std::size_t limit = Client::MaxQueuedEventsPerCycle;
    client().runComponentEvents();
    // With a limit of 1000, both queues stop at index 999 in this first run, so this value alone
    // does not tell which one ran last.
    EXPECT_EQ(varps()[InputRecordVarp], static_cast<std::int32_t>(limit - 1));
    EXPECT_EQ(client().scriptEventQueue().size(), 2500 - limit);
    // 1200 - 1000 = 200. The literal ties this test to a limit of 1000, although the other checks
    // are written in terms of the constant.
    EXPECT_EQ(client().timerEventQueue().size(), 200u);
    client().runComponentEvents();
    // The timers finish at index 1199 in this run and the script queue reaches 1999. Reading 1999
    // shows that the script queue runs after the timer queue.
    EXPECT_EQ(varps()[InputRecordVarp], static_cast<std::int32_t>(2 * limit - 1));
    client().runComponentEvents();
    EXPECT_TRUE(client().scriptEventQueue().empty());
    EXPECT_TRUE(client().timerEventQueue().empty());
    // The third run has only the last 500 script events to take, indexes 2000 to 2499.
    EXPECT_EQ(varps()[InputRecordVarp], 2499);
}

// A dynamic child has its parent's id and is told apart by childIndex. An event for it runs only
// while the parent still holds it at that index, even though the event itself keeps the component
// alive.
TEST_F(ClientInterfaceInputTest, EventsOfRemovedDynamicChildrenAreDropped) {
    const ComponentHandle& area = component(InputAreaId);
    auto child = std::make_shared<Component>(InputAreaId);
    child->childIndex = 0;
    child->parentId = InputAreaId;
    area->children = {child};
    ScriptEvent event;
    event.args = {ScriptValue(InputRecordScript), ScriptValue(7)};
    event.component = child;
    client().releaseEventQueue().push_back(event);
    area->children.clear();
    client().runComponentEvents();
    EXPECT_EQ(varps()[InputRecordVarp], -1);
    // With the child back in its slot the same event runs, so the earlier drop came from the
    // missing slot and not from the event.
    area->children = {child};
    client().releaseEventQueue().push_back(event);
    client().runComponentEvents();
    EXPECT_EQ(varps()[InputRecordVarp], 7);
}

// With true, only pointer events whose arguments equal the component's OnScroll listener are
// removed. With false, every pointer event goes and the hover state is cleared as well.
TEST_F(ClientInterfaceInputTest, WheelRemovalComparesTheArgumentLists) {
    const ComponentHandle& area = component(InputAreaId);
    area->listener(Listener::OnScroll) = {ScriptValue(1), ScriptValue(std::string("a"))};
    area->hovered = true;
    const auto queued = [&](std::vector<ScriptValue> args, bool mouse) {
        ScriptEvent event;
        event.args = std::move(args);
        event.component = area;
        event.isMouseEvent = mouse;
        client().scriptEventQueue().push_back(std::move(event));
    };
    queued({ScriptValue(1), ScriptValue(std::string("a"))}, true);   // the wheel event
    // "ab" begins with the listener's "a", and the next list matches in its first value only. A
    // comparison by prefix or by the shorter length would wrongly remove one of them.
    queued({ScriptValue(1), ScriptValue(std::string("ab"))}, true);  // another list
    queued({ScriptValue(1)}, true);                                  // shorter
    queued({ScriptValue(1), ScriptValue(std::string("a"))}, false);  // not a pointer event
    client().removeQueuedMouseEvents(true);
    // Only the first of the four goes: the second and third differ in their arguments, and the
    // fourth matches but is not a pointer event.
    EXPECT_EQ(client().scriptEventQueue().size(), 3u);
    EXPECT_TRUE(area->hovered);
    client().removeQueuedMouseEvents(false);
    EXPECT_EQ(client().scriptEventQueue().size(), 1u);
    EXPECT_FALSE(client().scriptEventQueue()[0].isMouseEvent);
    EXPECT_FALSE(area->hovered);
}

TEST_F(ClientInterfaceInputTest, ClickOnAButtonRunsItsScriptAfterTheWalk) {
    // ScriptEvent::MouseX is a placeholder that is replaced when the event runs. The button starts
    // at x 50, so a click at 60 reaches the script as 60 - 50 = 10.
    component(InputTargetId)->listener(Listener::OnClick) = {ScriptValue(InputRecordScript),
                                                        ScriptValue(ScriptEvent::MouseX)};
    component(InputTargetId)->hasListeners = true;
    then([&] { gestures().mouseMoved(60, 5, m_timeMs); });
    cycle();

    then([&] { gestures().pointerPressed(0, 1, 60, 5, m_timeMs); });
    cycle();
    EXPECT_EQ(varps()[InputRecordVarp], 10);  // relative to the button
}

// The drag's time counts from the press: the press cycle is 1, the move is 2, and the loop covers
// 3 to 5. With a dead time of 5 the drag starts when the count passes it, at 6, although the
// pointer moved 20 pixels long before.
TEST_F(ClientInterfaceInputTest, DragStartsAfterItsDeadTimeAndDropsWithThePacket) {
    const ComponentHandle& dragged = component(InputDraggedId);
    dragged->listener(Listener::OnDragComplete) = {ScriptValue(InputRecordScript),
                                                   ScriptValue(ScriptEvent::MouseX)};
    then([&] { gestures().mouseMoved(15, 15, m_timeMs); });
    cycle();
    then([&] { gestures().pointerPressed(0, 1, 15, 15, m_timeMs); });
    cycle();
    ASSERT_EQ(client().interfaceDrag().dragged.get(), dragged.get());
    // The gesture is already in its dragging state here, while the component's own started flag
    // stays false until the dead time is over.
    EXPECT_EQ(gestures().state(), InputDragging);
    then([&] { gestures().pointerDragged(0, 35, 15, m_timeMs); });  // 20 pixels
    cycle();
    for (int time = 3; time <= 5; ++time) {
        SCOPED_TRACE(time);
        cycle();
        EXPECT_FALSE(client().interfaceDrag().started);
    }
    cycle();
    EXPECT_TRUE(client().interfaceDrag().started) << "on its sixth cycle";
    EXPECT_EQ(client().interfaceDrag().time, 6);

    then([&] { gestures().pointerDragged(0, 60, 10, m_timeMs); });
    cycle();
    // The target is found while the pointer is still down, in the cycle before the release,
    // because 60,10 lies inside its rectangle.
    EXPECT_EQ(client().interfaceDrag().dropTarget.get(), component(InputTargetId).get());
    then([&] { gestures().pointerReleased(0, 1, 60, 10, m_timeMs); });
    cycle();
    EXPECT_FALSE(client().isDraggingComponent());
    // The component's x follows the pointer less the grab offset: 60 - 5 = 55.
    EXPECT_EQ(varps()[InputRecordVarp], 55) << "onDragComplete at the unclamped x";
    const std::vector<PacketCapture::Packet>& packets = m_test.packets->packets();
    ASSERT_EQ(packets.size(), 1u);
    // The two object ids are laid out differently. The dragged 0x1234 goes high byte first, then
    // 0x34 + 128 = 0xb4; the target's 0x0102 goes low byte first as 0x82, then 0x01. For child -1,
    // 0xff + 128 = 383 does not fit a byte, so 256 is taken off, leaving 0x7f.
    EXPECT_EQ(packets[0],
              (PacketCapture::Packet{Client::DropPacket,
                                     {0x02, 0x00, 0x07, 0x00,   // target id, little-endian
                                      0x12, 0x34 + 128,         // dragged object, low + 128
                                      0x01, 0x00, 0x07, 0x00,   // dragged id, little-endian
                                      0xff + 128 - 256, 0xff,   // target child -1
                                      0x02 + 128, 0x01,         // target object
                                      0xff, 0xff}}));           // dragged child -1
}

// The point 40,60 is left of the target and below it. OnDragComplete still runs, with 40 - 5 = 35,
// but no packet follows.
TEST_F(ClientInterfaceInputTest, DropWithoutATargetSendsNothing) {
    const ComponentHandle& dragged = component(InputDraggedId);
    dragged->listener(Listener::OnDragComplete) = {ScriptValue(InputRecordScript),
                                                   ScriptValue(ScriptEvent::MouseX)};
    then([&] { gestures().pointerPressed(0, 1, 15, 15, m_timeMs); });
    cycle();
    then([&] { gestures().pointerDragged(0, 40, 60, m_timeMs); });
    // The move is fed in the first of these seven cycles only. The count reaches 8, well past the
    // dead time of 5.
    for (int i = 0; i < 7; ++i) cycle();
    ASSERT_TRUE(client().interfaceDrag().started);
    then([&] { gestures().pointerReleased(0, 1, 40, 60, m_timeMs); });
    cycle();
    EXPECT_EQ(varps()[InputRecordVarp], 35);
    EXPECT_TRUE(m_test.packets->packets().empty());
}

TEST_F(ClientInterfaceInputTest, DragIsClampedToItsArea) {
    const ComponentHandle& dragged = component(InputDraggedId);
    dragged->listener(Listener::OnDrag) = {ScriptValue(InputRecordScript),
                                           ScriptValue(ScriptEvent::MouseX)};
    dragged->dragDeadTime = 0;
    struct Case {
        std::int32_t width;
        std::int32_t pointerX;
        std::int32_t x;
    };
    // Past the right edge the right edges meet; a wider component keeps
    // the upper limit, applied after the lower one.
    const Case cases[] = {{20, 200, 80}, {20, 40, 35}, {150, 50, -50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointerX);
        dragged->width = c.width;
        then([&] { gestures().pointerPressed(0, 1, 15, 15, m_timeMs); });
        cycle();
        then([&] { gestures().pointerDragged(0, c.pointerX, 15, m_timeMs); });
        cycle();
        cycle();
        EXPECT_EQ(varps()[InputRecordVarp], c.x);
        // The drag has to end before the next case, since a new one does not start while another
        // is held.
        then([&] { gestures().pointerReleased(0, 1, c.pointerX, 15, m_timeMs); });
        cycle();
        cycle();
    }
}

TEST_F(ClientInterfaceInputTest, AVanishedComponentEndsTheDragOnItsSecondCycle) {
    then([&] { gestures().pointerPressed(0, 1, 15, 15, m_timeMs); });
    cycle();
    ASSERT_TRUE(client().isDraggingComponent());
    // No release is fed, so it is the hidden component alone that ends the drag in the next cycle.
    component(InputDraggedId)->hidden = true;
    cycle();
    EXPECT_FALSE(client().isDraggingComponent());
}

TEST_F(ClientInterfaceInputTest, FlingMomentumDecaysToRest) {
    struct Case {
        std::int32_t move;
        std::int32_t scrolled;
    };
    // 2 x (30 + 29 + 28 + ...) with each step 97/100 of the last, truncated.
    std::int32_t sum = 0;
    // Below 34 the truncated product is one less than v, so the steps run 30, 29, ... 1 and the
    // sum is 465. The expected scroll is twice that, 930.
    for (std::int32_t v = 30; v != 0; v = v * 97 / 100) sum += v;
    const Case cases[] = {{30, 2 * sum}, {4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        const ComponentHandle& area = component(InputAreaId);
        // The content is far taller than the area and the scroll starts in its middle, so neither
        // end cuts the momentum short.
        area->scrollHeight = 100000;
        area->scrollY = 50000;
        gestures().pointerPressed(0, 1, 50, 50, m_timeMs);
        for (int i = 1; i <= 5; ++i) gestures().pointerDragged(0, 50, 50 + i * c.move, m_timeMs);
        Client::InterfaceDrag& drag = client().interfaceDrag();
        drag.scrollComponent = area;
        drag.scrollStartY = 50000;
        drag.scrollDeltaY = 0;
        gestures().setState(InputScrollReleased);
        // dragScroll drops scrollComponent once the momentum is spent, and drag is a reference, so
        // the loop sees it. The limit of 400 keeps a momentum that never decays from hanging the
        // test.
        for (int i = 0; i < 400 && drag.scrollComponent; ++i) {
            drag.scrollActive = true;
            client().dragScroll();
            // The released state is seen by the first call alone; the later ones have to carry on
            // from the momentum kept by then.
            gestures().setState(InputEnded);
        }
        EXPECT_FALSE(drag.scrollComponent);
        EXPECT_EQ(50000 - area->scrollY, c.scrolled);
        // Lifts the pointer and ends the gesture, so that the second case begins with a fresh
        // press.
        gestures().pointerReleased(0, 1, 50, 50, m_timeMs);
        gestures().setState(InputEnded);
    }
}

// The child stays in the parent's list throughout. Setting its index to 4 is enough to silence it,
// since the check looks up that index in a list of one.
TEST_F(ClientInterfaceInputTest, SubChangeListenersSkipChildrenNoLongerHeld) {
    const ComponentHandle& area = component(InputAreaId);
    auto child = std::make_shared<Component>(InputAreaId);
    child->childIndex = 0;
    child->parentId = InputAreaId;
    child->listener(Listener::OnSubChange) = {ScriptValue(InputRecordScript), ScriptValue(3)};
    area->children = {child};
    client().runTreeListeners(InputGroup, Client::SubInterfaceTreeKind);
    EXPECT_EQ(varps()[InputRecordVarp], 3);
    varps()[InputRecordVarp] = -1;
    child->childIndex = 4;  // its parent holds no child there
    client().runTreeListeners(InputGroup, Client::SubInterfaceTreeKind);
    EXPECT_EQ(varps()[InputRecordVarp], -1);
}

// The release comes in the drag's second cycle, within the dead time of 5 and without any
// movement. The drag is given up and no packet is sent.
TEST_F(ClientInterfaceInputTest, ReleaseBeforeTheStartDropsNothing) {
    then([&] { gestures().pointerPressed(0, 1, 15, 15, m_timeMs); });
    cycle();
    ASSERT_TRUE(client().isDraggingComponent());
    EXPECT_EQ(gestures().state(), InputDragging);
    then([&] { gestures().pointerReleased(0, 1, 15, 15, m_timeMs); });
    cycle();
    EXPECT_FALSE(client().isDraggingComponent());
    EXPECT_TRUE(m_test.packets->packets().empty());
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
