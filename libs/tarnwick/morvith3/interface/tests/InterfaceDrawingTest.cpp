// The interface drawing walk through the recording toolkit over a small
// fake client: clipping and descent, scroll, hidden layers, the dragged
// component, the draw call of each component kind, tooltips, objects,
// appearance content, scroll bars, redraw slots, the debug overlay and the
// number texts.
#include <gtest/gtest.h>

#include <map>

#include "interfacecard/DrawComponents.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceDrawing.h"
#include "tarnwick/morvith3/pix/Font.h"
#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "textfieldcard/TextFieldCard.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::RecordingPixToolkit;
using mrth::test::ToolkitCall;
using mrth::test::ToolkitOp;
using DrawValues = std::vector<std::int32_t>;

// Stands in for the client: queries are answered from plain fields and maps that a test fills in,
// and the callbacks for the game view, thick line triangles and object icons are kept as number
// lists to compare afterwards. An id missing from a map gives null, an empty handle or -1, so a
// test sets up just the parts its tree needs.
class DrawFakeHost final : public InterfaceDrawHost {
public:
    std::map<std::int32_t, std::vector<ComponentHandle>> interfaces;
    std::map<std::int32_t, std::int32_t> openIn;
    std::map<std::int32_t, ComponentHandle> slots;
    std::shared_ptr<const Font> font = mrth::test::TextFieldCardFont();
    std::shared_ptr<const Sprite> sprite;
    ObjectDrawInfo object;
    InterfaceDragView drag;
    // These raw pointers don't own their component. A test takes them from a handle it still
    // holds, and the drawing can then tell the hovered or tooltip component by its address.
    const Component* hovered = nullptr;
    const Component* tooltip = nullptr;
    std::vector<std::int32_t> values;
    bool showFps = true;
    std::int32_t gender = 0;
    std::int32_t clock = 0;
    std::vector<DrawValues> gameViews;
    std::vector<DrawValues> triangles;
    std::vector<DrawValues> icons;
    std::map<std::int32_t, std::shared_ptr<const SeqType>> sequences;

    const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t id) override {
        // The result points at the list inside the map, not at a copy. Map entries stay in place
        // while others are added, so the pointer holds until this entry is erased.
        const auto found = interfaces.find(id);
        return found != interfaces.end() ? &found->second : nullptr;
    }
    std::int32_t interfaceOpenIn(std::int32_t componentId) const override {
        const auto found = openIn.find(componentId);
        return found != openIn.end() ? found->second : -1;
    }
    ComponentHandle liveSlotRoot(std::int32_t slot) const override {
        const auto found = slots.find(slot);
        return found != slots.end() ? found->second : ComponentHandle();
    }
    bool isComponentHidden(const Component& c) const override { return c.hidden; }
    bool isComponentActive(const Component&) override { return false; }
    std::int32_t runValueScript(const Component&, std::int32_t n) override {
        // The cast turns a negative index into a huge one, so a single comparison covers both ends
        // of the range. With five values set, n = 4 gives the last one, while n = 5 or n = -1
        // gives -2.
        return static_cast<std::size_t>(n) < values.size() ? values[static_cast<std::size_t>(n)]
                                                           : -2;
    }
    const Component* hoveredComponent() const override { return hovered; }
    const Component* shownTooltip() const override { return tooltip; }
    InterfaceDragView dragView() const override { return drag; }
    std::int32_t cycle() const override { return clock; }
    std::shared_ptr<const Font> componentFont(const Component&, bool& ready) override {
        ready = true;
        return font;
    }
    std::shared_ptr<const Sprite> componentSprite(const Component&, bool, bool& ready) override {
        // Ready is reported even when no sprite is set, so a null sprite here means "there is
        // none" and not "still loading".
        ready = true;
        return sprite;
    }
    std::shared_ptr<const Font> fontById(std::int32_t) override { return font; }
    std::shared_ptr<const SeqType> sequence(std::int32_t id) override {
        const auto found = sequences.find(id);
        return found != sequences.end() ? found->second : nullptr;
    }
    ObjectDrawInfo objectInfo(std::int32_t) override { return object; }
    std::shared_ptr<const Sprite> objectIcon(std::int32_t objectId, std::int32_t quantity,
                                             std::int32_t, std::int32_t, std::int32_t countMode,
                                             const std::string& text) override {
        // The label is recorded by its length so that a whole request fits into one list of
        // integers: "Label" shows up as a 5 in the last place.
        icons.push_back({objectId, quantity, countMode, static_cast<std::int32_t>(text.size())});
        return sprite;
    }
    const IndexedSprite* scrollArrow(std::int32_t) const override { return nullptr; }
    std::int32_t designedGender() const override { return gender; }
    void drawGameView(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        gameViews.push_back({x, y, w, h});
    }
    void drawTitleFlame(std::int32_t, std::int32_t) override {}
    void drawComponentModel(Component&, std::int32_t, std::int32_t, bool, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t) override {}
    void fillInterfaceTriangle(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               std::int32_t x2, std::int32_t y2, std::uint32_t) override {
        triangles.push_back({x0, y0, x1, y1, x2, y2});
    }
    bool displayFps() const override { return showFps; }
    double fps() const override { return 49.5; }
    std::int64_t memoryFigure() const override { return 3 << 20; }
};

