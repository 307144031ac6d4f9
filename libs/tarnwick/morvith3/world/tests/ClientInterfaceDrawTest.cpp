// The client's interface frame: a builder-made root interface, laid out on
// the canvas, drawn into the render context's toolkit.
#include <gtest/gtest.h>

#include <utility>

#include "InterfaceTestClient.h"
#include "platform/Application.h"
#include "tarnwick/morvith3/gpu/DrawCommand.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/GameViewState.h"
#include "tarnwick/morvith3/world/SceneServices.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/MiniMenuHost.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/interface/tests/MenuTestFont.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"

namespace mrth::tarnwick::worldtest {
namespace {

using test::InterfaceRecord;

// Each drawing test follows one path: interface records are encoded and loaded by a test client, a
// presenter and window size are set, the root interface is chosen and laid out, and one frame is
// drawn by hand. The result is read back as canvas pixels or, for a model drawn with the world, as
// the renderer's recorded commands. These two ids go in the upper 16 bits of a component handle,
// with the component's index in the low bits. The root must be set and laid out before the frame
// is drawn.
constexpr std::int32_t DrawnRoot = 12;
constexpr std::int32_t DrawnSub = 13;

// The parent is either InterfaceRecord::Root or the index of another record in the same
// interface's list, and x and y count from that parent's corner. With parent 0 and position 5, 5,
// a rectangle in the layer at 100, 50 lands at 105, 55.
InterfaceRecord DrawnRect(std::int32_t parent, std::int32_t x, std::int32_t y, std::int32_t w,
                          std::int32_t h, std::int32_t colour) {
    InterfaceRecord record;
    record.parent = parent;
    record.type = Component::TypeRectangle;
    record.rawX = x;
    record.rawY = y;
    record.rawWidth = w;
    record.rawHeight = h;
    record.filled = true;
    record.colour = colour;
    return record;
}

TEST(ClientInterfaceDraw, TheFrameDrawsTheRootInterfaceAndItsSubInterface) {
    InterfaceRecord layer;
    layer.parent = InterfaceRecord::Root;
    // As record 0 of the root interface, the layer is both the parent of the third record and the
    // place where the sub-interface opens.
    layer.type = Component::TypeLayer;
    layer.rawX = 100;
    layer.rawY = 50;
    layer.rawWidth = 200;
    layer.rawHeight = 100;
    InterfaceTestClient t(EncodedInterfaces({
        {DrawnRoot,
         {layer, DrawnRect(InterfaceRecord::Root, 10, 20, 40, 30, 0x3366CC),
          DrawnRect(0, 5, 5, 400, 10, 0x00AA00)}},
        {DrawnSub, {DrawnRect(InterfaceRecord::Root, 0, 60, 20, 20, 0xCC3300)}},
    }));
    Client& client = t.client;
    FramePresenter presenter;
    presenter.shutdown();
    // Without a presenter of its own the client would draw into the one shared by the whole
    // process, so this test's frame would not stay apart from others.
    client.setFramePresenter(presenter);
    client.setWindowSize(765, 503);
    client.setFrameSize();
    (void)client.renderContext();
    client.setRootInterface(DrawnRoot);
    (void)client.openSubInterface(DrawnRoot << 16, DrawnSub, 0);
    // The sub-interface is already attached here, so this layout pass comes after both interfaces
    // are in place and before anything is drawn.
    client.resizeRootInterface(false, true);
    client.drawInterfaceFrame();

    const PixToolkit& toolkit = client.renderContext().GetPixToolkit();
    // The samples below go as far as x = 300. On a narrower canvas, y * width + x would run into
    // the next row and read the wrong pixel.
    ASSERT_GE(toolkit.Width(), 400);
    // The raster holds its rows one after another. The mask drops the top byte, so only red, green
    // and blue are compared.
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return toolkit.Raster()[static_cast<std::size_t>(y * toolkit.Width() + x)] & 0xFFFFFF;
    };
    // The samples sit on both sides of an edge. The first rectangle starts at 10, 20 and is 40 by
    // 30, so 49, 49 is its last pixel and 50, 50 is already background. The 400 wide one starts at
    // 105 but its layer ends at 100 + 200, so 299 is coloured and 300 is not.
    const struct {
        std::int32_t x, y;
        std::uint32_t colour;
    } pixels[] = {
        {10, 20, 0x3366CC},
        {49, 49, 0x3366CC},
        {50, 50, 0},
        // Inside the layer, cut at its right edge.
        {105, 55, 0x00AA00},
        {299, 55, 0x00AA00},
        {300, 55, 0},
        // The sub-interface in the layer, cut at its bottom.
        {100, 110, 0xCC3300},
        {119, 129, 0xCC3300},
        {100, 150, 0},
    };
    for (const auto& p : pixels) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << "," << p.y;
    // Interface 12, component 1 gives 12 * 65536 + 1 = 786433, the rectangle at 10, 20.
    const ComponentHandle rect = client.getComponent((DrawnRoot << 16) + 1);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->redrawSlot, 1);
}

