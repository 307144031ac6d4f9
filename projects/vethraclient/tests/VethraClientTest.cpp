// The application over a recording device and without a window: the
// client's refusals of the start parameters, and the order of Shutdown
// with the logic thread waiting at the frame barrier.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/TPSingleton.h"
#include "platform/ProgramEntry.h"
#include "platform/graphics/tests/FakeGraphicsDevice.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "vethraclient/StartParameters.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/TestEnvironment.h"

namespace mrth {
namespace {

using test::CallLog;
using Strings = std::vector<std::string>;

// The minimal client, refusing the first refusals start-parameter vectors
// and logging its end.
class RecordingClient final : public tarnwick::Client {
public:
    RecordingClient(CallLog& log, int refusals) : m_log(log), m_refusals(refusals) {}

    bool parseStartupArguments(std::span<const std::string> arguments) override {
        offered.emplace_back(arguments.begin(), arguments.end());
        if (m_refusals > 0) {
            --m_refusals;
            return false;
        }
        return Client::parseStartupArguments(arguments);
    }
    void stop() override {
        Client::stop();
        m_log.emplace_back("Client::stop");
    }
    void shutdown() override {
        const tarnwick::GpuRenderer* renderer = tarnwick::GpuRenderer::Instance();
        m_log.emplace_back(renderer != nullptr && renderer->HasResources()
                               ? "Client::shutdown with renderer resources"
                               : "Client::shutdown");
        Client::shutdown();
    }

    std::vector<Strings> offered;

private:
    CallLog& m_log;
    int m_refusals;
};

// No window: the recording device has nothing to show one on.
class WindowlessClient final : public VethraClient {
public:
    WindowlessClient(CallLog& log, int refusals)
        : VethraClient(std::make_unique<test::FakeGraphicsDevice>(log),
                       std::make_unique<RecordingClient>(log, refusals)) {}
    void CreateWindow(const AppParams&) override {}

    RecordingClient& Recording() { return static_cast<RecordingClient&>(GetClient()); }
};

AppParams Params(Strings arguments) {
    AppParams params;
    params.arguments = std::move(arguments);
    return params;
}

class VethraClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (app && initCalled) app->Shutdown();
        app.reset();
    }
    void Make(int refusals) { app = std::make_unique<WindowlessClient>(log, refusals); }
    bool Init(Strings arguments) {
        initCalled = true;
        return app->Init(Params(std::move(arguments)));
    }

    test::ApplicationEnvironment environment;
    CallLog log;
    std::unique_ptr<WindowlessClient> app;
    bool initCalled = false;
};

TEST_F(VethraClientTest, ARefusedVectorIsFollowedByExactlyTheDefaults) {
    Make(1);
    ASSERT_TRUE(Init({"/bin/client", "5", "wtrc", "--frame", "0,0,10,10"}));
    const std::vector<Strings>& offered = app->Recording().offered;
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], (Strings{"5", "wtrc", "live", "highmem", "members", "english",
                                   "tarnwick", "--frame", "0,0,10,10"}));
    EXPECT_EQ(offered[1], DefaultStartParameters());
    EXPECT_EQ(app->StartParameters(), DefaultStartParameters());
    EXPECT_TRUE(app->LogicStarted());
    EXPECT_TRUE(app->RenderStarted());
    EXPECT_EQ(app->FocusedFps(), 60);
    EXPECT_EQ(app->UnfocusedFps(), 60);
    // min(hardware threads, 4), at least one.
    ASSERT_NE(TPSingleton::Current(), nullptr);
    EXPECT_EQ(TPSingleton::Current()->WorkerCount(),
              TPSingleton::WorkerCountFor(std::thread::hardware_concurrency(), 4));
    EXPECT_NE(app->GetRenderTargetPool(), nullptr);
    ASSERT_NE(app->GetSteamBridge(), nullptr);
    EXPECT_TRUE(app->GetSteamBridge()->isInitialised());
    EXPECT_TRUE(log.end() != std::find(log.begin(), log.end(), "CreateMainContext"));
}

// The entry's own path: Init refused, no frame loop, Shutdown all the same.
Application* s_made = nullptr;
std::uint64_t s_updatesAtDestroy = 0;
bool s_logicStartedAtDestroy = true;
std::size_t s_offersAtDestroy = 0;
CallLog* s_log = nullptr;

TEST_F(VethraClientTest, RefusedTwiceTheProgramReturnsWithoutALoop) {
    CallLog entryLog;
    s_log = &entryLog;
    const char* const argv[] = {"client", "9"};
    const int code = RunProgram(
        2, argv, [] () -> Application* { return s_made = new WindowlessClient(*s_log, 2); },
        [](Application* made) {
            auto* client = static_cast<WindowlessClient*>(made);
            s_updatesAtDestroy = client->UpdateCount();
            s_logicStartedAtDestroy = client->LogicStarted();
            s_offersAtDestroy = client->Recording().offered.size();
            delete client;
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(s_updatesAtDestroy, 0u);
    EXPECT_FALSE(s_logicStartedAtDestroy);
    EXPECT_EQ(s_offersAtDestroy, 2u);
    // Init stopped before the device's context: only the shutdown touched it.
    EXPECT_TRUE(std::find(entryLog.begin(), entryLog.end(), "CreateMainContext") == entryLog.end());
}

TEST_F(VethraClientTest, ShutdownReleasesTheWaitingLogicThreadThenTearsDownInOrder) {
    Make(0);
    ASSERT_TRUE(Init({"/bin/client"}));
    tarnwick::FramePresenter& presenter = tarnwick::FramePresenter::getInstance();
    // The client's first draw waits for a main-thread present that never comes.
    while (presenter.waitingAtBarrier() == 0) std::this_thread::yield();
    EXPECT_GE(app->GetClient().tickCount(), 10u);
    EXPECT_TRUE(app->GetGpuRenderer().HasResources());
    EXPECT_NE(app->GetGpuRenderer().LogicThreadId(), 0u);
    EXPECT_NE(app->GetGpuRenderer().LogicThreadId(), app->GetGpuRenderer().MainThreadId());
    log.clear();

    initCalled = false;
    app->Shutdown();
    EXPECT_TRUE(presenter.isShutDown());
    EXPECT_FALSE(app->LogicStarted());
    EXPECT_FALSE(app->GetGpuRenderer().HasResources());
    // The loop ended (stop on the logic thread) before the join returned;
    // the client shut down without renderer resources; then the device went.
    const auto at = [this](const char* entry) {
        return std::find(log.begin(), log.end(), entry) - log.begin();
    };
    ASSERT_LT(at("Client::stop"), static_cast<std::ptrdiff_t>(log.size()));
    ASSERT_LT(at("Client::shutdown"), static_cast<std::ptrdiff_t>(log.size()));
    EXPECT_LT(at("Client::stop"), at("Client::shutdown"));
    EXPECT_LT(at("Client::shutdown"), at("ShutdownMainContext"));
    EXPECT_LT(at("Client::shutdown"), at("DestroyDevice"));
    EXPECT_EQ(TPSingleton::Current(), nullptr);
}

}  // namespace
}  // namespace mrth