using mrth::test::DrawComponent;
using mrth::test::FilledRect;

// One frame's worth of collaborators: the fake host, a 200 x 160 recording toolkit and the frame
// state. The drawer itself is made anew for each draw, so whatever must last from one frame to the
// next has to live in these members or in the components.
struct DrawRig {
    DrawFakeHost host;
    RecordingPixToolkit toolkit{200, 160};
    InterfaceFrameState state;

    void draw(std::int32_t root = 1) {
        // Dropping the earlier calls first makes the counts in a test speak of the latest frame
        // alone, which the tests that draw twice depend on.
        toolkit.clearCalls();
        InterfaceDrawer(host, toolkit, state).drawRoot(root, 200, 160);
    }
    // Finds fills by their first colour, opaque or alpha alike, so a test can give a rectangle a
    // colour of its own and use it as a name. The calls are returned as copies and stay valid
    // after the next draw clears the recording.
    std::vector<ToolkitCall> fillsOf(std::uint32_t colour) const {
        std::vector<ToolkitCall> out;
        for (const ToolkitCall& call : toolkit.calls())
            if ((call.op == ToolkitOp::FillRect || call.op == ToolkitOp::FillRectAlpha) &&
                !call.colours.empty() && call.colours[0] == colour)
                out.push_back(call);
        return out;
    }
};

// Compares how the walk treats a newer and an older layer that both lie wholly outside their
// parent. The newer one is skipped with its children; the older one is still entered, and its
// child is drawn under an empty clip.
TEST(InterfaceDrawingTest, ClipDecidesWhatNewerComponentsEnterButNotOlderOnes) {
    DrawRig rig;
    // Component ids carry the interface number above the low 16 bits and the component's index
    // below, so base is component 0 of interface 1 and base + 1 its neighbour.
    const std::int32_t base = 1 << 16;
    ComponentHandle frame = DrawComponent(base, Component::TypeLayer, 10, 10, 50, 50);
    // The frame covers x from 10 to 60, while this layer starts at 10 + 70 = 80. The clip left for
    // it is therefore empty.
    ComponentHandle outsideNew = DrawComponent(base + 1, Component::TypeLayer, 70, 0, 20, 20, base);
    ComponentHandle outsideOld = DrawComponent(base + 2, Component::TypeLayer, 80, 0, 20, 20, base);
    outsideOld->newFormat = false;
    // The negative x brings the child back under the frame: 10 + 80 - 70 = 20. Its position alone
    // would make it visible, so what is tested is the clip inherited from the parent. The child of
    // the newer layer also lands on 20.
    ComponentHandle oldChild = FilledRect(base + 4, -70, 0, 80, 10, 0x22, base + 2);
    oldChild->newFormat = false;
    rig.host.interfaces[1] = {frame,      outsideNew,
                              outsideOld, FilledRect(base + 3, -60, 0, 80, 10, 0x11, base + 1),
                              oldChild,   FilledRect(base + 5, 5, 5, 10, 10, 0x33, base)};
    rig.draw();
    EXPECT_TRUE(rig.fillsOf(0x11).empty());
    ASSERT_EQ(rig.fillsOf(0x22).size(), 1U);
    // Entered, but under the empty clip of its parent.
    const ToolkitCall old = rig.fillsOf(0x22)[0];
    // A left edge at or past the right one means an empty clip, so the recorded call puts no
    // pixels on the screen.
    EXPECT_GE(old.clip.left, old.clip.right);
    ASSERT_EQ(rig.fillsOf(0x33).size(), 1U);
    // The control case: a child at (5, 5) of a frame at (10, 10) lands on (15, 15), cut at the
    // frame's right edge, 10 + 50 = 60.
    EXPECT_EQ(rig.fillsOf(0x33)[0].values, (DrawValues{15, 15, 10, 10}));
    EXPECT_EQ(rig.fillsOf(0x33)[0].clip.right, 60);
}

// Scroll shifts a layer's own children, but an interface opened in that layer starts from the
// layer's unscrolled corner. Both rectangles have y = 50, so their results differ by exactly the
// scroll of 30: 60 against 90.
TEST(InterfaceDrawingTest, ScrolledLayerMovesItsChildrenButNotItsOpenedInterface) {
    DrawRig rig;
    const std::int32_t base = 1 << 16;
    ComponentHandle layer = DrawComponent(base, Component::TypeLayer, 0, 40, 100, 100);
    layer->scrollY = 30;
    layer->scrollHeight = 300;
    rig.host.interfaces[1] = {layer, FilledRect(base + 1, 0, 50, 10, 10, 0x44, base)};
    rig.host.interfaces[2] = {FilledRect(2 << 16, 0, 50, 10, 10, 0x55)};
    rig.host.openIn[base] = 2;
    rig.draw();
    ASSERT_EQ(rig.fillsOf(0x44).size(), 1U);
    EXPECT_EQ(rig.fillsOf(0x44)[0].values[1], 40 + 50 - 30);
    ASSERT_EQ(rig.fillsOf(0x55).size(), 1U);
    EXPECT_EQ(rig.fillsOf(0x55)[0].values[1], 40 + 50);
}

