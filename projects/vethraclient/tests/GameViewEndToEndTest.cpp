// The game view as a new user meets it, in process under Xvfb: the program
// started on the local world's settings file logs in to its game server
// and loads the builder's sample region; the sample interface's game-view
// component then shows the world. Once the region is loaded the server
// gives the local player a look and an overhead text and adds a talking
// guard beside it: both go into the scene, their texts join the overlays
// and the window shows them over the scene. Then the Brightness and
// DrawDistance preferences change as the options would change them, and
// both take effect: the presenter's brightness follows and the window's
// game view grows darker, then the scene's draw distance follows.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "entityupdates/NpcInfoEncoder.h"
#include "gameserver/RegionPacketEncoder.h"
#include "gameserver/ServerPacketEncoder.h"
#include "localworld/LocalWorld.h"
#include "platform/AppWindow.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "rendertest/GlDriverPin.h"
#include "rendertest/WindowCapture.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameViewState.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "web/ClientPreferences.h"
#include "web/ErrorReporter.h"

namespace mrth {
// Its own namespace: the trials share one unity build.
namespace viewtrial {
namespace {

using namespace std::chrono_literals;

constexpr auto TrialPatience = 60s;
constexpr int RegionLoadedPacket = 15;
constexpr int PlayerInfoPacket = 36;
constexpr int NpcInfoPacket = 100;
constexpr std::int32_t LocalIndex = 1;
constexpr std::int32_t GuardIndex = 5;
constexpr std::int32_t GuardType = 0;
constexpr int CentreTile = 52;
// Frames of the game view drawn with both actors in it before the
// preferences change.
constexpr std::int32_t FramesWithActors = 5;
constexpr std::int32_t TrialBrightness = 0;  // exponent 1.0
constexpr std::int32_t TrialDrawDistance = 60;
// Frames drawn after a change before the window is read.
constexpr std::int32_t SettleFrames = 3;
// The sample interface's game-view component, in canvas pixels.
constexpr std::int32_t ViewLeft = 248;
constexpr std::int32_t ViewTop = 128;
constexpr std::int32_t ViewWidth = 264;
constexpr std::int32_t ViewHeight = 206;

// Phases of the trial; the watcher reads the window between them.
enum class Phase { Actors, CaptureBefore, Brightness, CaptureAfter, DrawDistance, Done };

struct ViewObserved {
    std::mutex mutex;
    Phase phase = Phase::Actors;
    bool inGame = false;
    std::int32_t framesWithActors = 0;
    std::int32_t mostOverheads = 0;
    bool localInScene = false;
    bool guardInScene = false;
    std::int32_t framesInPhase = 0;
    float brightnessBefore = 0.0f;
    float brightnessAfter = 0.0f;
    std::int32_t drawDistanceBefore = 0;
    std::int32_t drawDistanceAfter = 0;
};

class ViewClient final : public tarnwick::Client {
public:
    ViewClient(ErrorReporter& reporter, ViewObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        Client::tick();
        if (!m_loginStarted && gameState() == GameStateTitleScreen && loadingStage() == 160 &&
            loginCredentials() != nullptr) {
            loginInput().loginName = "View Player";
            loginInput().password = "view secret";
            (void)loginCredentials()->setKind(tarnwick::LoginCredentials::KindPassword,
                                              "View Player", "view secret");
            setGameState(GameStateLoggingIn);
            m_loginStarted = true;
        }
        if (gameState() != GameStateInGame || scene() == nullptr) return;
        const std::lock_guard lock(m_observed.mutex);
        m_observed.inGame = true;
        const std::shared_ptr<tarnwick::Player> local = getPlayer(LocalIndex);
        const std::shared_ptr<tarnwick::Npc> guard = getNpc(GuardIndex);
        if (!local || !local->isVisible() || !guard || !guard->isVisible()) return;
        // What the last drawn frame of the view did with the two actors.
        tarnwick::GameViewState& view = gameView();
        if (view.frameCounter == m_lastFrame) return;
        m_lastFrame = view.frameCounter;
        ++m_observed.framesInPhase;
        switch (m_observed.phase) {
            case Phase::Actors:
                ++m_observed.framesWithActors;
                m_observed.mostOverheads = std::max(m_observed.mostOverheads, view.overheads.count);
                m_observed.localInScene |= local->m_sceneCycle >= cycleCount() - 2;
                m_observed.guardInScene |= guard->m_sceneCycle >= cycleCount() - 2;
                if (m_observed.framesWithActors >= FramesWithActors) next(Phase::CaptureBefore);
                break;
            case Phase::Brightness:
                // As the options interface changes it.
                if (m_observed.framesInPhase == 1) {
                    m_observed.brightnessBefore = renderContext().GetBrightness();
                    (void)clientPreferences()->brightness().set(TrialBrightness,
                                                                tarnwick::Notify::Yes);
                    m_observed.brightnessAfter = renderContext().GetBrightness();
                } else if (m_observed.framesInPhase > SettleFrames) {
                    next(Phase::CaptureAfter);
                }
                break;
            case Phase::DrawDistance:
                if (m_observed.framesInPhase == 1) {
                    m_observed.drawDistanceBefore = tarnwick::Scene::drawDistance();
                    (void)clientPreferences()->drawDistance().set(TrialDrawDistance,
                                                                  tarnwick::Notify::Yes);
                    m_observed.drawDistanceAfter = tarnwick::Scene::drawDistance();
                } else if (m_observed.framesInPhase > SettleFrames) {
                    next(Phase::Done);
                }
                break;
            default:
                break;
        }
    }

private:
    void next(Phase phase) {
        m_observed.phase = phase;
        m_observed.framesInPhase = 0;
    }

