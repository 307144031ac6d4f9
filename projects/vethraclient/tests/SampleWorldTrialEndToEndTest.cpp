// The sample world as a new user meets it, in process under Xvfb: the
// program started on the local world's settings file, serving the sample
// world, is signed in through the title ("Sign in with Steam", "Accept"),
// loads the village and stands in it: the player's own body on the start
// mark, the villager at the well and the ground items at their marks. The
// window is then captured as the X server shows it: the game view fills
// the canvas, so the village reaches its right and bottom edges. With
// MRTH_TRIAL_CAPTURE set, the capture is written to that PNG file. Last,
// the pointer rests on the villager, whose options the menu names. The
// audio output plays into SDL's disk driver: once the village has loaded
// the server's chime sounds at its pitch.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audiocapture/DiskDriverRecording.h"
#include "localworld/LocalWorld.h"
#include "platform/graphics/device/RenderDeviceAdapter.h"
#include "rendertest/GlDriverPin.h"
#include "rendertest/PngWriter.h"
#include "rendertest/WindowCapture.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/GameViewState.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "vethraclient/tests/TitleRoadSupport.h"
#include "web/ErrorReporter.h"

namespace mrth {
// Its own namespace: the trials share one unity build.
namespace sampleworldtrial {
namespace {

using namespace std::chrono_literals;

constexpr auto TrialPatience = 120s;
constexpr std::int32_t LocalIndex = 1;
// Frames of the game view drawn with everyone in it before the capture.
constexpr std::int32_t SettledFrames = 20;
constexpr int CaptureAttempts = 20;
// The sample interface's game view ends at x 512, y 334 of the canvas: the
// village must reach past both.
constexpr std::int32_t OldViewRight = 512;
constexpr std::int32_t OldViewBottom = 334;

struct WorldObserved {
    std::mutex mutex;
    test::TitleView title;
    bool playerInScene = false;
    bool villagerInScene = false;
    std::string playerName;
    std::int32_t groundItems = 0;
    std::int32_t settledFrames = 0;
    // Where the villager's middle shows, in window pixels, and the menu's
    // rows under the pointer.
    std::pair<int, int> villagerPoint{-1, -1};
    std::vector<std::string> hoverRows;
};

class WorldClient final : public tarnwick::Client {
public:
    WorldClient(ErrorReporter& reporter, WorldObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        Client::tick();
        const std::lock_guard lock(m_observed.mutex);
        test::ObserveTitle(*this, m_observed.title);
        if (gameState() != GameStateInGame || scene() == nullptr) return;
        const std::shared_ptr<tarnwick::Player> player = getPlayer(LocalIndex);
        const std::shared_ptr<tarnwick::Npc> villager = getNpc(test::SampleWorldVillagerIndex);
        if (!player || !player->isVisible() || !villager || !villager->isVisible()) return;
        m_observed.playerName = player->m_name.displayText();
        std::int32_t items = 0;
        for (std::int32_t x = 0; x < 104; ++x) {
            for (std::int32_t y = 0; y < 104; ++y)
                items += static_cast<std::int32_t>(groundItems(0, x, y).size());
        }
        m_observed.groundItems = items;
        tarnwick::GameViewState& view = gameView();
        const tarnwick::EntityAnchors anchors = getActorAnchors(*villager);
        m_observed.villagerPoint = {-1, -1};
        if (anchors.middleX >= 0) {
            m_observed.villagerPoint = {
                test::WindowCoordinate(canvasViewport(), view.viewX + anchors.middleX, true),
                test::WindowCoordinate(canvasViewport(), view.viewY + anchors.middleY, false)};
        }
        m_observed.hoverRows.clear();
        if (const tarnwick::MiniMenu* const menu = miniMenu()) {
            for (std::int32_t i = 0; i < menu->entryCount(); ++i)
                m_observed.hoverRows.push_back(menu->rowText(i));
        }
        if (view.frameCounter == m_lastFrame) return;
        m_lastFrame = view.frameCounter;
        m_observed.playerInScene |= player->m_sceneCycle >= cycleCount() - 2;
        m_observed.villagerInScene |= villager->m_sceneCycle >= cycleCount() - 2;
        ++m_observed.settledFrames;
    }

private:
    WorldObserved& m_observed;
    std::int32_t m_lastFrame = -1;
};

std::atomic<VethraClient*> s_worldApp{nullptr};
ErrorReporter* s_worldReporter = nullptr;
WorldObserved* s_worldObserved = nullptr;

std::unique_ptr<tarnwick::Client> MakeWorldClient() {
    return std::make_unique<WorldClient>(*s_worldReporter, *s_worldObserved);
}

// What the window showed of the canvas.
struct Capture {
    bool captured = false;
    std::string error;
    test::RgbaImage image;
    // The canvas's place in the window and its size.
    std::int32_t originX = 0, originY = 0, displayWidth = 0, displayHeight = 0;
    std::int32_t canvasWidth = 0, canvasHeight = 0;
};

bool Drawn(const std::uint8_t* pixel) {
    return pixel[0] > 8 || pixel[1] > 8 || pixel[2] > 8;
}

// Drawn pixels of the capture in the canvas rectangle from (x0, y0) to its
// right and bottom edges, in canvas pixels.
std::int32_t DrawnBeyond(const Capture& shown, std::int32_t x0, std::int32_t y0) {
    const double scaleX = static_cast<double>(shown.displayWidth) / shown.canvasWidth;
    const double scaleY = static_cast<double>(shown.displayHeight) / shown.canvasHeight;
    const int left = shown.originX + static_cast<int>(x0 * scaleX);
    const int top = shown.originY + static_cast<int>(y0 * scaleY);
    const int right = std::min(shown.image.width, shown.originX + shown.displayWidth);
    const int bottom = std::min(shown.image.height, shown.originY + shown.displayHeight);
    std::int32_t count = 0;
    for (int y = std::max(top, 0); y < bottom; ++y) {
        for (int x = std::max(left, 0); x < right; ++x) count += Drawn(shown.image.At(x, y));
    }
    return count;
}

// Main thread: the window as the X server shows it.
Capture CaptureCanvas(Application& running) {
    Capture shown;
    AppWindow* const window = running.GetWindow();
    if (window == nullptr) {
        shown.error = "no window";
        return shown;
    }
    test::KeepGlDriverLoaded();
    // Another window may cover this one.
    SDL_RaiseWindow(window->GlWindow().Sdl());
    const tarnwick::SoftwareFrame& frame = tarnwick::FramePresenter::getInstance().frontFrame();
    shown.originX = frame.originX;
    shown.originY = frame.originY;
    shown.displayWidth = frame.displayWidth;
    shown.displayHeight = frame.displayHeight;
    shown.canvasWidth = frame.canvasWidth;
    shown.canvasHeight = frame.canvasHeight;
    shown.captured = test::CaptureWindow(window->GlWindow(), shown.image, shown.error);
    return shown;
}

TEST(SampleWorldTrial, TheVillageFillsTheWindow) {
    test::ApplicationEnvironment environment;
    const test::DiskDriverRecording audio;
    std::string error;
    test::LocalWorld::Options options;
    options.content = test::LocalWorld::Content::SampleWorld;
    auto world = test::LocalWorld::Start(options, error);
    ASSERT_NE(world, nullptr) << error;

    ErrorReporter reporter;
    WorldObserved observed;
    s_worldReporter = &reporter;
    s_worldObserved = &observed;
    const auto view = [&] {
        const std::lock_guard lock(observed.mutex);
        return observed.title;
    };
    const test::TitleRoad road([](SDL_Event event) { test::PostWindowEvent(s_worldApp, event); },
                               view);
    Capture shown;
    std::optional<test::FrameSpan> chime;
    std::thread watcher([&] {
        EXPECT_TRUE(road.WaitForState(tarnwick::LoginScreen::StartState)) << view().lines;
        EXPECT_TRUE(road.SignInWithSteam()) << view().lines;
        const bool settled = test::WaitUntil(TrialPatience, [&] {
            const std::lock_guard lock(observed.mutex);
            return observed.settledFrames >= SettledFrames;
        });
        EXPECT_TRUE(settled) << "game state " << view().gameState;
        // All before the chime was silence.
        EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
            chime = audio.SoundAfter(0);
            return chime.has_value();
        })) << "no chime once the village loaded";
        for (int attempt = 0; settled && attempt < CaptureAttempts; ++attempt) {
            VethraClient* const app = s_worldApp.load();
            if (app == nullptr) break;
            app->RunOnMainThreadAndWait([&shown](Application& running) {
                shown = CaptureCanvas(running);
            });
            if (shown.captured && shown.canvasWidth > OldViewRight &&
                DrawnBeyond(shown, shown.canvasWidth - 1, 0) > 0 &&
                DrawnBeyond(shown, 0, shown.canvasHeight - 1) > 0) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        // The pointer on the villager: the menu names it and its option.
        const auto [px, py] = [&] {
            const std::lock_guard lock(observed.mutex);
            return observed.villagerPoint;
        }();
        EXPECT_GE(px, 0) << "the villager is not in view";
        if (px >= 0) {
            test::PostWindowEvent(s_worldApp, test::MotionEvent(0, px, py));
            EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
                const std::lock_guard lock(observed.mutex);
                return std::any_of(observed.hoverRows.begin(), observed.hoverRows.end(),
                                   [](const std::string& row) {
                                       return row.find("Talk-to") != std::string::npos &&
                                              row.find("Villager") != std::string::npos;
                                   });
            })) << [&] {
                const std::lock_guard lock(observed.mutex);
                return ::testing::PrintToString(observed.hoverRows);
            }();
        }
        test::PostWindowEvent(s_worldApp, test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });
    const int code = test::RunTrialProgram<s_worldApp, MakeWorldClient>(world->SettingsFile());
    watcher.join();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(chime.has_value());
    const double chimeHz = test::MeasureFrequency(audio.Read(), 0, *chime);
    RecordProperty("chime_hz", std::to_string(chimeHz));
    EXPECT_NEAR(chimeHz, test::ChimeHz, test::ChimeHz * 0.02);

    {
        const std::lock_guard lock(observed.mutex);
        EXPECT_TRUE(observed.playerInScene);
        EXPECT_TRUE(observed.villagerInScene);
        // Signed in through the platform, the login names no one.
        EXPECT_EQ(observed.playerName, test::SampleWorldDefaultName);
        std::string mapError;
        const auto sample = test::TheSampleWorld(mapError);
        ASSERT_NE(sample, nullptr) << mapError;
        std::int32_t marks = 0;
        for (const test::RegionMap::Placement& mark : sample->map.placements) {
            marks += mark.mark == test::RegionMark::Coins || mark.mark == test::RegionMark::Bread ||
                     mark.mark == test::RegionMark::Log;
        }
        EXPECT_EQ(observed.groundItems, marks);
    }
    ASSERT_TRUE(shown.captured) << shown.error;
    if (const char* path = std::getenv("MRTH_TRIAL_CAPTURE")) {
        std::string writeError;
        EXPECT_TRUE(test::WritePng(path, shown.image, writeError)) << writeError;
    }
    // The view fills the canvas: the village reaches its right and bottom
    // edges, past where the test content's view ends.
    ASSERT_GT(shown.canvasWidth, OldViewRight);
    ASSERT_GT(shown.canvasHeight, OldViewBottom);
    EXPECT_GT(DrawnBeyond(shown, OldViewRight, 0), 0);
    EXPECT_GT(DrawnBeyond(shown, 0, OldViewBottom), 0);
    EXPECT_GT(DrawnBeyond(shown, shown.canvasWidth - 1, 0), 0) << "nothing on the right edge";
    EXPECT_GT(DrawnBeyond(shown, 0, shown.canvasHeight - 1), 0) << "nothing on the bottom edge";
}

}  // namespace
}  // namespace sampleworldtrial
}  // namespace mrth
