// SDL events pushed into a real window (run under xvfb-run) travel through
// the window input and the client's listeners into the logged-in cycle,
// which reports them to the server in its telemetry packets.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "StateTestSupport.h"
#include "platform/AppWindow.h"
#include "platform/Window.h"
#include "platform/os/OsEvents.h"
#include "platform/tests/SdlTestEvents.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::ButtonEvent;
using mrth::test::MotionEvent;
using mrth::test::Pump;
using mrth::test::PumpFor;
using mrth::test::Push;
using worldtest::CallLog;

class ClientWindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(os::StartEvents(error)) << error;
        WindowParams params;
        params.clientWidth = 640;
        params.clientHeight = 480;
        window = std::make_unique<AppWindow>(app, params);
        ASSERT_TRUE(window->IsCreated()) << window->CreationError();
        window->SetView(Window::Create(*window, app.GetInput()));
        SDL_SetWindowInputFocus(window->NativeHandle());
        PumpFor(std::chrono::milliseconds(150));
        id = window->NativeId();

        presenter.shutdown();
        client.setFramePresenter(presenter);
        client.setSurfaceState(&surface);
        client.setFrameRecordSource([this] { return &placement; });
        client.setCacheNetworkFactory(worldtest::QuietNetworkFactory());
        client.useArchiveProvider(&provider);
        client.loadingSubsystems().titleScreen = std::make_unique<worldtest::RecordingTitle>(log);
        client.setStateServices(std::make_unique<worldtest::RecordingStates>(log));
        client.setConsole(std::make_unique<worldtest::RecordingConsole>(log));
        client.setServerPacketSource(&packets);
        ASSERT_TRUE(client.parseStartupArguments(worldtest::StartList({"1", "local"})));
        // The window's input, as the program attaches it.
        client.init(app.input);
        client.setWindowSize(640, 480);
        client.setFrameSize();
        client.setGameState(Client::GameStateInGame);
        log.clear();
    }
    void TearDown() override {
        client.shutdown();
        if (window) window->SetView(nullptr);
        window.reset();
        os::StopEvents();
    }
    std::vector<std::string> sentOfType(int type) const {
        std::vector<std::string> out;
        const std::string prefix = "packet " + std::to_string(type) + ":";
        for (const std::string& entry : log)
            if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
        return out;
    }

    test::TestApplication app;
    std::unique_ptr<AppWindow> window;
    Uint32 id = 0;
    CallLog log;
    FramePresenter presenter;
    MainSurfaceState surface;
    GpuFrameRecord placement;
    worldtest::CountingProvider provider;
    ErrorReporter reporter;
    InProcessPacketQueue packets;
    Client client{reporter};
};

TEST_F(ClientWindowInput, PushedPointerEventsReachThePacketsOfTheCycle) {
    Push(MotionEvent(id, 100, 100));
    Push(MotionEvent(id, 103, 98));
    Push(ButtonEvent(SDL_MOUSEBUTTONDOWN, id, SDL_BUTTON_LEFT, 103, 98));
    Push(ButtonEvent(SDL_MOUSEBUTTONUP, id, SDL_BUTTON_LEFT, 103, 98));
    Pump();
    EXPECT_TRUE(log.empty());  // nothing before the tick
    client.tick();

    // The click sends the samples at once. The trail keeps one sample a
    // 50 ms bucket, the later one; it goes absolute after the longest time
    // step (0xFFFF), y << 16 | x.
    const std::vector<std::string> mouse = sentOfType(4);
    ASSERT_EQ(mouse.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_EQ(mouse[0], "packet 4: 0 0 255 255 0 98 0 103");
    // Then the click itself at its position in the canvas.
    ASSERT_GE(client.canvasWidth(), 103);
    ASSERT_GE(client.canvasHeight(), 98);
    const std::vector<std::string> clicks = sentOfType(83);
    ASSERT_EQ(clicks.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_EQ(clicks[0].substr(clicks[0].size() - 11), " 0 103 0 98") << clicks[0];
    // Input was seen: the idle time starts again.
    EXPECT_GT(client.getIdleTimeRemaining(), Client::IdleTimeoutMs - 60000);

    // Nothing new: no telemetry on the next tick.
    log.clear();
    client.tick();
    EXPECT_TRUE(sentOfType(4).empty());
    EXPECT_TRUE(sentOfType(83).empty());
}

}  // namespace
}  // namespace mrth::tarnwick
