// The frame in the window: the content size by window mode, the side
// panels and what they ask of the window, the viewport insets and the
// window status for the server.
#include <gtest/gtest.h>

#include <string>

#include "StateTestSupport.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "web/ClientPreferences.h"

namespace mrth::tarnwick {
namespace {

using worldtest::CallLog;

class ClientWindow : public worldtest::StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        // What init asked of the window has been applied.
        placement.requests.flags = 0;
    }
    ClientPreferences& preferences() { return *client.clientPreferences(); }
    void setMode(std::int32_t mode) { (void)preferences().windowMode().set(mode, Notify::No); }
    // The window as the main thread reports it: at x, 800 x 600, on a
    // 1280 x 1024 display.
    void reportWindow(std::int32_t x, bool maximised, bool fullscreen = false) {
        placement.window.frame = Rect(x, 0, 800, 600);
        placement.window.client = Rect(0, 0, 800, 600);
        placement.window.monitors = {Rect(0, 0, 1280, 1024)};
        placement.window.maximised = maximised ? 1 : 0;
        placement.window.fullscreen = fullscreen ? 1 : 0;
    }
    // The requests the main thread would apply now; cleared.
    WindowRequests takeRequests() {
        const WindowRequests requests = placement.requests;
        placement.requests.flags = 0;
        return requests;
    }
    static std::uint64_t open(std::int32_t id, std::int32_t width) {
        return static_cast<std::uint32_t>(id) | std::uint64_t{static_cast<std::uint32_t>(width)}
                                                    << 32;
    }
    // Opens a 200-wide panel; the window width requested (-1: none), and
    // where the window is moved (-1: not moved).
    void openPanelOf200(std::int32_t windowWidth, std::int32_t movedTo) {
        client.queueSidePanelOpen(open(7, 200));
        client.checkFrameSize();
        EXPECT_EQ(client.frameWidth(), 965);
        EXPECT_EQ(preferences().sideBarsWidth().value(), 200);
        const WindowRequests& state = placement.requests;
        EXPECT_EQ((state.flags & WindowRequests::Size) != 0, windowWidth >= 0);
        if (windowWidth >= 0) {
            EXPECT_EQ(state.requestedWidth, windowWidth);
            EXPECT_EQ(state.requestedHeight, 600);
        }
        EXPECT_EQ((state.flags & WindowRequests::Position) != 0, movedTo >= 0);
        if (movedTo >= 0) {
            EXPECT_EQ(state.requestedX, movedTo);
        }
        // The frame is laid out again at once.
        EXPECT_EQ(client.canvasWidth(), 965);
    }
};

TEST_F(ClientWindow, ContentSizeFollowsTheWindowMode) {
    setMode(2);
    client.setWindowSize(4000, 3000);
    client.updateWindowMode();
    EXPECT_TRUE(client.resizable());
    EXPECT_EQ(client.contentWidth(), 4000);
    EXPECT_EQ(client.contentHeight(), 2160);
    EXPECT_TRUE(client.frameSizeDirty());

    // Fixed: the 765 x 503 layout scaled by the UI zoom, halves going up.
    setMode(1);
    client.setUiZoom(1.5f);
    client.updateWindowMode();
    EXPECT_FALSE(client.resizable());
    EXPECT_EQ(client.contentWidth(), 1148);
    EXPECT_EQ(client.contentHeight(), 755);
    // A zoom below 1 counts as 1.
    client.setUiZoom(0.5f);
    client.updateWindowMode();
    EXPECT_EQ(client.contentWidth(), 765);
    EXPECT_EQ(client.contentHeight(), 503);
}

TEST_F(ClientWindow, WindowSizeIsRequestedWhenThePreferenceDiffers) {
    reportWindow(0, false);
    client.updateWindowMode();  // 800 x 600 both
    EXPECT_EQ(takeRequests().flags & WindowRequests::Size, 0u);
    (void)preferences().windowWidth().set(900, Notify::No);
    client.updateWindowMode();
    const WindowRequests& state = placement.requests;
    EXPECT_NE(state.flags & WindowRequests::Size, 0u);
    EXPECT_EQ(state.requestedWidth, 900);
    EXPECT_EQ(state.requestedHeight, 600);
    EXPECT_NE(state.flags & WindowRequests::Resizable, 0u);
    EXPECT_EQ(state.resizable, 1);
}