// The same tree is drawn twice and just the hovered pointer changes between the frames, so the
// fill that appears in the second must come from hovering the hidden layer.
TEST(InterfaceDrawingTest, HiddenOlderLayerDrawsOnlyWhileHovered) {
    DrawRig rig;
    const std::int32_t base = 1 << 16;
    ComponentHandle layer = DrawComponent(base, Component::TypeLayer, 0, 0, 100, 100);
    layer->newFormat = false;
    layer->hidden = true;
    rig.host.interfaces[1] = {layer, FilledRect(base + 1, 0, 0, 10, 10, 0x66, base)};
    rig.draw();
    EXPECT_TRUE(rig.fillsOf(0x66).empty());
    rig.host.hovered = layer.get();
    rig.draw();
    EXPECT_EQ(rig.fillsOf(0x66).size(), 1U);
}

TEST(InterfaceDrawingTest, DraggedComponentComesLastHalfTransparentInsideItsArea) {
    DrawRig rig;
    const std::int32_t base = 1 << 16;
    // The dragged rectangle is first in the list on purpose: in list order the 0x88 one would be
    // drawn after it, so finding it at the end shows that it was held back.
    ComponentHandle dragged = FilledRect(base, 0, 0, 20, 20, 0x77);
    rig.host.interfaces[1] = {dragged, FilledRect(base + 1, 0, 0, 10, 10, 0x88)};
    // The area starts at (10, 10) and is 100 x 50. The position given, 500 and 5, lies beyond its
    // right edge and above its top, so both axes have to be clamped.
    rig.host.drag = {dragged.get(), true, true, 10, 10, 100, 50, 500, 5, 2, 2};
    rig.draw();
    const std::vector<ToolkitCall>& calls = rig.toolkit.calls();
    // Has to stop the test here, since back() on an empty list is undefined.
    ASSERT_FALSE(calls.empty());
    const ToolkitCall& last = calls.back();
    EXPECT_EQ(last.op, ToolkitOp::FillRectAlpha) << rig.toolkit.log();
    // x held at the area's right edge less the width; y at its top.
    EXPECT_EQ(last.values, (DrawValues{90, 10, 20, 20}));
    // The component sets no transparency of its own; 127 out of 255 comes from being dragged.
    EXPECT_EQ(last.alphas, (DrawValues{127}));
    EXPECT_EQ(rig.fillsOf(0x88).size(), 1U);

    // With this flag the component keeps its turn in the list while being dragged, so the 0x88
    // rectangle is the last call again.
    dragged->dragInPlace = true;
    rig.draw();
    EXPECT_EQ(rig.toolkit.calls().back().colours[0], 0x88U);
}

// Builds three kinds of cycle in one tree: an interface opened inside itself, a slot whose root
// hosts that same slot, and a dynamic layer that shares its id with its parent. A walk without a
// guard would recurse until the stack ran out, so returning from draw is already half of the test.
TEST(InterfaceDrawingTest, TreesThatContainThemselvesEnd) {
    DrawRig rig;
    const std::int32_t base = 1 << 16;
    ComponentHandle layer = DrawComponent(base, Component::TypeLayer, 0, 0, 100, 100);
    ComponentHandle host = DrawComponent(base + 1, Component::TypeSprite, 0, 0, 10, 10);
    host->hostedSlot = 4;
    ComponentHandle slotRoot = DrawComponent(4, Component::TypeSprite, 0, 0, 10, 10);
    // Slot 4 resolves to this component, which asks for slot 4 again.
    slotRoot->hostedSlot = 4;
    // The id and the parent id are both base, so a search for children of base by parent id would
    // match this layer as its own child.
    ComponentHandle dynamicLayer = DrawComponent(base, Component::TypeLayer, 0, 0, 10, 10, base);
    dynamicLayer->childIndex = 0;
    layer->children = {dynamicLayer};
    dynamicLayer->children = {FilledRect(base, 0, 0, 5, 5, 0x99, base)};
    rig.host.interfaces[1] = {layer, host};
    rig.host.openIn[base] = 1;  // the interface opens inside itself
    rig.host.slots[4] = slotRoot;
    rig.draw();
    // Walking the children list again by id would find the dynamic layer
    // itself without end; its own child is drawn once.
    EXPECT_EQ(rig.fillsOf(0x99).size(), 1U);
}

// One row of the draw call table: setup turns the common rectangle into the kind under test, and
// values are the leading arguments expected from op. An empty list checks just that the call is
// made. Setup is a plain function pointer, so its lambda can't capture anything.
struct CallCase {
    const char* name;
    void (*setup)(Component&);
    ToolkitOp op;
    DrawValues values;
};

