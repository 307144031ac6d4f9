// Layout over a fake client: modes, scroll clamping, onResize queueing and
// trees that contain themselves.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentLayout.h"
#include "tarnwick/morvith3/interface/ScriptValue.h"

namespace mrth::tarnwick {
namespace {

// Checks the layout arithmetic and the walk over component trees against a host that keeps its
// interfaces, open interfaces and slots in plain maps. A test builds components, gives them raw
// values and modes, runs a layout and then reads the computed x, y, width and height. Components
// from MakeComponent are registered in the host's interface list, while those made directly are
// passed to the call, hung under a parent's children or put in a slot. What the layout reports
// back, the game view and the resize events, is recorded in the host for the test to compare.
class FakeLayoutHost final : public LayoutHost {
public:
    std::int32_t layoutCanvasWidth() const override { return canvasWidth; }
    std::int32_t layoutCanvasHeight() const override { return canvasHeight; }
    // The pointer refers into the map, so it stays good while the entry exists. An id without an
    // entry gives null, which is how a test stands for an interface that has not arrived.
    const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t id) override {
        const auto found = interfaces.find(id);
        return found != interfaces.end() ? &found->second : nullptr;
    }
    // -1 means that no interface is open in the component.
    std::int32_t interfaceOpenIn(std::int32_t componentId) const override {
        const auto found = openIn.find(componentId);
        return found != openIn.end() ? found->second : -1;
    }
    ComponentHandle liveSlotRoot(std::int32_t slot) const override {
        const auto found = slots.find(slot);
        return found != slots.end() ? found->second : ComponentHandle();
    }
    // A linear search by id over the registered lists. A root's parentId of -1 matches none of the
    // ids MakeComponent builds, so a root gets an empty handle. Dynamic components sit in children
    // and are not searched.
    ComponentHandle layoutParentOf(const ComponentHandle& component) override {
        for (const auto& [id, list] : interfaces)
            for (const ComponentHandle& c : list)
                if (c->id == component->parentId) return c;
        return {};
    }
    void setGameViewComponent(const ComponentHandle& component) override { gameView = component; }
    // Keeps just the id, in the order of queueing, so a test can compare the whole sequence with a
    // list of ids.
    void queueResizeEvent(const ComponentHandle& component) override {
        resized.push_back(component->id);
    }