    ViewObserved& m_observed;
    bool m_loginStarted = false;
    std::int32_t m_lastFrame = -1;
};

std::atomic<VethraClient*> s_viewApp{nullptr};
ErrorReporter* s_viewReporter = nullptr;
ViewObserved* s_viewObserved = nullptr;

// What the window shows of the game view: its mean brightness and the
// pixels of the overhead texts' yellow.
struct ViewPicture {
    bool captured = false;
    std::string error;
    double meanLevel = 0.0;
    std::int32_t yellow = 0;
};

// Main thread: reads the window where the front frame shows the game view.
ViewPicture ReadViewPicture(Application& running) {
    ViewPicture picture;
    AppWindow* const window = running.GetWindow();
    if (window == nullptr) {
        picture.error = "the program has no window";
        return picture;
    }
    test::KeepGlDriverLoaded();
    const tarnwick::SoftwareFrame& frame = tarnwick::FramePresenter::getInstance().frontFrame();
    test::RgbaImage image;
    if (!test::CaptureWindow(window->GlWindow(), image, picture.error)) return picture;
    if (frame.canvasWidth <= 0 || frame.canvasHeight <= 0) {
        picture.error = "no canvas is shown";
        return picture;
    }
    const auto toWindowX = [&](std::int32_t x) {
        return frame.originX + x * frame.displayWidth / frame.canvasWidth;
    };
    const auto toWindowY = [&](std::int32_t y) {
        return frame.originY + y * frame.displayHeight / frame.canvasHeight;
    };
    std::int64_t total = 0;
    std::int64_t count = 0;
    for (std::int32_t y = toWindowY(ViewTop); y < toWindowY(ViewTop + ViewHeight); ++y) {
        for (std::int32_t x = toWindowX(ViewLeft); x < toWindowX(ViewLeft + ViewWidth); ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            const std::uint8_t* p = image.At(x, y);
            total += p[0] + p[1] + p[2];
            ++count;
            if (p[0] > 220 && p[1] > 220 && p[2] < 40) ++picture.yellow;
        }
    }
    if (count == 0) {
        picture.error = "the game view is outside the window";
        return picture;
    }
    picture.meanLevel = static_cast<double>(total) / (3.0 * static_cast<double>(count));
    picture.captured = true;
    return picture;
}

// The server's side once the region is loaded: the local player's look
// and overhead text, the guard added beside it, saying something, and the
// camera placed above them looking down (the login puts the player on the
// region's centre tile).
std::vector<std::pair<int, std::vector<std::uint8_t>>> ActorsAfterTheRegion() {
    tarnwick::test::PlayerBlocks local;
    tarnwick::test::AppearanceRecord appearance;
    appearance.slots[4] = 0x100 + 1;  // identity kits are sent as 0x100 + kit id
    appearance.slots[8] = 0x100 + 0;
    appearance.name = "View Player";
    local.appearance = appearance;
    local.overheadText = "Hello from the view";
    tarnwick::test::NpcAddition guard;
    guard.index = GuardIndex;
    guard.typeId = GuardType;
    guard.dx = 2;
    guard.dy = 1;
    guard.update = true;
    guard.blocks.say = "Halt!";
    tarnwick::test::NpcInfoEncoder npcs;
    return {{PlayerInfoPacket, test::EncodeSampleLocalPlayerUpdate(LocalIndex, local)},
            {NpcInfoPacket, npcs.encode({}, {guard}, false)},
            test::serverpacket::cameraPosition({CentreTile, CentreTile - 4, 1200, 0, 100}),
            test::serverpacket::cameraTarget({CentreTile, CentreTile, 0, 0, 100})};
}

TEST(GameViewEndToEnd, TheViewShowsTheActorsAndFollowsTheViewPreferences) {
    test::ApplicationEnvironment environment;
    std::string error;
    auto world = test::LocalWorld::Start({}, error);
    ASSERT_NE(world, nullptr) << error;
    world->GameServer().sendAfterClientPackets({RegionLoadedPacket}, ActorsAfterTheRegion());

    ErrorReporter reporter;
    ViewObserved observed;
    s_viewReporter = &reporter;
    s_viewObserved = &observed;
    ViewPicture before;
    ViewPicture after;
    const auto waitForPhase = [&](Phase phase) {
        return test::WaitUntil(TrialPatience, [&] {
            const std::lock_guard lock(observed.mutex);
            return observed.phase == phase;
        });
    };
    const auto readThenGoOn = [&](ViewPicture& picture, Phase nextPhase) {
        VethraClient* const app = s_viewApp.load();
        if (app != nullptr)
            app->RunOnMainThreadAndWait(
                [&picture](Application& running) { picture = ReadViewPicture(running); });
        const std::lock_guard lock(observed.mutex);
        observed.phase = nextPhase;
        observed.framesInPhase = 0;
    };
    std::thread watcher([&] {
        if (waitForPhase(Phase::CaptureBefore)) {
            readThenGoOn(before, Phase::Brightness);
            if (waitForPhase(Phase::CaptureAfter)) readThenGoOn(after, Phase::DrawDistance);
        }
        EXPECT_TRUE(waitForPhase(Phase::Done))
            << "the game view never drew the actors and the changed preferences";
        test::PostWindowEvent(s_viewApp, test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });

    const int code = test::RunProgramWithSettings(
        world->SettingsFile(),
        []() -> Application* {
            auto* const app =
                new VethraClient(std::make_unique<RenderDeviceAdapter>(),
                                 std::make_unique<ViewClient>(*s_viewReporter, *s_viewObserved));
            s_viewApp = app;
            return app;
        },
        [](Application* made) {
            s_viewApp = nullptr;
            delete made;
        });
    watcher.join();
    EXPECT_EQ(code, 0);

    const std::lock_guard lock(observed.mutex);
    ASSERT_TRUE(observed.inGame);
    EXPECT_GE(observed.framesWithActors, FramesWithActors);
    EXPECT_TRUE(observed.localInScene);
    EXPECT_TRUE(observed.guardInScene);
    // The player's and the guard's texts joined the frame's overheads.
    EXPECT_EQ(observed.mostOverheads, 2);
    ASSERT_EQ(observed.phase, Phase::Done);
    // The window shows the game view with the overhead texts over it.
    ASSERT_TRUE(before.captured) << before.error;
    EXPECT_GT(before.yellow, 0);
    EXPECT_FLOAT_EQ(observed.brightnessBefore, 0.725f);  // the default 55
    EXPECT_FLOAT_EQ(observed.brightnessAfter, 1.0f);
    // A larger exponent darkens the scene's palette.
    ASSERT_TRUE(after.captured) << after.error;
    EXPECT_LT(after.meanLevel, before.meanLevel - 2.0)
        << before.meanLevel << " before, " << after.meanLevel << " after";
    EXPECT_NE(observed.drawDistanceBefore, TrialDrawDistance);
    EXPECT_EQ(observed.drawDistanceAfter, TrialDrawDistance);
}

}  // namespace
}  // namespace viewtrial
}  // namespace mrth