// The rows share one 40 x 20 box at (20, 30), which setup changes in type and flags. The rows with
// a transparency other than 0 expect the alpha form of the call.
TEST(InterfaceDrawingTest, EachComponentKindMakesItsDrawCall) {
    const CallCase cases[] = {
        {"filled", [](Component& c) { c.filled = true; }, ToolkitOp::FillRect, {20, 30, 40, 20}},
        {"filled alpha",
         [](Component& c) {
             // Being filled chooses the rectangle fill, and the transparency then moves it to the
             // alpha call; the arguments stay the same as for the opaque row.
             c.filled = true;
             c.transparency = 100;
         },
         ToolkitOp::FillRectAlpha,
         {20, 30, 40, 20}},
        {"gradient alpha",
         [](Component& c) {
             c.filled = true;
             // The fill mode turns the plain fill into a gradient, with one transparency for
             // either end, here 5 and 10.
             c.fillMode = 2;
             c.transparency = 5;
             c.transparency2 = 10;
         },
         ToolkitOp::FillGradientAlpha,
         {20, 30, 40, 20}},
        {"outline alpha",
         [](Component& c) { c.transparency = 55; },
         ToolkitOp::DrawHLineAlpha,
         {20, 30, 40}},
        {"line",
         [](Component& c) { c.type = Component::TypeLine; },
         ToolkitOp::DrawLine,
         {20, 30, 60, 50}},
        {"mirrored line",
         [](Component& c) {
             c.type = Component::TypeLine;
             // Mirroring swaps the two y values and leaves x alone: instead of (20, 30) to (60,
             // 50) the line runs from (20, 50) to (60, 30), the other diagonal of the box.
             c.lineMirrored = true;
         },
         ToolkitOp::DrawLine,
         {20, 50, 60, 30}},
        {"circle",
         [](Component& c) {
             // The shorter side, 20, decides the radius of 9, and the centre is that far from the
             // corner: (20 + 9, 30 + 9). The circle thus sits at the left of the 40 wide box and
             // not in its middle.
             c.type = Component::TypeCircle;
             c.filled = true;
         },
         ToolkitOp::FillCircle,
         {29, 39, 9}},
        {"sector",
         [](Component& c) {
             c.type = Component::TypeCircle;
             c.filled = true;
             // An end angle short of the full turn changes the circle into a sector, and the two
             // angles, 0 and 1000, follow the radius in the call.
             c.arcEnd = 1000;
             c.transparency = 1;
         },
         ToolkitOp::FillSectorAlpha,
         {29, 39, 9, 0, 1000}},
        {"ring",
         [](Component& c) {
             c.type = Component::TypeCircle;
             // Unfilled but still a full turn, so the circle becomes a ring and the line width
             // comes last in the call.
             c.lineWidth = 3;
         },
         ToolkitOp::FillRing,
         {29, 39, 9, 3}},
        {"arc",
         [](Component& c) {
             c.type = Component::TypeCircle;
             // With both angles set on an unfilled circle the ring becomes an arc: centre, radius,
             // the two angles, then the line width.
             c.arcStart = 10;
             c.arcEnd = 20;
             c.lineWidth = 2;
         },
         ToolkitOp::FillArc,
         {29, 39, 9, 10, 20, 2}},
        {"scaled sprite",
         [](Component& c) { c.type = Component::TypeSprite; },
         ToolkitOp::DrawSpriteScaled,
         {20, 30, 40, 20}},
        {"sprite alpha",
         [](Component& c) {
             c.type = Component::TypeSprite;
             c.transparency = 200;
         },
         ToolkitOp::DrawSpriteScaledAlpha,
         {20, 30, 40, 20}},
        {"rotated sprite",
         [](Component& c) {
             c.type = Component::TypeSprite;
             c.spriteAngle = 512;
         },
         ToolkitOp::DrawSpriteRotatedScaled,
         {}},
    };
    for (const CallCase& test : cases) {
        DrawRig rig;
        // The sprite is 10 x 10 and the box 40 x 20, so the sprite rows need the scaled calls. A
        // sprite of the box's own size would not test the scaling.
        rig.host.sprite = std::make_shared<Sprite>(10, 10);
        ComponentHandle c = DrawComponent(1 << 16, Component::TypeRectangle, 20, 30, 40, 20);
        c->colour = 0x123456;
        test.setup(*c);
        rig.host.interfaces[1] = {c};
        rig.draw();
        // An op may be called several times for one component, and the row describes the first
        // call. For the alpha outline that is the top edge, 40 long from (20, 30).
        const std::vector<ToolkitCall> calls = rig.toolkit.callsOf(test.op);
        ASSERT_FALSE(calls.empty()) << test.name << "\n" << rig.toolkit.log();
        // Compares a prefix, so a row may leave out trailing arguments that it has no interest in.
        if (!test.values.empty()) {
            EXPECT_EQ(DrawValues(calls[0].values.begin(),
                                 calls[0].values.begin() +
                                     static_cast<std::ptrdiff_t>(test.values.size())),
                      test.values)
                << test.name;
        }
    }
}

