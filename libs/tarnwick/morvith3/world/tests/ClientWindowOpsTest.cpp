// The window and view ops on the real client: the preferences reach the
// window requests, the view fields are the game view's and the camera's,
// the UI zoom and shown flag are the render context's, screenshots reach
// the queue the main thread writes, and a folder pick becomes the
// screenshot folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ClientScriptTestSupport.h"
#include "StateTestSupport.h"
#include "cachebuilder/ScriptAssembler.h"
#include "platform/FolderPick.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/camera/ViewCamera.h"
#include "web/ClientPreferences.h"

namespace mrth::tarnwick {
namespace {

namespace fs = std::filesystem;

class ClientWindowOps : public worldtest::StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        // Clears whatever set-up left there, so a flag seen later was raised by the script under
        // test.
        placement.requests.flags = 0;
    }
    // Adds the closing return, so callers give only the ops. The assertion ends this helper but
    // not the test that called it; later lines there still run.
    void run(const std::string& text) {
        RunClientScript(client, 901, text + "\nreturn");
        ASSERT_EQ(client.scriptVM().status.Code(), 0) << client.scriptVM().status.Message();
    }
    // Copies only the live part of the stack, up to intStackSize; the storage behind it may be
    // longer.
    std::vector<std::int32_t> ints() {
        const ScriptVM& vm = client.scriptVM();
        return {vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize};
    }
    ClientPreferences& preferences() { return *client.clientPreferences(); }
};

TEST_F(ClientWindowOps, WindowSizeReachesTheRequestBlock) {
    run("push_int 1000\npush_int 700\nop 5311 0");
    EXPECT_NE(placement.requests.flags & WindowRequests::Size, 0u);
    EXPECT_EQ(placement.requests.requestedWidth, 1000);
    EXPECT_EQ(placement.requests.requestedHeight, 700);
    // Requests stay flagged until someone clears them, so without this the refused size below
    // would still look accepted.
    placement.requests.flags = 0;
    // A width of 0 is refused as a whole: the valid height of 900 raises no flag either.
    run("push_int 0\npush_int 900\nop 5311 0");
    EXPECT_EQ(placement.requests.flags, 0u);
}

TEST_F(ClientWindowOps, ViewFieldsAreTheGameViewsAndTheCamerasOwn) {
    // Without a game view component both sizes read as -1.
    run("op 6203 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{-1, -1}));
    auto view = std::make_shared<Component>(0x00050001);
    view->width = 765;
    view->height = 503;
    client.setGameViewComponent(view);
    run("op 6203 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{765, 503}));

    // In the two zoom ops a 0 is replaced by a default: 0 and 256 become 128 and 256, and 300 and
    // 0 become 300 and 320. The angles and the height offset arrive unchanged.
    run("push_int 0\npush_int 256\nop 6200 0\npush_int 300\npush_int 0\nop 6201 0\n"
        "push_int 300\npush_int 1024\nop 5504 0\npush_int 80\nop 5530 0");
    EXPECT_EQ(client.gameView().zoomAt334, 128);
    EXPECT_EQ(client.gameView().zoomAt434, 256);
    const CameraState& camera = client.viewCamera().state();
    EXPECT_EQ(camera.distanceScale334, 300);
    EXPECT_EQ(camera.distanceScale434, 320);
    EXPECT_EQ(client.cameraPitch(), 300);
    EXPECT_EQ(client.cameraYaw(), 1024);
    // The angle op sets the base values along with the current pitch and yaw.
    EXPECT_EQ(camera.pitchBase, 300);
    EXPECT_EQ(camera.yawBase, 1024);
    EXPECT_EQ(camera.focusHeightOffset, 80);
}

TEST_F(ClientWindowOps, UiZoomAndShownFlagAreTheRenderContexts) {
    // Scripts count zoom in percent, the render context as a factor: 150 becomes 1.5.
    run("push_int 150\nop 6210 0\nop 6211 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{150}));
    EXPECT_FLOAT_EQ(client.renderContext().Viewport().Zoom(), 1.5f);
    EXPECT_FLOAT_EQ(client.uiZoom(), 1.5f);
    // Values above the range are capped, so 900 reads back as 500.
    run("push_int 900\nop 6210 0\nop 6211 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{500}));
    // Takes no argument and puts the zoom back to 100.
    run("op 6212 0\nop 6211 0");
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{100}));
}

TEST_F(ClientWindowOps, ScreenshotsReachTheQueueAndPicksTheFolder) {
    const fs::path folder =
        fs::temp_directory_path() / ("client_window_ops_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    preferences().setScreenshotPath(folder.string());
    // Two requests that differ in the folder's closing slash, the name and the last number; just
    // one file ends up in the queue.
    run("push_string \"" + folder.string() + "/\"\npush_string \"a\"\npush_int 1\nop 5350 0");
    run("push_string \"" + folder.string() + "\"\npush_string \"b\"\npush_int 0\nop 5350 0");
    const std::vector<std::string> queued = client.screenshots().takeAll();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(fs::path(queued[0]).parent_path(), folder);
    EXPECT_FALSE(client.renderContext().IsUiShown());
    fs::remove_all(folder);

    // A pick is stored once it is made; a cancelled one stores nothing.
    std::vector<std::shared_ptr<FolderPick>> picks;
    // The test keeps a share of each pick so that it can finish it later. The list is captured by
    // reference, so the hook is valid only while this test runs.
    client.setFolderPickerStart([&picks] {
        picks.push_back(std::make_shared<FolderPick>());
        return picks.back();
    });
    // The op runs twice while the first pick is still open, and the second call starts no new one.
    run("op 5351 0\nop 5351 0");
    ASSERT_EQ(picks.size(), 1u);
    // Applying an unfinished pick changes nothing; it stays running until Finish has been called.
    client.applyFolderPick();
    EXPECT_TRUE(client.folderPickerRunning());
    picks[0]->Finish("/chosen/folder");
    client.applyFolderPick();
    EXPECT_FALSE(client.folderPickerRunning());
    EXPECT_EQ(preferences().screenshotPath().value(), "/chosen/folder");
    run("op 5351 0");
    ASSERT_EQ(picks.size(), 2u);
    // An empty path stands for a cancelled pick, so the folder chosen before is kept.
    picks[1]->Finish("");
    client.applyFolderPick();
    EXPECT_EQ(preferences().screenshotPath().value(), "/chosen/folder");
    run("op 5352 0");
    EXPECT_EQ(client.scriptVM().stringStack[0], "/chosen/folder");
}

}  // namespace
}  // namespace mrth::tarnwick