// Content type 327 turns a model component to the design being made; the
// drawn frame shows the model the design answers, at the component.
TEST(ClientInterfaceDraw, TheDesignersModelComponentShowsTheDesign) {
    InterfaceRecord model;
    model.parent = InterfaceRecord::Root;
    model.type = Component::TypeModel;
    model.contentType = 327;
    model.rawX = 100;
    model.rawY = 100;
    model.rawWidth = 200;
    model.rawHeight = 200;
    model.modelZoom = 2000;
    InterfaceTestClient t(EncodedInterfaces({{DrawnRoot, {model}}}));
    Client& client = t.client;
    // One flat triangle, both windings, wide enough to cover the middle.
    auto triangle = Model::create();
    // The vertex arrays run in parallel and the count is kept by hand, so each pass must add to
    // all three and raise the count once.
    for (const auto& [x, y] : {std::pair{-300, -300}, std::pair{300, -300}, std::pair{0, 300}}) {
        triangle->m_vertexX.push_back(x);
        triangle->m_vertexY.push_back(y);
        triangle->m_vertexZ.push_back(0);
        ++triangle->m_vertexCount;
    }
    // The same three corners in the orders 0, 1, 2 and 0, 2, 1: whichever way the model is turned,
    // one of the faces has the winding that is drawn.
    for (const auto& [a, b] : {std::pair{1, 2}, std::pair{2, 1}}) {
        triangle->m_faceA.push_back(0);
        triangle->m_faceB.push_back(a);
        triangle->m_faceC.push_back(b);
        triangle->m_faceColourA.push_back(0x2A50);
        triangle->m_faceColourB.push_back(0);
        triangle->m_faceColourC.push_back(-1);
        ++triangle->m_faceCount;
    }
    // The cast is unchecked. It holds only as long as the test client's designed appearance is a
    // RecordingAppearance, whose model field is set between the two frames.
    auto* const appearance = static_cast<RecordingAppearance*>(&client.designedAppearance());
    Rasteriser3D::setBrightness(0.8);  // the colour palette
    FramePresenter presenter;
    presenter.shutdown();
    client.setFramePresenter(presenter);
    client.setWindowSize(765, 503);
    client.setFrameSize();
    (void)client.renderContext();
    client.setRootInterface(DrawnRoot);
    client.resizeRootInterface(false, true);
    const PixToolkit& toolkit = client.renderContext().GetPixToolkit();
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return toolkit.Raster()[static_cast<std::size_t>(y * toolkit.Width() + x)] & 0xFFFFFF;
    };

    client.drawInterfaceFrame();  // no model yet: nothing drawn
    // The component spans 100 to 299 both ways, so 200, 200 is its middle, which the triangle is
    // sure to cover once it is there.
    EXPECT_EQ(at(200, 200), 0u);
    appearance->model = triangle;
    client.drawInterfaceFrame();
    EXPECT_NE(at(200, 200), 0u);
    EXPECT_EQ(at(99, 200), 0u) << "outside the component";
    const ComponentHandle drawn = client.getComponent(DrawnRoot << 16);
    ASSERT_TRUE(drawn);
    // The record set neither value: drawing the frame wrote them into the live component because
    // of its content type.
    EXPECT_EQ(drawn->modelType, 5);
    EXPECT_EQ(drawn->modelId, 0);
}

// The renderer needs an application to be constructed with. The test reads the recorded commands
// itself, so the frame callback has nothing to do.
class IdleApplication final : public Application {
public:
    void OnFrame() override {}
};