// A hover colour of 0 means "not set": the hovered rectangle then keeps its own colour and isn't
// painted black.
TEST(InterfaceDrawingTest, HoverColourReplacesOnlyWhenSet) {
    for (const std::int32_t hover : {0, 0xABCDEF}) {
        DrawRig rig;
        ComponentHandle c = FilledRect(1 << 16, 0, 0, 10, 10, 0x111111);
        c->hoverColour = hover;
        rig.host.interfaces[1] = {c};
        rig.host.hovered = c.get();
        rig.draw();
        EXPECT_EQ(rig.fillsOf(hover != 0 ? static_cast<std::uint32_t>(hover) : 0x111111U).size(),
                  1U);
    }
}

// A line wider than one pixel is filled as a four-cornered shape. Here it runs from (10, 20) to
// (50, 20) with width 4, so its edges lie 2 above and 2 below, at y = 18 and y = 22.
TEST(InterfaceDrawingTest, ThickLineFillsTwoTrianglesAlongTheNormal) {
    DrawRig rig;
    ComponentHandle c = DrawComponent(1 << 16, Component::TypeLine, 10, 20, 40, 0);
    c->lineWidth = 4;
    rig.host.interfaces[1] = {c};
    rig.draw();
    // Horizontal: the normal is (0, -4 << 16), a = (0, -2), b = (0, -2).
    ASSERT_EQ(rig.host.triangles.size(), 2U);
    // The two triangles share the diagonal from (10, 18) to (50, 22) and together fill the strip
    // without a gap.
    EXPECT_EQ(rig.host.triangles[0], (DrawValues{10, 18, 10, 22, 50, 22}));
    EXPECT_EQ(rig.host.triangles[1], (DrawValues{10, 18, 50, 22, 50, 18}));
}

// The tile counts round up: 25 / 10 and 17 / 8 both give 3. The tiles are drawn in full size and
// the component's clip cuts off what sticks out.
TEST(InterfaceDrawingTest, TilingCoversTheComponentWithWholeTiles) {
    DrawRig rig;
    rig.host.sprite = std::make_shared<Sprite>(10, 8);
    ComponentHandle c = DrawComponent(1 << 16, Component::TypeSprite, 5, 5, 25, 17);
    c->tiling = true;
    rig.host.interfaces[1] = {c};
    rig.draw();
    const std::vector<ToolkitCall> tiles = rig.toolkit.callsOf(ToolkitOp::DrawSprite);
    ASSERT_EQ(tiles.size(), 9U);  // 3 columns x 3 rows
    // The last tile starts at (5 + 2 * 10, 5 + 2 * 8) and would reach to (35, 29); the clip ends
    // it at the component's edge, (30, 22).
    EXPECT_EQ(tiles.back().values, (DrawValues{25, 21}));
    EXPECT_EQ(tiles.back().clip.right, 30);
    EXPECT_EQ(tiles.back().clip.bottom, 22);
}

TEST(InterfaceDrawingTest, TooltipMovesInsideTheClip) {
    DrawRig rig;
    ComponentHandle c = DrawComponent(1 << 16, Component::TypeTooltip, 180, 140, 15, 10);
    c->text = "Long tooltip text";
    rig.host.interfaces[1] = {c};
    rig.draw();
    // The host names no tooltip yet, so the component draws nothing even though it is in the list
    // and has text.
    EXPECT_TRUE(rig.fillsOf(InterfaceDrawer::TooltipColour).empty());
    rig.host.tooltip = c.get();
    rig.draw();
    const std::vector<ToolkitCall> box = rig.fillsOf(InterfaceDrawer::TooltipColour);
    ASSERT_EQ(box.size(), 1U);
    // The box size depends on the font, so the test adds position and size: the box must end
    // exactly at the right and bottom edges of the 200 x 160 area.
    EXPECT_EQ(box[0].values[0] + box[0].values[2], 200);
    EXPECT_EQ(box[0].values[1] + box[0].values[3], 160);
}

TEST(InterfaceDrawingTest, ObjectTextAndIconFollowTheCountRules) {
    DrawRig rig;
    rig.host.sprite = std::make_shared<Sprite>(36, 32);
    rig.host.object = {true, "Coins", true, "Label"};
    ComponentHandle text = DrawComponent(1 << 16, Component::TypeText, 0, 0, 190, 20);
    text->objectId = 995;
    // Large enough for the shortened count, which formatObjectCount colours ffffff. That is the
    // white looked for in the pixels below.
    text->objectQuantity = 1234567;
    ComponentHandle icon = DrawComponent((1 << 16) + 1, Component::TypeSprite, 0, 30, 36, 32);
    icon->objectId = 995;
    icon->objectQuantity = 1;
    icon->objectCountMode = 4;  // by definition, no count: the label
    rig.host.interfaces[1] = {text, icon};
    rig.draw();
    ASSERT_EQ(rig.host.icons.size(), 1U);
    // The count mode 4 of the component reaches the host as 2, and the last number is the length
    // of "Label", which shows that the label text was passed on.
    EXPECT_EQ(rig.host.icons[0], (DrawValues{995, 1, 2, 5}));
    // The text itself shows in pixels: orange name, white count.
    bool orange = false;
    bool white = false;
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 190; ++x) {
            // The mask drops the top byte, so the comparison is between colours alone. Pixels are
            // searched because the name and the count take their colours from tags within one
            // text.
            orange = orange || (rig.toolkit.pixel(x, y) & 0xFFFFFF) == 0xFF9040;
            white = white || (rig.toolkit.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        }
    EXPECT_TRUE(orange);
    EXPECT_TRUE(white);
}