// The window is 1280 x 720 and the client asks for 900 x 600. Until the
// main thread has applied that, the drawable size it published is the old
// one: laid out for, it would be stored as the window size and the next
// window-mode update would ask for the old size back. The frame follows the
// size asked for.
TEST_F(ClientWindow, ASizeOnItsWayToTheWindowIsNotUndoneByTheOldDrawableSize) {
    placement.window.client = Rect(0, 0, 1280, 720);
    surface.PublishDrawableSize(1280, 720);
    (void)preferences().windowWidth().set(900, Notify::No);
    client.updateWindowMode();
    ASSERT_NE(placement.requests.flags & WindowRequests::Size, 0u);
    client.checkFrameSize();  // the request is still in this frame's record
    EXPECT_EQ(client.canvasWidth(), 900);
    EXPECT_EQ(preferences().windowWidth().value(), 900);
    // Swapped: the main thread applies the request while this frame records.
    placement.window.client = Rect(0, 0, 900, 600);
    placement.requests.flags = 0;
    placement.sizeRequestInFlight = 1;
    client.checkFrameSize();
    EXPECT_EQ(client.canvasWidth(), 900);
    EXPECT_EQ(preferences().windowWidth().value(), 900);
    // Applied, and the size it gave published.
    placement.sizeRequestInFlight = 0;
    surface.PublishDrawableSize(900, 600);
    client.checkFrameSize();
    EXPECT_EQ(client.canvasWidth(), 900);
    EXPECT_EQ(client.canvasHeight(), 600);
    client.updateWindowMode();
    EXPECT_EQ(placement.requests.flags & WindowRequests::Size, 0u);
    EXPECT_EQ(preferences().windowWidth().value(), 900);
    EXPECT_EQ(preferences().windowHeight().value(), 600);
}

TEST_F(ClientWindow, SidePanelsWidenTheFrameAndTheWindow) {
    reportWindow(100, false);
    openPanelOf200(1000, -1);
}

TEST_F(ClientWindow, SidePanelAtTheRightEdgeMovesTheWindowLeft) {
    reportWindow(480, false);
    openPanelOf200(1000, 280);
}

TEST_F(ClientWindow, SidePanelOfAMaximisedWindowWidensOnlyTheFrame) {
    reportWindow(100, true);
    openPanelOf200(-1, -1);
}

TEST_F(ClientWindow, ClosingPanels) {
    reportWindow(100, false);
    (void)preferences().sideBarsWidth().set(99, Notify::No);
    client.queueSidePanelClose(5);  // not open: only the sum is stored
    client.checkFrameSize();
    EXPECT_EQ(preferences().sideBarsWidth().value(), 0);
    EXPECT_EQ(client.frameWidth(), 765);

    client.queueSidePanelOpen(open(1, 100));
    client.queueSidePanelOpen(open(2, 50));
    client.queueSidePanelOpen(open(1, 70));  // already open
    client.queueSidePanelOpen(open(3, 0));   // no width
    client.checkFrameSize();
    ASSERT_EQ(client.sidePanels().size(), 2u);
    EXPECT_EQ(client.frameWidth(), 915);
    EXPECT_EQ(preferences().sideBarsWidth().value(), 150);
    client.queueSidePanelClose(1);
    client.checkFrameSize();
    ASSERT_EQ(client.sidePanels().size(), 1u);
    EXPECT_EQ(client.sidePanels()[0].id, 2);
    EXPECT_EQ(client.frameWidth(), 815);
    EXPECT_EQ(preferences().sideBarsWidth().value(), 50);

    client.closeSidePanels();
    EXPECT_TRUE(client.sidePanels().empty());
    EXPECT_EQ(client.frameWidth(), 765);
    EXPECT_EQ(preferences().sideBarsWidth().value(), 0);
}

TEST_F(ClientWindow, ANinthPanelEventIsDropped) {
    for (std::int32_t id = 100; id < 108; ++id) client.queueSidePanelClose(id);
    client.queueSidePanelOpen(open(1, 100));
    client.checkFrameSize();
    EXPECT_TRUE(client.sidePanels().empty());
    EXPECT_EQ(client.frameWidth(), 765);
}

TEST_F(ClientWindow, ViewportInsets) {
    client.setWindowSize(1000, 700);
    client.setContentSize(1000, 700);
    client.fitCanvas();
    EXPECT_EQ(client.viewportRect(), Rect(0, 0, 1000, 700));
    EXPECT_FALSE(client.setViewportInsets(-1, 0, 0, 0));
    EXPECT_TRUE(client.setViewportInsets(10, 20, 30, 40));
    EXPECT_FALSE(client.setViewportInsets(10, 20, 30, 40));
    EXPECT_EQ(client.viewportRect(), Rect(40, 10, 940, 660));
    EXPECT_EQ(client.canvasViewport().GameViewRect(), Rect(40, 10, 940, 660));
    client.renderContext().SetZoom(2.0f);
    EXPECT_EQ(client.getViewportRect(), Rect(20, 5, 470, 330));
}

TEST_F(ClientWindow, TitleLeftCentresTheTitleInsideTheViewport) {
    client.setWindowSize(1200, 700);
    client.setContentSize(1200, 700);
    client.fitCanvas();
    client.updateTitleLeft();
    EXPECT_EQ(client.titleLeft(), 217);
    ASSERT_TRUE(client.setViewportInsets(0, 0, 0, 300));
    client.updateTitleLeft();
    EXPECT_EQ(client.titleLeft(), 300);
    client.setWindowSize(700, 500);
    client.setContentSize(700, 500);
    client.fitCanvas();
    client.updateTitleLeft();
    EXPECT_EQ(client.titleLeft(), 0);
}