// A model component drawn with the world goes to the game view's scene
// renderer as one scene model, clipped to its layer scaled to the display,
// with the interface's projection; the canvas under it stays empty. With
// the world switched off, nothing is drawn at all.
TEST(ClientInterfaceDraw, AModelInTheSceneIsRecordedWithTheWorld) {
    InterfaceRecord gameView;
    gameView.parent = InterfaceRecord::Root;
    gameView.type = Component::TypeLayer;
    gameView.contentType = 1337;
    gameView.rawWidth = 765;
    gameView.rawHeight = 503;
    InterfaceRecord layer;
    layer.parent = InterfaceRecord::Root;
    layer.type = Component::TypeLayer;
    layer.rawX = 50;
    layer.rawY = 40;
    layer.rawWidth = 300;
    layer.rawHeight = 200;
    InterfaceRecord model;
    // Index 1 in the list below is the layer, so the model starts at 50 + 10, 40 + 20 on the
    // canvas, which is 60, 60. Reordering the list would change the parent.
    model.parent = 1;
    model.type = Component::TypeModel;
    model.contentType = 327;  // the design, turned by the cycle
    model.rawX = 10;
    model.rawY = 20;
    model.rawWidth = 200;
    model.rawHeight = 150;
    model.modelZoom = 2000;
    InterfaceTestClient t(EncodedInterfaces({{DrawnRoot, {gameView, layer, model}}}));
    Client& client = t.client;
    auto design = Model::create();
    for (const auto& [x, y] : {std::pair{-300, -300}, std::pair{300, -300}, std::pair{0, 300}}) {
        design->m_vertexX.push_back(x);
        design->m_vertexY.push_back(y);
        design->m_vertexZ.push_back(0);
        ++design->m_vertexCount;
    }
    // One winding is enough here: the checks read the recorded placement and expect no coloured
    // pixel.
    design->m_faceA.push_back(0);
    design->m_faceB.push_back(1);
    design->m_faceC.push_back(2);
    design->m_faceColourA.push_back(0x2A50);
    design->m_faceColourB.push_back(0);
    design->m_faceColourC.push_back(-1);
    design->m_faceCount = 1;
    static_cast<RecordingAppearance*>(&client.designedAppearance())->model = design;

    IdleApplication application;
    GpuRenderer renderer(application);
    client.setScene(client.loadingSubsystems().scene->createScene(4, 104, 104, 25));
    ASSERT_NE(client.loadingSubsystems().scene->sceneRenderer(), nullptr);
    // The scene's rasteriser draws into the program's presenter's frames.
    client.setFramePresenter(FramePresenter::getInstance());
    client.setWindowSize(765, 503);
    client.setFrameSize();
    (void)client.renderContext();
    client.setRootInterface(DrawnRoot);
    client.resizeRootInterface(false, true);
    // The canvas shown twice as large: display pixels are twice canvas ones.
    SoftwareRenderContext& context = client.renderContext();
    context.SetMinimumSize(765, 503);
    context.ApplyLayout(0, 1530, 1006);
    // The zoom is set between two layouts of the same 1530 by 1006 display, and the scale is
    // checked only after the second, which works with the new zoom.
    context.SetZoom(2.0f);
    context.ApplyLayout(0, 1530, 1006);
    ASSERT_FLOAT_EQ(context.Viewport().Scale(), 2.0f);
    const ComponentHandle drawn = client.getComponent((DrawnRoot << 16) + 2);
    ASSERT_TRUE(drawn);
    // The flag is set on the live component, since the records above do not carry it. It sends the
    // model to the scene instead of the canvas.
    drawn->modelInScene = true;

    // This is a reference to the renderer's own list, so the frame drawn below fills it. Clearing
    // it first leaves only that frame's commands to search.
    std::vector<DrawCommand>& commands = renderer.RecordingRecord().commands;
    commands.clear();
    client.drawInterfaceFrame();
    // The last model command is the component's, after its viewport.
    std::size_t at = commands.size();
    // The index starts at the list's size, meaning none found, and later matches overwrite earlier
    // ones. The two asserts after the loop must come before commands[at - 1] is read.
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i].kind == DrawCommandKind::Model) at = i;
    ASSERT_LT(at, commands.size()) << "no scene model recorded";
    ASSERT_GE(at, 1u);
    ASSERT_EQ(commands[at - 1].kind, DrawCommandKind::Viewport);
    const ViewportChange& viewport = commands[at - 1].viewport;
    // The clip is the layer's rectangle in display pixels, not the model's own: 50, 40, 300 and
    // 200 are each doubled to 100, 80, 600 and 400.
    EXPECT_EQ(viewport.clipX, 100);
    EXPECT_EQ(viewport.clipY, 80);
    EXPECT_EQ(viewport.clipWidth, 600);
    EXPECT_EQ(viewport.clipHeight, 400);
    EXPECT_EQ(viewport.zoom, 1024);
    EXPECT_EQ(viewport.zoom2, 60);
    const ModelPlacement& placed = commands[at].model;
    EXPECT_EQ(placed.modelId, design->m_id);
    const std::int32_t* const sine = Rasteriser3D::getSineTable();
    const std::int32_t* const cosine = Rasteriser3D::getCosineTable();
    // Angles are 2048 to a turn and the tables hold fixed-point values where 65536 is one. A yaw
    // of 0 therefore gives sine 0 and cosine 65536.
    EXPECT_EQ(placed.sinPitch, sine[150]);
    EXPECT_EQ(placed.cosPitch, cosine[150]);
    EXPECT_EQ(placed.sinYaw, 0);
    EXPECT_EQ(placed.cosYaw, 65536);
    EXPECT_EQ(placed.sinOrientation, sine[drawn->modelAngleZ & 0x7FF]);
    EXPECT_EQ(placed.x, 0);
    // The zoom of 2000 is split along the pitch, and the shift takes the 16 fraction bits off
    // again. At angle 150 the sine is about 0.444 and the cosine about 0.896, so y is about 888
    // and z about 1791.
    EXPECT_EQ(placed.y, (sine[150] * 2000) >> 16);
    EXPECT_EQ(placed.z, (cosine[150] * 2000) >> 16);
    EXPECT_EQ(placed.tagLow, 0u);
    EXPECT_EQ(placed.tagHigh, 0u);
    // Not drawn by the interface's own rasteriser.
    const PixToolkit& toolkit = context.GetPixToolkit();
    // These are canvas pixels, not display ones. The model covers 60 to 259 by 60 to 209, so they
    // are its middle and its first and last corners.
    for (const auto& [x, y] : {std::pair{160, 135}, std::pair{60, 60}, std::pair{259, 209}})
        EXPECT_EQ(toolkit.Raster()[static_cast<std::size_t>(y * toolkit.Width() + x)] & 0xFFFFFF,
                  0u)
            << x << "," << y;

    // The component keeps its scene flag, so this switch is the only difference from the frame
    // before. The list is cleared again so that the earlier model command is not counted.
    client.gameView().sceneDrawingEnabled = 0;
    commands.clear();
    client.drawInterfaceFrame();
    for (const DrawCommand& command : commands)
        EXPECT_NE(command.kind, DrawCommandKind::Model);
}