    std::int32_t canvasWidth = 765;
    std::int32_t canvasHeight = 503;
    std::map<std::int32_t, std::vector<ComponentHandle>> interfaces;
    std::map<std::int32_t, std::int32_t> openIn;
    std::map<std::int32_t, ComponentHandle> slots;
    ComponentHandle gameView;
    std::vector<std::int32_t> resized;
};

// A component of interface group at index, with its parent's index (-1 a root).
ComponentHandle MakeComponent(FakeLayoutHost& host, std::int32_t group, std::int32_t index,
                              std::int32_t parentIndex, std::int32_t type = Component::TypeLayer) {
    // The group goes in the high 16 bits and the index in the low ones, so group 1, index 2
    // becomes 65538.
    auto c = std::make_shared<Component>(group << 16 | index);
    c->newFormat = true;
    c->type = type;
    c->parentId = parentIndex < 0 ? -1 : (group << 16 | parentIndex);
    // The list grows in call order, so a position in it equals the index as long as a test creates
    // its components with rising indexes from 0.
    host.interfaces[group].push_back(c);
    return c;
}

// Writes the stored values alone. The computed x, y, width and height keep their old contents
// until a layout runs.
void SetRaw(Component& c, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    c.rawX = x;
    c.rawY = y;
    c.rawWidth = w;
    c.rawHeight = h;
}

// One row holds the modes and raw sizes, the height before the call, the parent's size and then
// the expected result. There is no old width, because a new component starts with width 0.
struct SizeCase {
    std::int32_t widthMode, heightMode, rawWidth, rawHeight, oldHeight;
    std::int32_t parentWidth, parentHeight;
    std::int32_t width, height;
};

// Mode 0 takes the raw size, mode 1 the parent less the raw size, and mode 2 a fraction in 1/16384
// of the parent: 765 * 8192 >> 14 is 382. Mode 4 derives one side from the other through the
// aspect ratio, 1 to 1 by default, so a height of 40 gives a width of 40. In the last row 1 * -1
// >> 14 is -1, where a division would give 0.
TEST(ComponentLayout, SizeModes) {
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
    FakeLayoutHost host;
    for (const SizeCase& t : cases) {
        // A new component for each row, so that no size carries over from the row before. The
        // unknown-mode row depends on it: width stays at 0 and height at the 33 set below.
        auto c = std::make_shared<Component>(1);
        c->widthMode = t.widthMode;
        c->heightMode = t.heightMode;
        c->rawWidth = t.rawWidth;
        c->rawHeight = t.rawHeight;
        c->height = t.oldHeight;
        ComponentLayout(host).computeComponentSize(c, t.parentWidth, t.parentHeight, false, false);
        EXPECT_EQ(c->width, t.width) << t.widthMode << " " << t.rawWidth;
        EXPECT_EQ(c->height, t.height) << t.heightMode << " " << t.rawHeight;
    }
}

// Both axes share one row: the same mode, parent size, own size and raw offset must give the same
// position for x and y.
struct PositionCase {
    std::int32_t mode, parent, size, raw, position;
};

// Mode 0 is the raw offset, 1 centres and adds it, and 2 measures from the far edge: 100 - 10 - 5
// is 85. Modes 3, 4 and 5 do the same with a fraction of the parent in 1/16384, so 4096 of 100 is
// 25: centred it gives 45 + 25, from the far edge 100 - 10 - 25. Any other mode in the table, 9 or
// -1, acts like 5.
TEST(ComponentLayout, PositionModes) {
    const PositionCase cases[] = {
        {0, 100, 10, 7, 7},          {1, 100, 51, 0, 24},  // 49 / 2 truncates
        {1, 50, 51, 0, 0},                                 // -1 / 2 truncates toward zero
        {1, 100, 50, 3, 28},         {2, 100, 10, 5, 85},    {3, 100, 10, 8192, 50},
        {4, 100, 10, 4096, 45 + 25}, {5, 100, 10, 4096, 65}, {9, 100, 10, 4096, 65},
        {-1, 100, 10, 4096, 65},  // a negative byte falls into the last row
    };
    for (const PositionCase& t : cases) {
        Component c(1);
        c.xMode = c.yMode = t.mode;
        c.width = c.height = t.size;
        c.rawX = c.rawY = t.raw;
        // Static and without a host: a position depends on nothing but the component and the two
        // parent sizes. The size has to be set first, since every mode but 0 and 3 uses it.
        ComponentLayout::computeComponentPosition(c, t.parent, t.parent);
        EXPECT_EQ(c.x, t.position) << "mode " << t.mode;
        EXPECT_EQ(c.y, t.position) << "mode " << t.mode;
    }
}

// Raw values come from data, so the arithmetic has to give a defined result at the ends of the
// 32-bit range. The height in mode 1 is 2147483647 - (-2147483648) = 4294967295, which wraps to
// -1.
TEST(ComponentLayout, HostileValuesWrapInsteadOfOverflowing) {
    FakeLayoutHost host;
    auto c = std::make_shared<Component>(1);
    c->widthMode = 2;
    c->heightMode = 1;
    c->rawWidth = 0x7FFFFFFF;
    // The smallest 32-bit integer, written as a subtraction because the literal 0x80000000 would
    // have an unsigned type.
    c->rawHeight = -0x7FFFFFFF - 1;
    c->xMode = 5;
    c->rawX = 0x7FFFFFFF;
    ComponentLayout(host).computeComponentSize(c, 0x7FFFFFFF, 0x7FFFFFFF, false, false);
    ComponentLayout::computeComponentPosition(*c, 0x7FFFFFFF, 0x7FFFFFFF);
    EXPECT_EQ(c->height, -1);  // wrapped, not undefined
}

// A scroll position may run from 0 to the scroll size less the layer's own size, and to 0 alone
// when that difference is negative. Here x ends at 300 - 100 = 200, while y has 50 - 80 and so
// falls back to 0.
TEST(ComponentLayout, ScrollIsClampedByLayoutAndBySetScroll) {
    FakeLayoutHost host;
    const ComponentHandle layer = MakeComponent(host, 1, 0, -1);
    SetRaw(*layer, 0, 0, 100, 80);
    layer->scrollHeight = 50;  // below the height
    layer->scrollY = 30;
    layer->scrollWidth = 300;
    layer->scrollX = 250;
    const ComponentHandle child = MakeComponent(host, 1, 1, 0);
    // The raw height is still 0, so the child's height shows directly which parent height the
    // layout used.
    child->heightMode = 1;  // the content height less 0
    ComponentLayout(host).layoutInterfaceRoots(1, 765, 503, false, false);
    EXPECT_EQ(layer->scrollY, 0);
    EXPECT_EQ(layer->scrollX, 200);
    EXPECT_EQ(child->height, 50);  // against the scroll height

    // A scroll height of 0 counts as not set: children are then measured against the layer's own
    // 80, and there is no room to scroll, so 12 goes back to 0.
    layer->scrollHeight = 0;
    layer->scrollY = 12;
    ComponentLayout(host).layoutInterfaceRoots(1, 765, 503, false, false);
    EXPECT_EQ(layer->scrollY, 0);
    EXPECT_EQ(child->height, 80);  // against the layer's own height

    // Both ends of the clamp: -5 is raised to 0, and 99 is cut to 0 because the scroll height is
    // still 0. The 150 below lies within 0 to 200 and is kept.
    ComponentLayout::setComponentScroll(*layer, -5, 99);
    EXPECT_EQ(layer->scrollX, 0);
    EXPECT_EQ(layer->scrollY, 0);
    ComponentLayout::setComponentScroll(*layer, 150, 0);
    EXPECT_EQ(layer->scrollX, 150);
}

TEST(ComponentLayout, OnResizeQueuedOnlyOnAChangeOrWhenForcedAndWithListeners) {
    FakeLayoutHost host;
    // Half of the parent's width, so a new canvas width changes the size: 765 gives 382 and 1920
    // gives 960.
    const ComponentHandle listening = MakeComponent(host, 1, 0, -1);
    listening->widthMode = 2;
    listening->rawWidth = 8192;
    // One empty value is enough, since the test needs a list that is not empty and runs no script.
    listening->listener(Listener::OnResize).push_back(ScriptValue{});
    // Resizes exactly as the other one does but has no listener, so its id must not turn up in any
    // of the results.
    const ComponentHandle silent = MakeComponent(host, 1, 1, -1);
    silent->widthMode = 2;
    silent->rawWidth = 8192;

    // The components live on between runs, so each run is compared with the sizes left by the one
    // before and the order of the checks below matters. The record is cleared first, so the result
    // holds this run's events alone.
    auto run = [&](std::int32_t width, bool queue, bool force) {
        host.resized.clear();
        ComponentLayout(host).layoutInterfaceRoots(1, width, 503, queue, force);
        return host.resized;
    };
    EXPECT_EQ(run(765, true, false), std::vector<std::int32_t>{1 << 16});
    EXPECT_TRUE(run(765, true, false).empty());  // same size
    // The size is the same as before, so the event comes from the force flag alone.
    EXPECT_EQ(run(765, true, true), std::vector<std::int32_t>{1 << 16});
    EXPECT_TRUE(run(1920, false, false).empty());  // not asked to queue
    // Going back from 1920 to 765 changes the size and force is set as well, yet nothing is
    // queued: without the queue flag neither counts.
    EXPECT_TRUE(run(765, false, true).empty());
}

// The root fills the canvas at 765 by 503. The view takes that less its raw size, 565 by 403, and
// centring puts it at (765 - 565) / 2 = 100.
TEST(ComponentLayout, GameViewAndTheCanvasForRoots) {
    FakeLayoutHost host;
    const ComponentHandle root = MakeComponent(host, 1, 0, -1);
    root->widthMode = root->heightMode = 1;
    const ComponentHandle view = MakeComponent(host, 1, 1, 0, Component::TypeSprite);
    // The content type, not the component type, makes the layout report this component to the host
    // as the game view.
    view->contentType = ComponentLayout::GameViewContentType;
    view->widthMode = view->heightMode = 1;
    SetRaw(*view, 0, 0, 200, 100);
    view->xMode = 1;
    ComponentLayout(host).layoutInterfaceRoots(1, 765, 503, false, false);
    EXPECT_EQ(host.gameView, view);
    EXPECT_EQ(view->width, 565);
    EXPECT_EQ(view->height, 403);
    EXPECT_EQ(view->x, 100);

    // One component alone, against its parent.
    root->width = 300;
    // The parent is found through the host and its present width is used as it stands: 300 - 200
    // is 100. Had the root been laid out again, it would be back at 765.
    ComponentLayout(host).layoutComponent(view);
    EXPECT_EQ(view->width, 100);
    root->parentId = -1;
    root->rawWidth = 5;
    // A root has no parent component, so the host's canvas size takes its place: 765 - 5 is 760.
    ComponentLayout(host).layoutComponent(root);
    EXPECT_EQ(root->width, 760);  // the canvas
}

// No list is registered under 7, so the host answers null. The layout must simply return, even
// with queueing and force both on.
TEST(ComponentLayout, NothingWhileTheInterfaceIsStillComing) {
    FakeLayoutHost host;
    ComponentLayout(host).layoutInterfaceRoots(7, 765, 503, true, true);
    EXPECT_TRUE(host.resized.empty());
}

// The root of a slot's tree takes the size of the sprite that hosts it and sits at 0, whatever its
// own raw values say. Its children are then laid out against that size: half of 120 by 60 is 60 by
// 30.
TEST(ComponentLayout, HostedSlotFillsItsSprite) {
    FakeLayoutHost host;
    const ComponentHandle sprite = MakeComponent(host, 1, 0, -1, Component::TypeSprite);
    SetRaw(*sprite, 10, 10, 120, 60);
    sprite->hostedSlot = 3;
    auto root = std::make_shared<Component>(3);
    root->detached = true;
    // Values that differ from the expected 0, 120 and 60, so a layout that used them would be
    // noticed.
    SetRaw(*root, 40, 40, 1, 1);
    auto inner = std::make_shared<Component>(3);
    inner->childIndex = 0;
    // The parent is named by the slot root's id, but the layout reaches this component through the
    // root's children, as it is in no interface list.
    inner->parentId = 3;
    inner->widthMode = inner->heightMode = 2;
    SetRaw(*inner, 0, 0, 8192, 8192);
    root->children.push_back(inner);
    host.slots[3] = root;
    ComponentLayout(host).layoutInterfaceRoots(1, 765, 503, false, false);
    EXPECT_EQ(root->x, 0);
    EXPECT_EQ(root->width, 120);
    EXPECT_EQ(root->height, 60);
    EXPECT_EQ(inner->width, 60);
    EXPECT_EQ(inner->height, 30);
}

// A dynamic layer carries its parent's id; an interface may be opened in
// its own tree; a slot's tree may host the same slot. Each ends, and the
// rest is laid out as without the loop.
TEST(ComponentLayout, TreesThatContainThemselvesEnd) {
    FakeLayoutHost host;
    const ComponentHandle root = MakeComponent(host, 1, 0, -1);
    SetRaw(*root, 0, 0, 400, 300);
    const ComponentHandle sibling = MakeComponent(host, 1, 1, 0, Component::TypeRectangle);
    SetRaw(*sibling, 0, 0, 100, 100);
    // Together with the raw width of 100 this tells the possible parents apart: 400 - 100 is 300
    // against the root, but 50 - 100 would be -50 against a dynamic layer.
    sibling->widthMode = 1;
    // Dynamic layers under the root, each with a dynamic child of its own.
    for (std::int32_t i = 0; i < 3; ++i) {
        // The dynamic layer has the same id as the root, and childIndex is what tells the two
        // apart. A search for children by id alone would find the root's static children again
        // below every dynamic layer.
        auto dynamicLayer = std::make_shared<Component>(root->id);
        dynamicLayer->childIndex = i;
        dynamicLayer->parentId = root->id;
        SetRaw(*dynamicLayer, 0, 0, 50, 40);
        auto grandchild = std::make_shared<Component>(root->id);
        grandchild->childIndex = 0;
        grandchild->parentId = root->id;
        // With a raw width of 0 it copies its parent's width: 50 from its own layer, or 400 if the
        // root were taken by mistake.
        grandchild->widthMode = 1;
        dynamicLayer->children.push_back(grandchild);
        root->children.push_back(dynamicLayer);
    }
    // Interface 1 opened in its own root.
    host.openIn[root->id] = 1;
    // A sprite hosting slot 4, whose tree hosts slot 4 again.
    const ComponentHandle sprite = MakeComponent(host, 1, 2, 0, Component::TypeSprite);
    SetRaw(*sprite, 0, 0, 80, 60);
    sprite->hostedSlot = 4;
    auto slotRoot = std::make_shared<Component>(4);
    slotRoot->detached = true;
    auto again = std::make_shared<Component>(4);
    again->childIndex = 0;
    again->parentId = 4;
    again->type = Component::TypeSprite;
    // Closes the loop: the sprite inside slot 4 hosts slot 4. Its size, 20 by 10, differs from the
    // outer sprite's 80 by 60, so the two hosts can be told apart.
    again->hostedSlot = 4;
    SetRaw(*again, 0, 0, 20, 10);
    slotRoot->children.push_back(again);
    host.slots[4] = slotRoot;

    ComponentLayout(host).layoutInterfaceRoots(1, 765, 503, false, false);
    EXPECT_EQ(sibling->width, 300);  // laid out against the root, not a dynamic layer
    for (const ComponentHandle& dynamicLayer : root->children) {
        EXPECT_EQ(dynamicLayer->width, 50);
        EXPECT_EQ(dynamicLayer->children[0]->width, 50);  // against its own layer
    }
    // The size of the outer sprite. A pass started from the nested sprite would have made it 20.
    EXPECT_EQ(slotRoot->width, 80);
    EXPECT_EQ(again->width, 20);

    // Entered from a host directly, as an opening does.
    sibling->width = 0;
    // Takes the interface list and an already sized host component, skipping the pass over the
    // roots. The width was reset to 0 just before, so the 300 below must come from this call.
    ComponentLayout(host).layoutChildren(&host.interfaces[1], *root, false);
    EXPECT_EQ(sibling->width, 300);
}

TEST(ComponentLayout, DescentStopsAtTheDepthCap) {
    FakeLayoutHost host;
    // A chain of nested layers deeper than the cap.
    for (std::int32_t i = 0; i < 40; ++i) {
        // Each layer names the one before as its parent, and for i = 0 the index -1 makes a root.
        // Position in the list is therefore also depth in the tree.
        const ComponentHandle c = MakeComponent(host, 1, i, i - 1);
        SetRaw(*c, 0, 0, 10, 10);
        // A marker that the layout would replace with 10, so a remaining -1 shows that the
        // component was not reached.
        c->width = -1;
    }
    ComponentLayout(host).layoutInterfaceRoots(1, 765, 503, false, false);
    const auto& list = host.interfaces[1];
    // The cap is inclusive: the layer at depth MaxDepth is still laid out and the next one is not.
    EXPECT_EQ(list[ComponentLayout::MaxDepth]->width, 10);
    EXPECT_EQ(list[ComponentLayout::MaxDepth + 1]->width, -1);
}

}  // namespace
}  // namespace mrth::tarnwick