TEST_F(ClientWindow, WindowStatusGoesToTheServerOnlyInGame) {
    client.setWindowSize(1000, 700);
    client.setContentSize(1000, 700);
    client.fitCanvas();
    for (const std::int32_t state : {10, 20, 25, 30, 40, 1000}) {
        SCOPED_TRACE(state);
        enter(state);
        client.updateWindowMode();
        CallLog expected;
        // Mode 2, then 1000 and 700 as big-endian shorts.
        if (state >= 25 && state != 1000) expected = {"packet 12: 2 3 232 2 188"};
        EXPECT_EQ(log, expected);
    }
}

TEST_F(ClientWindow, FrameFollowsThePublishedDrawableSize) {
    surface.PublishDrawableSize(1200, 900);
    client.checkFrameSize();
    EXPECT_EQ(client.canvasWidth(), 1200);
    EXPECT_EQ(client.canvasHeight(), 900);
    // The canvas shows in the display area the layout fitted into the view.
    EXPECT_EQ(client.canvasViewport().WindowWidth(), 1200);
    EXPECT_EQ(client.canvasViewport().DisplayWidth(), client.shellCanvasWidth());
    const WindowRequests& state = placement.requests;
    EXPECT_NE(state.flags & WindowRequests::MinimumSize, 0u);
    EXPECT_EQ(state.minimumWidth, 765);
    // The new size is remembered without its callbacks and the interface
    // layout follows half a second later.
    EXPECT_EQ(preferences().windowWidth().value(), 1200);
    EXPECT_TRUE(client.resizePendingFlag());
    EXPECT_NE(client.resizeDeadlineMs(), 0u);
    // Nothing changed: nothing is laid out again.
    const std::uint64_t deadline = client.resizeDeadlineMs();
    client.checkFrameSize();
    EXPECT_EQ(client.resizeDeadlineMs(), deadline);
}

TEST_F(ClientWindow, PreferenceChangesReachTheWindow) {
    reportWindow(0, false);
    (void)preferences().windowTopmost().set(true, Notify::Yes);
    (void)preferences().fullscreen().set(true, Notify::Yes);
    WindowRequests state = takeRequests();
    EXPECT_NE(state.flags & WindowRequests::Topmost, 0u);
    EXPECT_EQ(state.topmost, 1);
    EXPECT_NE(state.flags & WindowRequests::Fullscreen, 0u);
    EXPECT_EQ(state.fullscreen, 1);
    // The window reports fullscreen: asking for it again asks nothing.
    reportWindow(0, false, true);
    (void)preferences().fullscreen().set(true, Notify::Yes);
    EXPECT_EQ(takeRequests().flags & WindowRequests::Fullscreen, 0u);
    // A new window width runs the window-mode update, which asks for it.
    (void)preferences().windowWidth().set(1000, Notify::Yes);
    state = takeRequests();
    EXPECT_NE(state.flags & WindowRequests::Size, 0u);
    EXPECT_EQ(state.requestedWidth, 1000);
}

}  // namespace
}  // namespace mrth::tarnwick

namespace mrth::tarnwick {
namespace {

TEST_F(ClientWindow, LayoutAndSettingsReachTheRenderContext) {
    ASSERT_TRUE(client.hasSoftwareRenderContext());
    client.setWindowSize(1920, 1080);
    client.setContentSize(765, 503);
    client.fitCanvas();
    // The content is letterboxed in the view: the canvas shows there.
    const CanvasViewport& viewport = client.canvasViewport();
    EXPECT_EQ(viewport.OriginX(), 577);
    EXPECT_EQ(viewport.WindowWidth(), 1920);
    EXPECT_EQ(viewport.DisplayWidth(), 765);
    EXPECT_EQ(viewport.DisplayHeight(), 503);
    EXPECT_EQ(viewport.CanvasWidth(), 765);
    EXPECT_EQ(viewport.CanvasHeight(), 503);
    SoftwareRenderContext& context = client.renderContext();
    EXPECT_EQ(context.GetPixToolkit().Width(), 765);
    const SoftwareFrame& drawn = context.Viewport().CurrentFrame();
    EXPECT_EQ(drawn.originX, 577);
    EXPECT_EQ(drawn.displayWidth, 765);

    // The interface quality preference is the context's scaling; the frame
    // drawn next carries it.
    ASSERT_TRUE(preferences().uiQuality().set(2, Notify::Yes));
    EXPECT_EQ(viewport.UiScaling(), 2);
    const std::uint64_t draws = client.drawCount();
    client.draw(false, 0.0f);
    EXPECT_EQ(client.drawCount(), draws + 1);
    EXPECT_EQ(context.Viewport().CurrentFrame().uiScalingMode, 2);
    EXPECT_EQ(context.GetPixToolkit().Width(), 765);
}

}  // namespace
}  // namespace mrth::tarnwick