TEST(InterfaceDrawingTest, AppearanceContentTypesFollowTheDesignAndTheCycle) {
    DrawRig rig;
    ComponentHandle a = DrawComponent(1 << 16, Component::TypeInert, 0, 0, 1, 1);
    a->contentType = 324;
    a->spriteId = 10;
    a->activeSpriteId = 11;
    ComponentHandle b = DrawComponent((1 << 16) + 1, Component::TypeInert, 0, 0, 1, 1);
    b->contentType = 325;
    // A sprite of its own that neither frame leaves in place: finding 10 or 11 here instead shows
    // that both components use the pair of sprites set on a.
    b->spriteId = 20;
    ComponentHandle head = DrawComponent((1 << 16) + 2, Component::TypeInert, 0, 0, 1, 1);
    head->contentType = 328;
    rig.host.interfaces[1] = {a, b, head};
    rig.host.gender = 1;
    rig.host.clock = 100;
    rig.draw();
    EXPECT_EQ(a->spriteId, 10);
    EXPECT_EQ(b->spriteId, 11);
    EXPECT_EQ(head->modelType, 5);
    EXPECT_EQ(head->modelId, 1);
    EXPECT_EQ(head->modelAngleX, 150);
    // The angle swings with the clock: 100 / 40 = 2.5, and sin(2.5) * 256 is cut to 153. The mask
    // brings a negative sine into the range 0 to 2047.
    EXPECT_EQ(head->modelAngleZ, static_cast<std::int32_t>(std::sin(2.5) * 256) & 0x7FF);
    rig.host.gender = 0;
    rig.draw();
    // The second frame swaps the pair although a's spriteId was itself subject to change in the
    // first, so the original two sprites must survive between frames.
    EXPECT_EQ(a->spriteId, 11);
    EXPECT_EQ(b->spriteId, 10);
}

TEST(InterfaceDrawingTest, ScrollBarThumbAndShortBars) {
    // The track is the height less 32 for the two 16 pixel ends: 68 * 100 / 500 = 13.6, cut to 13.
    // The next two come to 6 and 0 and are raised to the minimum of 8.
    EXPECT_EQ(scrollThumbLength(100, 500), 13);
    EXPECT_EQ(scrollThumbLength(100, 1000), 8);
    EXPECT_EQ(scrollThumbLength(40, 400), 8);
    DrawRig rig;
    InterfaceDrawer drawer(rig.host, rig.toolkit, rig.state);
    drawer.drawScrollBar(50, 10, 200, 100, 500);
    const std::vector<ToolkitCall> thumb = rig.fillsOf(InterfaceDrawer::ScrollThumbColour);
    ASSERT_EQ(thumb.size(), 1U);
    // o = (100 - 13 - 32) * 200 / 400 = 27.
    EXPECT_EQ(thumb[0].values, (DrawValues{50, 10 + 16 + 27, 16, 13}));
    rig.toolkit.clearCalls();
    // At a height of 20 the two ends alone, 32 together, don't fit, so the bar is left out
    // altogether.
    drawer.drawScrollBar(50, 10, 0, 20, 500);
    EXPECT_TRUE(rig.toolkit.calls().empty());
}

TEST(InterfaceDrawingTest, OlderLayerScrollIsClampedAndGetsABar) {
    DrawRig rig;
    ComponentHandle layer = DrawComponent(1 << 16, Component::TypeLayer, 0, 0, 100, 100);
    layer->newFormat = false;
    layer->scrollY = 900;
    layer->scrollHeight = 500;
    rig.host.interfaces[1] = {layer};
    rig.draw();
    // The furthest scroll is content less view, 500 - 100 = 400. The clamped value is written back
    // to the component and not just used for this frame.
    EXPECT_EQ(layer->scrollY, 400);
    const std::vector<ToolkitCall> thumb = rig.fillsOf(InterfaceDrawer::ScrollThumbColour);
    ASSERT_EQ(thumb.size(), 1U);
    // At the furthest scroll the thumb rests on the lower arrow: 100 - 16 - 13 = 71. The bar
    // stands at x = 100, just right of the layer.
    EXPECT_EQ(thumb[0].values, (DrawValues{100, 100 - 16 - 13, 16, 13}));
}

