// The trees scripts attach to actors take input through the game view's
// component in the order the last frame's overlay pass drew them, the
// topmost first: two trees on one player overlap, and a click on them runs
// the upper tree's script before the lower one's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "InterfaceTestClient.h"
#include "cachebuilder/ScriptAssembler.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/interface/TileSlotGrid.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick::worldtest {
namespace {

constexpr std::int32_t ViewGroup = 9;
constexpr std::int32_t RecordScript = 961;
constexpr std::int32_t RecordVarp = 6;
constexpr std::int32_t PlayerIndex = 2;
constexpr std::int32_t CanvasWidth = 640;
constexpr std::int32_t CanvasHeight = 480;
// Centre anchor mode: both trees sit on the player's middle.
constexpr std::int32_t CentreStage = 0;

std::vector<test::ConfigFile> GameViewInterface() {
    test::InterfaceRecord view = Layer();
    view.contentType = 1337;
    view.rawWidth = CanvasWidth;
    view.rawHeight = CanvasHeight;
    return EncodedInterfaces({{ViewGroup, {view}}});
}

class ClientOverlayTreeInputTest : public ::testing::Test {
protected:
    ClientOverlayTreeInputTest() : m_test(GameViewInterface()) {
        resetTerrainGrids();
        Client& c = client();
        c.setWindowSize(CanvasWidth, CanvasHeight);
        c.setContentSize(CanvasWidth, CanvasHeight);
        c.fitCanvas();
        c.renderContext().SetMinimumSize(CanvasWidth, CanvasHeight);
        c.renderContext().SetWindowSize(CanvasWidth, CanvasHeight);
        c.renderContext().ApplyLayout(0, CanvasWidth, CanvasHeight);
        c.gestureHandler().init();
        c.setRootInterface(ViewGroup);
        c.resizeRootInterface(false, true);
        c.setGameViewport(0, 0, CanvasWidth, CanvasHeight, false);
        // varp = varp * 10 + argument: the order the scripts ran in.
        std::string error;
        std::shared_ptr<ClientScript> script =
            ClientScript::decode(mrth::test::AssembleScriptOrDie(".ints 1 1\n"
                                                                 "get_varp 6\n"
                                                                 "push_int 10\n"
                                                                 "op 4002 0\n"
                                                                 "load_int 0\n"
                                                                 "op 4000 0\n"
                                                                 "set_varp 6\n"
                                                                 "return"),
                                 error);
        EXPECT_TRUE(script) << error;
        script->key = RecordScript;
        c.scriptLoader().cache().put(RecordScript, std::move(script));
        varps()[RecordVarp] = 0;
        m_player = c.createPlayer(PlayerIndex);
        m_player->m_fineX = 50 * 128 + 64;
        m_player->m_fineY = 50 * 128 + 64;
    }

    Client& client() { return m_test.client; }

    // A 40 x 20 tree on the player's middle whose click runs the record
    // script with mark and whose timer with timerMark, attached under key.
    std::int32_t attachTree(std::int32_t key, std::int32_t mark, std::int32_t timerMark = 0) {
        const std::int32_t slot = client().tileSlotGrid().allocateEntry();
        const ComponentHandle& root = client().tileSlotGrid().slots().root(slot);
        root->rawWidth = 40;
        root->rawHeight = 20;
        root->overlayStage = CentreStage;
        root->listener(Listener::OnClick) = {ScriptValue(RecordScript), ScriptValue(mark)};
        root->listener(Listener::OnTimer) = {ScriptValue(RecordScript), ScriptValue(timerMark)};
        root->hasListeners = true;
        m_player->setAttachedSlot(key, slot);
        return slot;
    }

    // The overlay pass over the player in the view, then two cycles: the
    // pointer moves onto the middle of the drawn trees, then presses there.
    void drawAndPress(const Client::OverlayView& view = {0, 0, CanvasWidth, CanvasHeight,
                                                          nullptr}) {
        client().drawPlayerOverlays(PlayerIndex, view);
        const auto& drawn = client().gameView().drawnAttachments;
        ASSERT_FALSE(drawn.empty());
        const ComponentHandle& top = client().tileSlotGrid().slots().root(drawn.back());
        // Trees are placed in the view, drawn from its corner.
        const std::int32_t x = view.x + top->x + top->width / 2;
        const std::int32_t y = view.y + top->y + top->height / 2;
        ASSERT_GE(x, 0);
        ASSERT_GE(y, 0);
        input::TouchGestureHandler& gestures = client().gestureHandler();
        gestures.beginTick();
        gestures.mouseMoved(x, y, 1000);
        client().runInterfaceSteps();
        gestures.beginTick();
        gestures.pointerPressed(0, 1, x, y, 1020);
        client().runInterfaceSteps();
    }

    InterfaceTestClient m_test;
    std::shared_ptr<Player> m_player;
};

TEST_F(ClientOverlayTreeInputTest, AClickOnOverlappingTreesRunsTheTopmostFirst) {
    const std::int32_t lower = attachTree(0, 1);
    const std::int32_t upper = attachTree(1, 2);
    // Slot order alone would walk the lower tree first.
    ASSERT_LT(lower, upper);
    drawAndPress();
    EXPECT_EQ(client().gameView().drawnAttachments, (std::vector<std::int32_t>{lower, upper}));
    EXPECT_EQ(varps()[RecordVarp], 21);
}

// A tree drawn on two anchors takes its input once a cycle, where it lies
// on top: one timer event each cycle, not two.
TEST_F(ClientOverlayTreeInputTest, ATreeDrawnTwiceIsWalkedOnce) {
    const std::int32_t tree = attachTree(0, 0, 1);
    client().tileSlotGrid().slots().root(tree)->listener(Listener::OnClick).clear();
    m_player->setAttachedSlot(1, tree);
    drawAndPress();
    EXPECT_EQ(client().gameView().drawnAttachments, (std::vector<std::int32_t>{tree, tree}));
    EXPECT_EQ(varps()[RecordVarp], 11);
}

// A game view away from the canvas corner: the tree is painted from the
// view's corner, and a press where it is painted reaches it.
TEST_F(ClientOverlayTreeInputTest, ATreeTakesInputWhereTheOffsetViewPaintsIt) {
    const ComponentHandle& view = client().getComponent(ViewGroup << 16);
    view->x = 100;
    view->y = 50;
    view->width = 400;
    view->height = 300;
    client().setGameViewport(100, 50, 400, 300, false);
    const std::int32_t tree = attachTree(0, 7);
    const ComponentHandle& root = client().tileSlotGrid().slots().root(tree);
    root->type = Component::TypeRectangle;
    root->filled = true;
    root->colour = 0x00FF00;
    const PixToolkit& toolkit = client().renderContext().GetPixToolkit();
    drawAndPress({100, 50, 400, 300, nullptr});
    const std::int32_t left = 100 + root->x;
    const std::int32_t top = 50 + root->y;
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return toolkit.Raster()[static_cast<std::size_t>(y * toolkit.Width() + x)] & 0xFFFFFF;
    };
    EXPECT_EQ(at(left, top), 0x00FF00u);
    EXPECT_EQ(at(left + 39, top + 19), 0x00FF00u);
    EXPECT_EQ(at(left - 1, top), 0u);
    EXPECT_EQ(varps()[RecordVarp], 7);
}

}  // namespace
}  // namespace mrth::tarnwick::worldtest