// A menu host over the whole canvas.
class CanvasMenuHost final : public MiniMenuHost {
public:
    Rect viewportBounds() const override { return {0, 0, 765, 503}; }
};

// The frame's last step: the open menu draws over the interface, and once
// closed the interface shows there again.
TEST(ClientInterfaceDraw, TheOpenMenuDrawsOverTheFrame) {
    CanvasMenuHost menuHost;  // outlives the client's menu
    InterfaceTestClient t(EncodedInterfaces(
        {{DrawnRoot, {DrawnRect(InterfaceRecord::Root, 0, 0, 765, 503, 0x3366CC)}}}));
    Client& client = t.client;
    FramePresenter presenter;
    presenter.shutdown();
    client.setFramePresenter(presenter);
    client.setWindowSize(765, 503);
    client.setFrameSize();
    (void)client.renderContext();
    client.setRootInterface(DrawnRoot);
    client.resizeRootInterface(false, true);
    client.loadingSubsystems().interfaces->createMenu(menuHost, MenuTestFont(), {}, 0);
    MiniMenu* const menu = client.miniMenu();
    ASSERT_NE(menu, nullptr);
    // The menu's place and size are read back from it rather than assumed to follow from 300, 200.
    // A zero width or height would put the samples below outside the menu.
    menu->layout(300, 200);
    ASSERT_GT(menu->width(), 0);
    ASSERT_GT(menu->height(), 0);
    const PixToolkit& toolkit = client.renderContext().GetPixToolkit();
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return toolkit.Raster()[static_cast<std::size_t>(y * toolkit.Width() + x)] & 0xFFFFFF;
    };

    menu->setOpen(true);
    client.drawInterfaceFrame();
    EXPECT_EQ(at(menu->x(), menu->y()), MiniMenu::BackgroundColour);
    // The first column to the right of the menu still shows the interface, so the menu paints no
    // wider than its own width.
    EXPECT_EQ(at(menu->x() + menu->width(), menu->y()), 0x3366CCu);

    menu->setOpen(false);
    // Closing alone does not repaint the canvas; the interface returns when the next frame draws
    // over the menu's old pixels.
    client.drawInterfaceFrame();
    EXPECT_EQ(at(menu->x(), menu->y()), 0x3366CCu);
}

// The debug overlay's "Mem:" figure and the canvas come from the presenter
// the frames go to: the process's when none is given, as in the program.
TEST(ClientInterfaceDraw, ThePresenterIsTheProcessesUnlessOneIsGiven) {
    InterfaceTestClient t(EncodedInterfaces({}));
    EXPECT_EQ(&t.client.framePresenter(), &FramePresenter::getInstance());
    FramePresenter own;
    own.shutdown();
    t.client.setFramePresenter(own);
    // Comparing addresses shows that the client uses the given presenter itself and not a copy, so
    // the caller must keep it alive while the client uses it.
    EXPECT_EQ(&t.client.framePresenter(), &own);
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