// One component more than there are slots: the last gets -1 and is still drawn without a slot. The
// rest follows one slot through marking and through the change to the next generation.
TEST(InterfaceDrawingTest, RedrawSlotsStopAtOneHundredAndMarkOnlyThisGeneration) {
    DrawRig rig;
    std::vector<ComponentHandle> list;
    for (std::int32_t i = 0; i < 101; ++i)
        list.push_back(DrawComponent((1 << 16) + i, Component::TypeInert, i, 0, 1, 1));
    rig.host.interfaces[1] = list;
    // The generation is set before the draw, because a component's stamp is later compared with
    // it.
    rig.state.slots.roll(7);
    rig.draw();
    EXPECT_EQ(rig.state.slots.count(), RedrawSlots::MaxSlots);
    EXPECT_EQ(list[99]->redrawSlot, 99);
    EXPECT_EQ(list[100]->redrawSlot, -1);
    rig.state.slots.invalidate(*list[5]);
    EXPECT_TRUE(rig.state.slots.slot(5).dirty);
    // An older stamp means that the slot number may belong to something else by now, so the mark
    // on slot 6 has to be ignored.
    list[6]->redrawGeneration = 6;
    rig.state.slots.invalidate(*list[6]);
    EXPECT_FALSE(rig.state.slots.slot(6).dirty);
    // Rolling moves the mark from dirty to dirtyBefore and leaves dirty free for the new
    // generation.
    rig.state.slots.roll(8);
    EXPECT_TRUE(rig.state.slots.slot(5).redrawn);
    EXPECT_TRUE(rig.state.slots.slot(5).dirtyBefore);
    EXPECT_FALSE(rig.state.slots.slot(5).dirty);
}

TEST(InterfaceDrawingTest, DebugOverlayOnlyWhileFpsIsShownAndGameViewIsRecorded) {
    for (const bool shown : {false, true}) {
        // A fresh rig for both rounds, so no yellow pixel can carry over from one to the other.
        DrawRig rig;
        rig.host.showFps = shown;
        ComponentHandle overlay = DrawComponent(1 << 16, Component::TypeInert, 0, 0, 150, 40);
        overlay->contentType = 1336;
        ComponentHandle view = DrawComponent((1 << 16) + 1, Component::TypeInert, 4, 50, 80, 60);
        view->contentType = 1337;
        rig.host.interfaces[1] = {overlay, view};
        rig.draw();
        bool yellow = false;
        for (std::int32_t y = 0; y < 40; ++y)
            for (std::int32_t x = 0; x < 150; ++x)
                yellow = yellow || (rig.toolkit.pixel(x, y) & 0xFFFFFF) == 0xFFFF00;
        EXPECT_EQ(yellow, shown);
        EXPECT_EQ(rig.host.gameViews, (std::vector<DrawValues>{{4, 50, 80, 60}}));
        // The interface number is the upper part of the view's id, (1 << 16) + 1, and it is noted
        // whether or not the overlay is shown.
        EXPECT_EQ(rig.state.gameViewInterface, 1);
    }
}

TEST(InterfaceDrawingTest, NumberTexts) {
    const struct {
        std::int32_t value;
        const char* text;
    } counts[] = {
        {999, " <col=ffff00>999</col>"},
        {1000, " <col=ffff00>1,000</col>"},
        {1234567, " <col=ffffff>1,234K  (1,234,567)</col>"},
        {10000000, " <col=ff80>10M  (10,000,000)</col>"},
    };
    // Counts are cut and not rounded: 1,234,567 becomes 1,234K, with the exact number after it in
    // brackets. Small counts have the number alone, with a comma from 1000 on.
    for (const auto& row : counts) EXPECT_EQ(formatObjectCount(row.value), row.text);
    // The largest value still written out as digits; from 999999999 up the text is a star.
    EXPECT_EQ(formatValueNumber(999999998), "999999998");
    EXPECT_EQ(formatValueNumber(999999999), "*");
    EXPECT_EQ(formatValueNumber(2000000000), "*");

    DrawRig rig;
    rig.host.values = {11, 22, 33, 44, 999999999};
    InterfaceDrawer drawer(rig.host, rig.toolkit, rig.state);
    const Component c(1);
    const struct {
        const char* in;
        const char* out;
    } texts[] = {{"%1/%2/%3/%4/%5", "11/22/33/44/*"},
                 {"%6 and %0", "%6 and %0"},
                 {"100%", "100%"},
                 {"%%1", "%11"}};
    // The markers count from 1, so %1 reads value 0 of the host. %0, %6 and a % at the end of the
    // text are left as they are, and in "%%1" the first sign stays while the second starts a
    // marker.
    for (const auto& row : texts) EXPECT_EQ(drawer.substituteValues(row.in, c), row.out);
}

std::shared_ptr<const SeqType> FrameSequence(std::vector<std::int32_t> lengths, std::int32_t loop) {
    auto seq = std::make_shared<SeqType>();
    // Must come before the move below, which takes the lengths out of the parameter and would
    // leave no size to read.
    seq->m_frameIds.assign(lengths.size(), 0);
    seq->m_frameLengths = std::move(lengths);
    seq->m_loopOffset = loop;
    return seq;
}

