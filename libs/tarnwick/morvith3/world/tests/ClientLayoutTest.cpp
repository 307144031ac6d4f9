// The client's layout of a builder-made root interface, with a
// sub-interface open in one of its layers, at two window sizes.
#include <gtest/gtest.h>

#include "InterfaceTestClient.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ScriptValue.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"

namespace mrth::tarnwick::worldtest {
namespace {

using test::InterfaceRecord;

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
constexpr std::int32_t LayoutId(std::int32_t group, std::int32_t file) {
    return group << 16 | file;
}

std::vector<test::ConfigFile> LayoutInterfaces() {
    const std::int32_t root = InterfaceRecord::Root;
    InterfaceRecord gameView = Placed(0, Component::TypeLayer, 0, 1, 1, 0, 200, 100);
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
    root->listener(Listener::OnResize).push_back(ScriptValue{});

    const Geometry sizes[] = {
        {765, 503, 191, 382, 322, 565, 403, 382, 100},
        {1920, 1080, 480, 960, 900, 1720, 980, 960, 100},
    };
    for (const Geometry& g : sizes) {
        client.queuedScriptEvents().clear();
        client.setWindowSize(g.width, g.height);
        client.setFrameSize();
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
        const ComponentHandle sub = client.getComponent(LayoutId(LayoutSub, 0));
        EXPECT_EQ(sub->width, g.subWidth);
        EXPECT_EQ(sub->height, g.subHeight);
        // The root changed size: its onResize listeners are queued once.
        ASSERT_EQ(client.queuedScriptEvents().size(), 1u);
        EXPECT_EQ(client.queuedScriptEvents()[0].component, root);
    }

    // The same size again queues nothing.
    client.queuedScriptEvents().clear();
    client.resizeRootInterface(true, false);
    EXPECT_TRUE(client.queuedScriptEvents().empty());
}

TEST(ClientLayout, ScrollIsClampedAndMarksForRedraw) {
    InterfaceTestClient t(LayoutInterfaces());
    const ComponentHandle layer = t.client.getComponent(LayoutId(LayoutRoot, 1));
    layer->width = 100;
    layer->scrollWidth = 160;
    t.log.clear();
    t.client.setComponentScroll(layer, 500, 7);
    EXPECT_EQ(layer->scrollX, 60);
    EXPECT_EQ(layer->scrollY, 0);
    EXPECT_EQ(t.log, (InterfaceLog{"redraw " + std::to_string(LayoutId(LayoutRoot, 1))}));
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
