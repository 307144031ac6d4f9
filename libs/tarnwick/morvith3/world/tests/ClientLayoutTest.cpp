// The client's layout: the size and position modes, scroll clamping,
// onResize queueing and trees that contain themselves over builder-made
// interfaces, and a root interface with a sub-interface open in one of its
// layers at two window sizes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "InterfaceTestClient.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/interface/ScriptValue.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"

namespace mrth::tarnwick::worldtest {
namespace {

using test::InterfaceRecord;

// The yMode and rawY fields have no parameter and keep the record's defaults. The arguments share
// one type, so two swapped values would still compile and just shift the geometry.
InterfaceRecord Placed(std::int32_t parent, std::int32_t type, std::int32_t xMode,
                       std::int32_t widthMode, std::int32_t heightMode, std::int32_t rawX,
                       std::int32_t rawWidth, std::int32_t rawHeight) {
    InterfaceRecord record;
    record.parent = parent;
    record.type = type;
    record.xMode = xMode;
    record.widthMode = widthMode;
    record.heightMode = heightMode;
    record.rawX = rawX;
    record.rawWidth = rawWidth;
    record.rawHeight = rawHeight;
    return record;
}

constexpr std::int32_t LayoutRoot = 10;
constexpr std::int32_t LayoutSub = 11;
// Packs an interface and a file index into a component id: interface 10, file 1 gives 10 * 65536 +
// 1 = 655361. The shift binds tighter than the or, so no brackets are needed.
constexpr std::int32_t LayoutId(std::int32_t group, std::int32_t file) {
    return group << 16 | file;
}

// A record's place in its list is the file index the tests pass to LayoutId, and also what another
// record names as its parent. Inserting a record in the middle would shift both.
std::vector<test::ConfigFile> LayoutInterfaces() {
    const std::int32_t root = InterfaceRecord::Root;
    InterfaceRecord gameView = Placed(0, Component::TypeLayer, 0, 1, 1, 0, 200, 100);
    // The resize test expects gameViewComponent() to return this component, so the value has to
    // stay one the layout recognises as the game view.
    gameView.contentType = 1337;
    return EncodedInterfaces({
        {LayoutRoot,
         {
             Placed(root, Component::TypeLayer, 0, 1, 1, 0, 0, 0),      // the whole canvas
             Placed(0, Component::TypeLayer, 1, 2, 0, 0, 8192, 100),    // half, centred
             gameView,                                                  // less 200 x 100
             Placed(1, Component::TypeRectangle, 2, 0, 0, 10, 50, 20),  // right-aligned
         }},
        {LayoutSub, {Placed(root, Component::TypeLayer, 0, 1, 1, 0, 0, 0)}},
    });
}

// Expected results for one window size, in the order of the initialisers below. For 765 x 503: the
// half layer is 765 * 8192 >> 14 = 382 wide and sits at (765 - 382) / 2 = 191. The rectangle
// inside it starts at 382 - 50 - 10 = 322, and the game view is 765 - 200 = 565 by 503 - 100 =
// 403. The sub-interface fills its host layer, 382 x 100.
struct Geometry {
    std::int32_t width, height;
    std::int32_t halfX, halfWidth, rightX, viewWidth, viewHeight, subWidth, subHeight;
};

TEST(ClientLayout, AWindowResizeRelaysTheRootInterface) {
    InterfaceTestClient t(LayoutInterfaces());
    Client& client = t.client;
    client.setRootInterface(LayoutRoot);
    (void)client.openSubInterface(LayoutId(LayoutRoot, 1), LayoutSub, 0);
    const ComponentHandle root = client.getComponent(LayoutId(LayoutRoot, 0));
    ASSERT_TRUE(root);
    // An empty value is enough: the layout queues an event for a component that has listeners, and
    // no script has to run here.
    root->listener(Listener::OnResize).push_back(ScriptValue{});

    const Geometry sizes[] = {
        {765, 503, 191, 382, 322, 565, 403, 382, 100},
        {1920, 1080, 480, 960, 900, 1720, 980, 960, 100},
    };
    for (const Geometry& g : sizes) {
        // Whatever opening the interfaces or the previous size queued must go first, or the count
        // of one below would not belong to this resize.
        client.queuedScriptEvents().clear();
        client.setWindowSize(g.width, g.height);
        client.setFrameSize();
        // The expected values all derive from the canvas, so a canvas that did not follow the
        // window ends the test here instead of failing every line after it.
        ASSERT_EQ(client.canvasWidth(), g.width);
        EXPECT_EQ(root->width, g.width);
        EXPECT_EQ(root->height, g.height);
        const ComponentHandle half = client.getComponent(LayoutId(LayoutRoot, 1));
        EXPECT_EQ(half->x, g.halfX);
        EXPECT_EQ(half->width, g.halfWidth);
        EXPECT_EQ(client.getComponent(LayoutId(LayoutRoot, 3))->x, g.rightX);
        const ComponentHandle view = client.getComponent(LayoutId(LayoutRoot, 2));
        EXPECT_EQ(client.gameViewComponent(), view);
        EXPECT_EQ(view->width, g.viewWidth);
        EXPECT_EQ(view->height, g.viewHeight);
        // The sub-interface's root has mode 1 with raw size 0 on both axes, so it shows the host
        // layer's size unchanged, not the canvas size.
        const ComponentHandle sub = client.getComponent(LayoutId(LayoutSub, 0));
        EXPECT_EQ(sub->width, g.subWidth);
        EXPECT_EQ(sub->height, g.subHeight);
        // The root changed size: its onResize listeners are queued once.
        ASSERT_EQ(client.queuedScriptEvents().size(), 1u);
        EXPECT_EQ(client.queuedScriptEvents()[0].component, root);
    }

    // The same size again queues nothing.
    client.queuedScriptEvents().clear();
    // The canvas still has the last size of the loop, so the root comes out as wide and high as
    // before and its listener has no reason to fire.
    client.resizeRootInterface(true, false);
    EXPECT_TRUE(client.queuedScriptEvents().empty());
}

// The limit is the scroll size less the visible size: 160 - 100 = 60, so a request for 500 ends at
// 60. No scroll height is set, which leaves no vertical range and turns 7 into 0.
TEST(ClientLayout, ScrollIsClampedAndMarksForRedraw) {
    InterfaceTestClient t(LayoutInterfaces());
    const ComponentHandle layer = t.client.getComponent(LayoutId(LayoutRoot, 1));
    layer->width = 100;
    layer->scrollWidth = 160;
    // The check at the end compares the whole log, so entries written before the scroll have to be
    // removed.
    t.log.clear();
    t.client.setComponentScroll(layer, 500, 7);
    EXPECT_EQ(layer->scrollX, 60);
    EXPECT_EQ(layer->scrollY, 0);
    EXPECT_EQ(t.log, (InterfaceLog{"redraw " + std::to_string(LayoutId(LayoutRoot, 1))}));
}

// Interface 1 of plain records (a file's parent index, -1 a root, and its
// type); the tests set the geometry on the loaded components.
struct Placement {
    std::int32_t parent;
    std::int32_t type = Component::TypeLayer;
};

// The position in the vector becomes the file index, so a parent must be given as the index of
// another entry. An empty vector gives an interface without components, enough for tests that
// build their own.
std::vector<test::ConfigFile> PlainInterface(const std::vector<Placement>& files) {
    std::vector<InterfaceRecord> records;
    for (const Placement& file : files) {
        InterfaceRecord record;
        record.parent = file.parent < 0 ? InterfaceRecord::Root : file.parent;
        record.type = file.type;
        records.push_back(record);
    }
    return EncodedInterfaces({{1, records}});
}

// Holds a client whose cache has interface 1 alone, with short ways to its components. The redraw
// log is reached through the public member.
class LayoutRig {
public:
    explicit LayoutRig(const std::vector<Placement>& files = {}) : t(PlainInterface(files)) {}

