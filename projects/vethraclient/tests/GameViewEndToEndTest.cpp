// The game view as a new user meets it, in process under Xvfb: the program
// started on the local world's settings file logs in to its game server
// and loads the builder's sample region; the sample interface's game-view
// component then shows the world. Once the region is loaded the server
// gives the local player a look and an overhead text and adds a talking
// guard beside it: both go into the scene, their texts join the overlays
// and the presented frame shows them over the recorded scene. Then the Brightness and
// DrawDistance preferences change as the options would change them, and
// both take effect: the presenter's brightness follows and the scene's
// palette darkens, then the scene's draw distance follows.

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
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "tarnwick/morvith3/gpu/GpuRenderer.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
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
// Frames drawn after a change before the next step.
constexpr std::int32_t SettleFrames = 3;
// Frames read until one shows the texts.
constexpr int FrameReads = 30;
// The overhead texts' colour (colour code 0).
constexpr std::uint32_t OverheadYellow = 0xFFFF00;
// The sample interface's game-view component, in canvas pixels.
constexpr std::int32_t ViewLeft = 248;
constexpr std::int32_t ViewTop = 128;
constexpr std::int32_t ViewWidth = 264;
constexpr std::int32_t ViewHeight = 206;

// Phases of the trial; the watcher reads the window between them.
enum class Phase { Actors, Capture, Brightness, DrawDistance, Done };

struct ViewObserved {
    std::mutex mutex;
    Phase phase = Phase::Actors;
    bool inGame = false;
    std::int32_t framesWithActors = 0;
    std::int32_t mostOverheads = 0;
    // Draw commands the GPU renderer drew for the latest frame.
    std::uint64_t mostSceneCommands = 0;
    bool localInScene = false;
    bool guardInScene = false;
    std::int32_t framesInPhase = 0;
    float brightnessBefore = 0.0f;
    float brightnessAfter = 0.0f;
    double paletteBefore = 0.0;
    double paletteAfter = 0.0;
    std::int32_t drawDistanceBefore = 0;
    std::int32_t drawDistanceAfter = 0;
};

// The mean channel level of the scene's colour palette (65536 entries).
constexpr std::size_t PaletteEntries = 65536;
double PaletteLevel() {
    const std::uint32_t* const palette = tarnwick::Rasteriser3D::getHslPalette();
    std::int64_t total = 0;
    for (std::size_t i = 0; i < PaletteEntries; ++i)
        total += (palette[i] >> 16 & 0xFF) + (palette[i] >> 8 & 0xFF) + (palette[i] & 0xFF);
    return static_cast<double>(total) / (3.0 * PaletteEntries);
}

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
                if (tarnwick::GpuRenderer* const renderer = tarnwick::GpuRenderer::Instance()) {
                    m_observed.mostSceneCommands =
                        std::max(m_observed.mostSceneCommands,
                                 renderer->RecordingRecord().previousCommandCount);
                }
                m_observed.localInScene |= local->m_sceneCycle >= cycleCount() - 2;
                m_observed.guardInScene |= guard->m_sceneCycle >= cycleCount() - 2;
                if (m_observed.framesWithActors >= FramesWithActors) next(Phase::Capture);
                break;
            case Phase::Brightness:
                // As the options interface changes it.
                if (m_observed.framesInPhase == 1) {
                    m_observed.brightnessBefore = renderContext().GetBrightness();
                    m_observed.paletteBefore = PaletteLevel();
                    (void)clientPreferences()->brightness().set(TrialBrightness,
                                                                tarnwick::Notify::Yes);
                    m_observed.brightnessAfter = renderContext().GetBrightness();
                    m_observed.paletteAfter = PaletteLevel();
                } else if (m_observed.framesInPhase > SettleFrames) {
                    next(Phase::DrawDistance);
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

std::unique_ptr<tarnwick::Client> MakeViewClient() {
    return std::make_unique<ViewClient>(*s_viewReporter, *s_viewObserved);
}

// What the presented frame shows in the game view's rectangle: the
// overhead texts' yellow on the canvas the renderer lays over the scene.
struct ViewPicture {
    bool read = false;
    std::string error;
    std::int32_t yellow = 0;
};

// Main thread, between two presents: reads the front frame.
ViewPicture ReadViewPicture() {
    ViewPicture picture;
    const tarnwick::SoftwareFrame& frame = tarnwick::FramePresenter::getInstance().frontFrame();
    const std::size_t canvasPixels = static_cast<std::size_t>(frame.canvasWidth) *
                                     static_cast<std::size_t>(std::max(frame.canvasHeight, 0));
    if (frame.canvasWidth < ViewLeft + ViewWidth || frame.canvasHeight < ViewTop + ViewHeight ||
        frame.pixels.size() < canvasPixels) {
        picture.error = "the shown canvas does not hold the game view";
        return picture;
    }
    for (std::int32_t y = ViewTop; y < ViewTop + ViewHeight; ++y) {
        for (std::int32_t x = ViewLeft; x < ViewLeft + ViewWidth; ++x) {
            const std::uint32_t pixel =
                frame.pixels.data()[static_cast<std::size_t>(y) * frame.canvasWidth + x];
            if ((pixel & 0xFFFFFF) == OverheadYellow) ++picture.yellow;
        }
    }
    picture.read = true;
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
    ViewPicture shown;
    const auto waitForPhase = [&](Phase phase) {
        return test::WaitUntil(TrialPatience, [&] {
            const std::lock_guard lock(observed.mutex);
            return observed.phase == phase;
        });
    };
    std::thread watcher([&] {
        if (waitForPhase(Phase::Capture)) {
            for (int read = 0; read < FrameReads; ++read) {
                VethraClient* const app = s_viewApp.load();
                if (app == nullptr) break;
                app->RunOnMainThreadAndWait([&shown](Application&) { shown = ReadViewPicture(); });
                if (shown.read && shown.yellow > 0) break;
                std::this_thread::sleep_for(100ms);
            }
            const std::lock_guard lock(observed.mutex);
            observed.phase = Phase::Brightness;
            observed.framesInPhase = 0;
        }
        EXPECT_TRUE(waitForPhase(Phase::Done))
            << "the game view never drew the actors and the changed preferences";
        test::PostWindowEvent(s_viewApp, test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });

    const int code = test::RunTrialProgram<s_viewApp, MakeViewClient>(world->SettingsFile());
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
    // The presented frame holds the recorded scene and the overhead texts
    // over it.
    EXPECT_GT(observed.mostSceneCommands, 0u);
    ASSERT_TRUE(shown.read) << shown.error;
    EXPECT_GT(shown.yellow, 0);
    EXPECT_FLOAT_EQ(observed.brightnessBefore, 0.725f);  // the default 55
    EXPECT_FLOAT_EQ(observed.brightnessAfter, 1.0f);
    // A larger exponent darkens the scene's palette.
    EXPECT_LT(observed.paletteAfter, observed.paletteBefore - 2.0)
        << observed.paletteBefore << " before, " << observed.paletteAfter << " after";
    EXPECT_NE(observed.drawDistanceBefore, TrialDrawDistance);
    EXPECT_EQ(observed.drawDistanceAfter, TrialDrawDistance);
}

}  // namespace
}  // namespace viewtrial
}  // namespace mrth