// A frame is left once its count exceeds its length, and the length is then taken off: 0 + 4
// against 3 leaves frame 1 with count 1. Past the end the loop offset is subtracted, 3 - 1 = 2,
// and a result outside the sequence, such as 3 - 5, becomes 0. With lengths of 0 nothing is ever
// taken off, so stepping must be cut short or it would go round without end.
TEST(InterfaceDrawingTest, AnimationsStepFramesLoopAndTurn) {
    auto skeletal = std::make_shared<SeqType>();
    skeletal->m_skeletalId = 1;
    skeletal->m_skeletalEnd = 10;
    // Skeletal sequences advance the frame directly by the cycles: 8 + 3 = 11 is past the end of
    // 10, and 11 - 4 = 7. With 30 cycles 38 - 4 = 34 is still outside, so the frame goes to 0. The
    // cycle count stays untouched.
    skeletal->m_loopOffset = 4;
    const struct {
        const char* name;
        std::shared_ptr<const SeqType> seq;
        std::int32_t frame;
        std::int32_t frameCycle;
        std::int32_t cycles;
        std::int32_t wantFrame;
        std::int32_t wantCycle;
    } cases[] = {
        {"steps", FrameSequence({3, 3, 3}, 1), 0, 0, 4, 1, 1},
        {"loops back", FrameSequence({3, 3, 3}, 1), 2, 3, 1, 2, 1},
        {"outside goes to 0", FrameSequence({3, 3, 3}, 5), 2, 3, 1, 0, 1},
        {"no loop goes to 0", FrameSequence({2, 2}, -1), 1, 2, 1, 0, 1},
        {"zero lengths end", FrameSequence({0, 0}, 2), 0, 0, 3, 1, 3},
        {"skeletal wraps", skeletal, 8, 0, 3, 7, 0},
        {"skeletal outside goes to 0", skeletal, 8, 0, 30, 0, 0},
    };
    for (const auto& test : cases) {
        DrawRig rig;
        ComponentHandle model = DrawComponent(1 << 16, Component::TypeModel, 0, 0, 10, 10);
        model->sequenceId = 3;
        model->animFrame = test.frame;
        model->animFrameCycle = test.frameCycle;
        rig.host.sequences[3] = test.seq;
        rig.host.interfaces[1] = {model};
        InterfaceDrawer(rig.host, rig.toolkit, rig.state)
            .advanceInterfaceAnimations(1, test.cycles);
        EXPECT_EQ(model->animFrame, test.wantFrame) << test.name;
        EXPECT_EQ(model->animFrameCycle, test.wantCycle) << test.name;
    }

    DrawRig rig;
    ComponentHandle turning = DrawComponent(1 << 16, Component::TypeModel, 0, 0, 10, 10);
    turning->newFormat = false;
    // The upper 16 bits hold the x speed, here 3. The z angle adds the whole packed number, which
    // does no harm: 3 << 16 is a multiple of 2048, so the mask removes it.
    turning->modelRotationSpeed = (3 << 16) + 1000;
    turning->modelAngleX = 2040;
    turning->modelAngleZ = 2000;
    rig.host.interfaces[1] = {turning};
    InterfaceDrawer(rig.host, rig.toolkit, rig.state).advanceInterfaceAnimations(1, 5);
    // Works out to 2055 & 0x7FF = 7 for x and 7000 & 0x7FF = 856 for z, so both angles wrap round
    // the full turn of 2048.
    EXPECT_EQ(turning->modelAngleX, (2040 + 5 * 3) & 0x7FF);
    EXPECT_EQ(turning->modelAngleZ, (2000 + 5 * ((3 << 16) + 1000)) & 0x7FF);
}

// The arrows move the scroll by 4 and a wheel step by 45, from a start of 100. Pressing the track
// centres the thumb on the pointer. At height 40 the thumb of 8 and the ends of 32 leave no travel
// to divide by, so the scroll must stay as it is.
TEST(InterfaceDrawingTest, ScrollBarInputArrowsThumbAndWheel) {
    const struct {
        const char* name;
        std::int32_t height;
        ScrollBarPointer pointer;
        bool dragBefore;
        std::int32_t wantScroll;
        bool wantDrag;
    } cases[] = {
        {"up arrow", 100, {105, 5, true, 0}, false, 96, false},
        {"down arrow", 100, {105, 95, true, 0}, false, 104, false},
        // (60 - 6 - 0 - 16) * 400 / 55 = 276.
        {"thumb", 100, {105, 60, true, 0}, false, 276, true},
        {"thumb beside the bar while dragging", 100, {80, 60, true, 0}, true, 276, true},
        {"beside the bar without a drag", 100, {80, 60, true, 0}, false, 100, false},
        {"no travel at height 40", 40, {105, 20, true, 0}, false, 100, false},
        {"wheel", 100, {50, 50, false, 2}, false, 190, false},
    };
    for (const auto& test : cases) {
        Component c(1);
        c.width = 100;
        c.scrollY = 100;
        // Passed in and out: it remembers that the thumb was grabbed, so the drag goes on when the
        // pointer leaves the bar sideways. Without it the same pointer at x = 80 changes nothing.
        bool drag = test.dragBefore;
        handleScrollBarInput(c, 100, 0, test.height, 500, test.pointer, drag);
        EXPECT_EQ(c.scrollY, test.wantScroll) << test.name;
        EXPECT_EQ(drag, test.wantDrag) << test.name;
    }
}

}  // namespace
}  // namespace mrth::tarnwick