    Client& client() { return t.client; }
    ComponentHandle file(std::int32_t index) { return t.client.getComponent(1 << 16 | index); }
    const std::vector<ComponentHandle>& list() { return t.client.interfaceStore().components(1); }
    // The packed ids whose onResize the layout queued, in order.
    std::vector<std::int32_t> resized() {
        // An event without a component is listed as -1, so it shows up as a wrong id in a
        // comparison instead of dereferencing null.
        std::vector<std::int32_t> ids;
        for (const ScriptEvent& event : t.client.queuedScriptEvents())
            ids.push_back(event.component ? event.component->id : -1);
        return ids;
    }

    InterfaceTestClient t;
};

// Writes the layout's inputs only. The computed x, y, width and height stay as they are until a
// layout or compute call derives them from these and the modes.
void SetRaw(Component& c, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    c.rawX = x;
    c.rawY = y;
    c.rawWidth = w;
    c.rawHeight = h;
}

// One row of modes and raw sizes, the parent's size and the expected result. The old height is an
// input because some modes read it or leave it in place; the old width is the component's initial
// one.
struct SizeCase {
    std::int32_t widthMode, heightMode, rawWidth, rawHeight, oldHeight;
    std::int32_t parentWidth, parentHeight;
    std::int32_t width, height;
};

TEST(ClientLayout, SizeModes) {
    // Mode 0 takes the raw value, mode 1 subtracts it from the parent (100 - 15 = 85) and mode 2
    // takes raw / 16384 of the parent (8192 * 765 >> 14 = 382). Mode 4 follows the other side. In
    // the last row -1 * 1 >> 14 stays -1, where a division would give 0.
    const SizeCase cases[] = {
        {2, 0, 8192, 10, 0, 765, 503, 382, 10},
        {2, 0, 16384, 10, 0, 765, 503, 765, 10},
        {1, 1, 15, 3, 0, 100, 50, 85, 47},
        {4, 0, 0, 40, 0, 100, 50, 40, 40},
        {0, 4, 25, 0, 0, 100, 50, 25, 25},
        // Both 4: the old height on both sides.
        {4, 4, 7, 9, 33, 100, 50, 33, 33},
        // Unknown modes keep the old size.
        {3, 7, 7, 9, 33, 100, 50, 0, 33},
        // A negative fraction shifts arithmetically.
        {2, 2, -8192, -1, 0, 100, 1, -50, -1},
    };
    LayoutRig rig;
    for (const SizeCase& t : cases) {
        // A new component for each row, so that no size left by an earlier row can reach the modes
        // that keep or reuse the old one.
        auto c = std::make_shared<Component>(1);
        c->widthMode = t.widthMode;
        c->heightMode = t.heightMode;
        c->rawWidth = t.rawWidth;
        c->rawHeight = t.rawHeight;
        c->height = t.oldHeight;
        rig.client().computeComponentSize(c, t.parentWidth, t.parentHeight, false, false);
        EXPECT_EQ(c->width, t.width) << t.widthMode << " " << t.rawWidth;
        EXPECT_EQ(c->height, t.height) << t.heightMode << " " << t.rawHeight;
    }
}

// Both axes get the same mode, parent size, own size and raw value, so one expected position
// checks x and y alike.
struct PositionCase {
    std::int32_t mode, parent, size, raw, position;
};

TEST(ClientLayout, PositionModes) {
    // With parent 100 and size 10, raw 4096 is a quarter of the parent, 25. Mode 4 adds that to
    // the centred position, 45 + 25 = 70; mode 5 and the unlisted modes measure it from the far
    // edge, 100 - 10 - 25 = 65. Mode 2 does the same with the plain raw value: 100 - 10 - 5 = 85.
    const PositionCase cases[] = {
        {0, 100, 10, 7, 7},          {1, 100, 51, 0, 24},  // 49 / 2 truncates
        {1, 50, 51, 0, 0},                                 // -1 / 2 truncates toward zero
        {1, 100, 50, 3, 28},         {2, 100, 10, 5, 85},    {3, 100, 10, 8192, 50},
        {4, 100, 10, 4096, 45 + 25}, {5, 100, 10, 4096, 65}, {9, 100, 10, 4096, 65},
        {-1, 100, 10, 4096, 65},  // a negative byte falls into the last row
    };
    LayoutRig rig;
    for (const PositionCase& t : cases) {
        auto c = std::make_shared<Component>(1);
        c->xMode = c->yMode = t.mode;
        c->width = c->height = t.size;
        c->rawX = c->rawY = t.raw;
        rig.client().computeComponentPosition(c, t.parent, t.parent);
        EXPECT_EQ(c->x, t.position) << "mode " << t.mode;
        EXPECT_EQ(c->y, t.position) << "mode " << t.mode;
    }
}

TEST(ClientLayout, HostileValuesWrapInsteadOfOverflowing) {
    LayoutRig rig;
    auto c = std::make_shared<Component>(1);
    c->widthMode = 2;
    c->heightMode = 1;
    c->rawWidth = 0x7FFFFFFF;
    // The smallest 32-bit value, written as a subtraction because the literal 0x80000000 would be
    // unsigned. Mode 1 then computes 2147483647 + 2147483648 = 4294967295, which is -1 in 32 bits.
    c->rawHeight = -0x7FFFFFFF - 1;
    c->xMode = 5;
    c->rawX = 0x7FFFFFFF;
    rig.client().computeComponentSize(c, 0x7FFFFFFF, 0x7FFFFFFF, false, false);
    rig.client().computeComponentPosition(c, 0x7FFFFFFF, 0x7FFFFFFF);
    EXPECT_EQ(c->height, -1);  // wrapped, not undefined

    // A scroll size far below a hostile size clamps to 0, not to a wrapped
    // large value.
    c->width = 0x7FFFFFFF;
    // The scroll range is -2147483648 - 2147483647, which would wrap to 1 in 32 bits and let the
    // scroll reach 1. The expected 0 needs the comparison to be made on the true difference.
    c->scrollWidth = -0x7FFFFFFF - 1;
    rig.client().setComponentScroll(c, 0x7FFFFFFF, 0);
    EXPECT_EQ(c->scrollX, 0);
}

TEST(ClientLayout, ScrollIsClampedByLayoutAndBySetScroll) {
    LayoutRig rig(std::vector<Placement>{{-1}, {0}});
    const ComponentHandle layer = rig.file(0);
    const ComponentHandle child = rig.file(1);
    ASSERT_TRUE(layer && child);
    // The layer becomes 100 x 80. Its scroll height of 50 leaves no vertical range, so 30 falls to
    // 0, while the horizontal range is 300 - 100 = 200, so 250 falls to 200.
    SetRaw(*layer, 0, 0, 100, 80);
    layer->scrollHeight = 50;  // below the height
    layer->scrollY = 30;
    layer->scrollWidth = 300;
    layer->scrollX = 250;
    child->heightMode = 1;  // the content height less 0
    rig.client().layoutInterfaceRoots(1, 765, 503, false, false);
    EXPECT_EQ(layer->scrollY, 0);
    EXPECT_EQ(layer->scrollX, 200);
    EXPECT_EQ(child->height, 50);  // against the scroll height

    // A scroll height of 0 means that none is set, not that the content is empty: the child is
    // then measured against 80 instead of 0.
    layer->scrollHeight = 0;
    layer->scrollY = 12;
    rig.client().layoutInterfaceRoots(1, 765, 503, false, false);
    EXPECT_EQ(layer->scrollY, 0);
    EXPECT_EQ(child->height, 80);  // against the layer's own height

    struct Case {
        std::int32_t x, y, scrollX, scrollY;
    };
    // The horizontal range is still 0 to 200 from the layout above, so -5 and 500 end at its two
    // edges and 150 passes. The scroll height is still 0, hence y is 0 in each case.
    for (const Case c : {Case{-5, 99, 0, 0}, Case{150, 0, 150, 0}, Case{500, 30, 200, 0}}) {
        rig.t.log.clear();
        rig.client().setComponentScroll(layer, c.x, c.y);
        EXPECT_EQ(layer->scrollX, c.scrollX) << c.x;
        EXPECT_EQ(layer->scrollY, c.scrollY) << c.y;
        // Marked for redraw; its children are not laid out again.
        EXPECT_EQ(rig.t.log, (InterfaceLog{"redraw " + std::to_string(layer->id)}));
    }
}

TEST(ClientLayout, OnResizeQueuedOnlyOnAChangeOrWhenForcedAndWithListeners) {
    LayoutRig rig(std::vector<Placement>{{-1}, {-1}});
    const ComponentHandle listening = rig.file(0);
    const ComponentHandle silent = rig.file(1);
    // Half of whatever width the layout is given, so a new width passed to run means a new size:
    // 765 gives 382 and 1920 gives 960.
    listening->widthMode = 2;
    listening->rawWidth = 8192;
    listening->listener(Listener::OnResize).push_back(ScriptValue{});
    silent->widthMode = 2;
    // This root changes size along with the other but has no listener, so its id must be absent
    // from the lists below.
    silent->rawWidth = 8192;

    // The runs build on each other: each compares against the size the previous one left on the
    // components, so their order matters.
    auto run = [&](std::int32_t width, bool queue, bool force) {
        rig.client().queuedScriptEvents().clear();
        rig.client().layoutInterfaceRoots(1, width, 503, queue, force);
        return rig.resized();
    };
    EXPECT_EQ(run(765, true, false), std::vector<std::int32_t>{1 << 16});
    EXPECT_TRUE(run(765, true, false).empty());  // same size
    EXPECT_EQ(run(765, true, true), std::vector<std::int32_t>{1 << 16});
    // The size does change here, from 382 to 960, which shows that the queue flag decides. The
    // next run changes it back and forces as well, and still queues nothing.
    EXPECT_TRUE(run(1920, false, false).empty());  // not asked to queue
    EXPECT_TRUE(run(765, false, true).empty());
}

TEST(ClientLayout, GameViewAndTheCanvasForRoots) {
    LayoutRig rig(std::vector<Placement>{{-1}, {0, Component::TypeSprite}});
    Client& client = rig.client();
    client.setWindowSize(765, 503);
    client.setFrameSize();
    ASSERT_EQ(client.canvasWidth(), 765);
    const ComponentHandle root = rig.file(0);
    const ComponentHandle view = rig.file(1);
    root->widthMode = root->heightMode = 1;
    view->contentType = Client::GameViewContentType;
    view->widthMode = view->heightMode = 1;
    SetRaw(*view, 0, 0, 200, 100);
    // Centred with raw 0: (765 - 565) / 2 = 100. This depends on the width being computed before
    // the position.
    view->xMode = 1;
    client.layoutInterfaceRoots(1, 765, 503, false, false);
    EXPECT_EQ(client.gameViewComponent(), view);
    EXPECT_EQ(view->width, 565);
    EXPECT_EQ(view->height, 403);
    EXPECT_EQ(view->x, 100);

    // One component alone, against its parent.
    root->width = 300;
    // The root's width was set by hand and is used as it stands, 300 - 200 = 100; laying out the
    // root again would have restored 765.
    client.layoutComponent(view);
    EXPECT_EQ(view->width, 100);
    // Without a parent id the component is measured against the canvas, 765 - 5 = 760, and not
    // against any component.
    root->parentId = -1;
    root->rawWidth = 5;
    client.layoutComponent(root);
    EXPECT_EQ(root->width, 760);  // the canvas
}

TEST(ClientLayout, NothingWhileTheInterfaceIsStillComing) {
    LayoutRig rig(std::vector<Placement>{{-1}});
    // The builder's cache has no interface 7. Even with queueing asked for and forced, the call
    // has to return without an event.
    rig.client().layoutInterfaceRoots(7, 765, 503, true, true);
    EXPECT_TRUE(rig.client().queuedScriptEvents().empty());
}

TEST(ClientLayout, HostedSlotFillsItsSprite) {
    LayoutRig rig(std::vector<Placement>{{-1, Component::TypeSprite}});
    const ComponentHandle sprite = rig.file(0);
    SetRaw(*sprite, 10, 10, 120, 60);
    // A detached root's id is its slot.
    auto root = std::make_shared<Component>(0);
    // The table hands out the slot number on adding, so the root's id can be set only afterwards.
    const std::int32_t slot = rig.client().slotTable().add(root);
    root->id = slot;
    root->detached = true;
    // Values that differ from the expected ones on purpose: the hosted root must take position 0
    // and the sprite's 120 x 60, not its own raw geometry. The inner component then gets half of
    // that, 60 x 30.
    SetRaw(*root, 40, 40, 1, 1);
    auto inner = std::make_shared<Component>(slot);
    inner->childIndex = 0;
    inner->parentId = slot;
    inner->widthMode = inner->heightMode = 2;
    SetRaw(*inner, 0, 0, 8192, 8192);
    root->children.push_back(inner);
    sprite->hostedSlot = slot;
    rig.client().layoutInterfaceRoots(1, 765, 503, false, false);
    EXPECT_EQ(root->x, 0);
    EXPECT_EQ(root->width, 120);
    EXPECT_EQ(root->height, 60);
    EXPECT_EQ(inner->width, 60);
    EXPECT_EQ(inner->height, 30);
}

// A dynamic layer carries its parent's id; an interface may be opened in
// its own tree; a slot's tree may host the same slot. Each ends, and the
// rest is laid out as without the loop.
TEST(ClientLayout, TreesThatContainThemselvesEnd) {
    LayoutRig rig(std::vector<Placement>{{-1}, {0, Component::TypeRectangle}, {0, Component::TypeSprite}});
    Client& client = rig.client();
    const ComponentHandle root = rig.file(0);
    const ComponentHandle sibling = rig.file(1);
    const ComponentHandle sprite = rig.file(2);
    SetRaw(*root, 0, 0, 400, 300);
    SetRaw(*sibling, 0, 0, 100, 100);
    // Against the root this gives 400 - 100 = 300. Measured against a 50-wide dynamic layer it
    // would give -50, so the width tells which parent was used last.
    sibling->widthMode = 1;
    // Dynamic layers under the root, each with a dynamic child of its own.
    for (std::int32_t i = 0; i < 3; ++i) {
        auto dynamicLayer = std::make_shared<Component>(root->id);
        dynamicLayer->childIndex = i;
        dynamicLayer->parentId = root->id;
        SetRaw(*dynamicLayer, 0, 0, 50, 40);
        auto grandchild = std::make_shared<Component>(root->id);
        grandchild->childIndex = 0;
        // The parent id names the root although the component hangs in the dynamic layer's child
        // list. A width of 50 rather than 400 shows that the list decides the parent.
        grandchild->parentId = root->id;
        grandchild->widthMode = 1;
        dynamicLayer->children.push_back(grandchild);
        root->children.push_back(dynamicLayer);
    }
    // Interface 1 opened in its own root.
    (void)client.openSubInterface(root->id, 1, 3);
    // A sprite hosting a slot whose tree hosts the same slot again.
    SetRaw(*sprite, 0, 0, 80, 60);
    // Builds the loop: the sprite hosts the slot, the slot's root holds another sprite, and that
    // one hosts the same slot.
    auto slotRoot = std::make_shared<Component>(0);
    const std::int32_t slot = client.slotTable().add(slotRoot);
    slotRoot->id = slot;
    slotRoot->detached = true;
    auto again = std::make_shared<Component>(slot);
    again->childIndex = 0;
    again->parentId = slot;
    again->type = Component::TypeSprite;
    again->hostedSlot = slot;
    SetRaw(*again, 0, 0, 20, 10);
    slotRoot->children.push_back(again);
    sprite->hostedSlot = slot;

    client.layoutInterfaceRoots(1, 765, 503, false, false);
    EXPECT_EQ(sibling->width, 300);  // laid out against the root, not a dynamic layer
    for (const ComponentHandle& dynamicLayer : root->children) {
        EXPECT_EQ(dynamicLayer->width, 50);
        EXPECT_EQ(dynamicLayer->children[0]->width, 50);  // against its own layer
    }
    // The size comes from the outer sprite. Entering the slot again through the inner sprite would
    // have left 20 here.
    EXPECT_EQ(slotRoot->width, 80);
    EXPECT_EQ(again->width, 20);

    // Entered from a host directly, as an opening does.
    sibling->width = 0;
    client.layoutChildren(&rig.list(), *root, false);
    EXPECT_EQ(sibling->width, 300);
}

TEST(ClientLayout, DescentStopsAtTheDepthCap) {
    // A chain of nested layers deeper than the cap.
    std::vector<Placement> chain;
    // Each layer's parent is the one before it and the first gets -1, so file i lies i levels
    // below the root. The chain has to reach past MaxLayoutDepth + 1 for both checks at the end to
    // find a component.
    for (std::int32_t i = 0; i < 40; ++i) chain.push_back({i - 1});
    LayoutRig rig(chain);
    for (std::int32_t i = 0; i < 40; ++i) {
        const ComponentHandle c = rig.file(i);
        ASSERT_TRUE(c);
        SetRaw(*c, 0, 0, 10, 10);
        // A marker the layout would replace with 10, so a layer that still has -1 was not reached.
        c->width = -1;
    }
    rig.client().layoutInterfaceRoots(1, 765, 503, false, false);
    // The cap is inclusive: the layer at that depth is still laid out, and the next one down is
    // the first to be left alone.
    EXPECT_EQ(rig.file(Client::MaxLayoutDepth)->width, 10);
    EXPECT_EQ(rig.file(Client::MaxLayoutDepth + 1)->width, -1);
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
