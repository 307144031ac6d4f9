// The minimap as a player meets it, in process under Xvfb: the program
// started on the local world's settings file logs in to its game server,
// loads the region and gets the actors and ground items the server puts in
// it: of the test content the guard and the coin beside the player, of the
// sample world (what scripts/run-client serves) the villager and the
// items on their marks. The minimap component on the presented canvas then
// equals, pixel for pixel inside its disc, what tools/regionminimap draws
// of the same region, turned by the same yaw and built with the floor tint
// the client's build took. A click on the map walks: the game server
// decodes client packet 37 with the tile under the pointer, and the map
// shows the walk flag there, as regionminimap draws it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cachebuilder/InterfaceRecord.h"
#include "cachebuilder/MinimapSprites.h"
#include "cachebuilder/SampleRegion.h"
#include "gameserver/ClientPacketFields.h"
#include "localworld/LocalWorld.h"
#include "core/LcgRandom.h"
#include "pixtestcard/TestCard.h"
#include "regionminimap/SampleMinimapFrame.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "platform/tests/SdlTestEvents.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/pix/CanvasViewport.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/LoginCredentials.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/TileBuilder.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"
#include "testsupport/ChildProgram.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TempDir.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "vethraclient/tests/TitleRoadSupport.h"
#include "web/ErrorReporter.h"
#include "zoneupdates/SampleNeighbours.h"

namespace mrth {
// Its own namespace: the trials share one unity build.
namespace minimaptrial {
namespace {

using namespace std::chrono_literals;
using Neighbours = tarnwick::test::SampleNeighbourIds;

constexpr auto TrialPatience = 60s;
constexpr int WalkClickPacket = 37;
// The map turned an eighth of a turn while it is compared, north up for
// the click.
constexpr std::int32_t TurnedYaw = 256;
constexpr std::int32_t ClickYaw = 0;
constexpr std::int32_t CameraPitch = 256;
// The click: 20 pixels right of and 12 above the map's centre, five tiles
// east and three north of the player at scale 4.
constexpr std::int32_t ClickRight = 20;
constexpr std::int32_t ClickUp = 12;
constexpr std::int32_t WalkEast = 5;
constexpr std::int32_t WalkNorth = 3;
// Frames drawn with the yaw and the actors before the canvas is read.
constexpr std::int32_t SettleFrames = 5;
constexpr int FrameReads = 30;
constexpr auto Side = static_cast<std::int32_t>(test::SampleMinimapSide);

enum class Phase { Loading, Turned, Click, Flag, Done };

// What the trial logs in to: the content the local world serves, the
// regionminimap option that draws its frame, the minimap component, the
// player's tile, and an NPC and a ground item the map waits for.
struct TrialWorld {
    test::LocalWorld::Content content = test::LocalWorld::Content::TestContent;
    const char* frameOption = "--frame";
    std::int32_t mapComponent = 0;
    std::int32_t playerX = 0;
    std::int32_t playerY = 0;
    std::int32_t npcIndex = 0;
    std::int32_t itemX = 0;
    std::int32_t itemY = 0;
    std::int32_t walkX() const { return playerX + WalkEast; }
    std::int32_t walkY() const { return playerY + WalkNorth; }
};

TrialWorld TestContentWorld() {
    TrialWorld world;
    world.mapComponent = test::LocalWorld::SampleInterface << 16 | test::SampleMinimapFile;
    world.playerX = Neighbours::PlayerX;
    world.playerY = Neighbours::PlayerY;
    world.npcIndex = Neighbours::NpcIndex;
    world.itemX = Neighbours::ItemX;
    world.itemY = Neighbours::ItemY;
    return world;
}

// False when the sample world's map has no start or coins mark.
bool SampleWorldTrialWorld(TrialWorld& world, std::string& error) {
    const std::shared_ptr<const test::SampleWorld> sample = test::TheSampleWorld(error);
    if (!sample) return false;
    const test::RegionMap::Placement* const start = sample->map.first(test::RegionMark::Start);
    const test::RegionMap::Placement* const coins = sample->map.first(test::RegionMark::Coins);
    if (start == nullptr || coins == nullptr) {
        error = "the sample world's map has no start or no coins";
        return false;
    }
    world.content = test::LocalWorld::Content::SampleWorld;
    world.frameOption = "--sample-frame";
    world.mapComponent = test::SampleWorldIds::Screen::id(test::SampleWorldIds::Screen::Minimap);
    world.playerX = start->x;
    world.playerY = start->y;
    world.npcIndex = test::SampleWorldVillagerIndex;
    world.itemX = coins->x;
    world.itemY = coins->y;
    return true;
}

struct TrialObserved {
    explicit TrialObserved(const TrialWorld& trialWorld) : world(trialWorld) {}
    const TrialWorld world;
    std::mutex mutex;
    Phase phase = Phase::Loading;
    bool inGame = false;
    // The minimap's box on the canvas, the build's floor tint and the
    // walk destination.
    std::int32_t mapX = -1;
    std::int32_t mapY = -1;
    tarnwick::FloorTint tint;
    std::int32_t destinationX = 0;
    std::int32_t destinationY = 0;
    std::int32_t framesReady = 0;
    std::pair<int, int> clickWindow{-1, -1};
};

class MinimapTrialClient final : public tarnwick::Client {
public:
    MinimapTrialClient(ErrorReporter& reporter, TrialObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        Client::tick();
        // The palette from a known seed before the region is built, as
        // regionminimap builds it.
        if (m_loginStarted && !m_paletteSet && gameState() == GameStateLoggingIn) {
            SetLcgSeed(test::SampleMinimapPaletteSeed);
            tarnwick::Rasteriser3D::setBrightness(test::SampleMinimapBrightness);
            m_paletteSet = true;
        }
        if (!m_loginStarted && gameState() == GameStateTitleScreen && loadingStage() == 160 &&
            loginCredentials() != nullptr) {
            loginInput().loginName = "Map Player";
            loginInput().password = "map secret";
            (void)loginCredentials()->setKind(tarnwick::LoginCredentials::KindPassword,
                                              "Map Player", "map secret");
            setGameState(GameStateLoggingIn);
            m_loginStarted = true;
        }
        const std::lock_guard lock(m_observed.mutex);
        m_observed.inGame = gameState() == GameStateInGame && scene() != nullptr;
        if (!m_observed.inGame) return;
        setCameraAngles(CameraPitch, m_observed.phase == Phase::Turned ? TurnedYaw : ClickYaw);
        m_observed.destinationX = serverView().destinationX;
        m_observed.destinationY = serverView().destinationY;
        const TrialWorld& world = m_observed.world;
        const tarnwick::ComponentHandle& map = getComponent(world.mapComponent);
        const std::shared_ptr<tarnwick::Npc> npc = getNpc(world.npcIndex);
        const bool ready = map && npc && npc->isVisible() &&
                           !groundItems(0, world.itemX, world.itemY).empty() &&
                           minimap().renderedLevel() == 0;
        if (!ready) {
            m_observed.framesReady = 0;
            return;
        }
        // The component's place on the canvas: its own within its parents'.
        m_observed.mapX = 0;
        m_observed.mapY = 0;
        for (const tarnwick::Component* at = map.get(); at != nullptr;) {
            m_observed.mapX += at->x;
            m_observed.mapY += at->y;
            at = at->parentId == -1 ? nullptr : getComponent(at->parentId).get();
        }
        m_observed.tint = tarnwick::floorTint();
        m_observed.clickWindow = {
            test::WindowCoordinate(canvasViewport(), m_observed.mapX + Side / 2 + ClickRight, true),
            test::WindowCoordinate(canvasViewport(), m_observed.mapY + Side / 2 - ClickUp, false)};
        if (gameView().frameCounter != m_lastFrame) {
            m_lastFrame = gameView().frameCounter;
            ++m_observed.framesReady;
        }
        if (m_observed.phase == Phase::Loading && m_observed.framesReady >= SettleFrames)
            m_observed.phase = Phase::Turned;
    }

private:
    TrialObserved& m_observed;
    bool m_loginStarted = false;
    bool m_paletteSet = false;
    std::int32_t m_lastFrame = -1;
};

using MinimapSeam = test::TrialSeam<MinimapTrialClient, TrialObserved>;

// The presented canvas's pixels in the minimap's box (main thread, between
// two presents); empty when the canvas does not hold it.
std::vector<std::uint32_t> ReadMinimapBox(std::int32_t left, std::int32_t top) {
    const tarnwick::SoftwareFrame& frame = tarnwick::FramePresenter::getInstance().frontFrame();
    if (left < 0 || top < 0 || frame.canvasWidth < left + Side || frame.canvasHeight < top + Side ||
        frame.pixels.size() < static_cast<std::size_t>(frame.canvasWidth) * frame.canvasHeight) {
        return {};
    }
    std::vector<std::uint32_t> box;
    box.reserve(static_cast<std::size_t>(Side) * Side);
    for (std::int32_t y = top; y < top + Side; ++y) {
        for (std::int32_t x = left; x < left + Side; ++x)
            box.push_back(frame.pixels.data()[static_cast<std::size_t>(y) * frame.canvasWidth + x]);
    }
    return box;
}

// What regionminimap draws of the sample region for the client's tint and
// the yaw: 0 outside the disc.
std::vector<std::uint32_t> RegionMinimapFrame(const TrialWorld& world,
                                              const tarnwick::FloorTint& tint, std::int32_t yaw,
                                              std::int32_t flagX, std::int32_t flagY,
                                              std::string& error) {
    test::TempDir folder;
    const std::string file = folder.Path() + "/frame.png";
    test::ChildProgram::Options options;
    options.arguments = {REGIONMINIMAP_PROGRAM,
                         world.frameOption,
                         file,
                         std::to_string(tint.hueOffset),
                         std::to_string(tint.lightnessOffset),
                         std::to_string(yaw)};
    if (flagX != 0) {
        options.arguments.push_back(std::to_string(flagX));
        options.arguments.push_back(std::to_string(flagY));
    }
    const std::unique_ptr<test::ChildProgram> program = test::ChildProgram::Start(options, error);
    if (!program) return {};
    const std::optional<int> code = program->WaitForExit(60s);
    if (code != 0) {
        error = "regionminimap failed: " + program->Output();
        return {};
    }
    return test::PngArgb(test::ReadFileBytes(file), Side, Side);
}

// Pixels inside the disc (the drawn frame's non-zero ones) that differ.
struct Comparison {
    std::size_t compared = 0;
    std::size_t differing = 0;
    std::string first;
};

Comparison Compare(const std::vector<std::uint32_t>& shown,
                   const std::vector<std::uint32_t>& expected) {
    Comparison result;
    for (std::size_t i = 0; i < expected.size() && i < shown.size(); ++i) {
        if (expected[i] == 0) continue;
        ++result.compared;
        if (shown[i] == expected[i]) continue;
        if (result.differing++ < 3) {
            char text[96];
            std::snprintf(text, sizeof text, "(%zu, %zu) %08x where regionminimap has %08x; ",
                          i % Side, i / Side, shown[i], expected[i]);
            result.first += text;
        }
    }
    return result;
}

void RunMinimapTrial(const TrialWorld& trialWorld) {
    test::ApplicationEnvironment environment;
    std::string error;
    test::LocalWorld::Options worldOptions;
    worldOptions.content = trialWorld.content;
    // The frame drawn beside it has the villager on its post.
    worldOptions.villagerStill = true;
    auto world = test::LocalWorld::Start(worldOptions, error);
    ASSERT_NE(world, nullptr) << error;
    const std::int32_t walkX = trialWorld.walkX();
    const std::int32_t walkY = trialWorld.walkY();

    ErrorReporter reporter;
    TrialObserved observed(trialWorld);
    MinimapSeam::reporter = &reporter;
    MinimapSeam::observed = &observed;
    const auto waitForPhase = [&](Phase phase) {
        return test::WaitUntil(TrialPatience, [&] {
            const std::lock_guard lock(observed.mutex);
            return observed.phase == phase;
        });
    };
    const auto moveTo = [&](Phase phase) {
        const std::lock_guard lock(observed.mutex);
        observed.phase = phase;
        observed.framesReady = 0;
    };
    const auto settled = [&] {
        return test::WaitUntil(TrialPatience, [&] {
            const std::lock_guard lock(observed.mutex);
            return observed.framesReady >= SettleFrames;
        });
    };
    // Reads the canvas until its box equals the expected frame (a frame
    // drawn before the change may still be shown); the last comparison.
    const auto shownAs = [&](const std::vector<std::uint32_t>& expected) {
        Comparison last;
        for (int read = 0; read < FrameReads; ++read) {
            VethraClient* const app = MinimapSeam::app.load();
            if (app == nullptr) break;
            std::int32_t left = -1;
            std::int32_t top = -1;
            {
                const std::lock_guard lock(observed.mutex);
                left = observed.mapX;
                top = observed.mapY;
            }
            std::vector<std::uint32_t> shown;
            app->RunOnMainThreadAndWait(
                [&shown, left, top](Application&) { shown = ReadMinimapBox(left, top); });
            last = Compare(shown, expected);
            if (!shown.empty() && last.differing == 0) break;
            std::this_thread::sleep_for(100ms);
        }
        return last;
    };

    Comparison turned;
    Comparison flagged;
    std::string frameError;
    std::thread watcher([&] {
        if (!waitForPhase(Phase::Turned) || !settled()) {
            ADD_FAILURE() << "never in game with the minimap, the NPC and the ground item";
        } else {
            tarnwick::FloorTint tint;
            {
                const std::lock_guard lock(observed.mutex);
                tint = observed.tint;
            }
            const std::vector<std::uint32_t> expected =
                RegionMinimapFrame(trialWorld, tint, TurnedYaw, 0, 0, frameError);
            if (!expected.empty()) turned = shownAs(expected);

            // North up, then a left click on the map.
            moveTo(Phase::Click);
            EXPECT_TRUE(settled());
            std::pair<int, int> point;
            {
                const std::lock_guard lock(observed.mutex);
                point = observed.clickWindow;
            }
            test::PostWindowEvent(MinimapSeam::app,
                                  test::MotionEvent(0, point.first, point.second));
            std::this_thread::sleep_for(200ms);
            test::PostWindowEvent(MinimapSeam::app,
                                  test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT,
                                                    point.first, point.second));
            std::this_thread::sleep_for(200ms);
            test::PostWindowEvent(MinimapSeam::app,
                                  test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT,
                                                    point.first, point.second));
            EXPECT_TRUE(world->GameServer().waitForClientPacket(WalkClickPacket, 60000))
                << "no walk packet after the click";
            EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
                const std::lock_guard lock(observed.mutex);
                return observed.destinationX == walkX;
            })) << "the walk destination never became the clicked tile";
            moveTo(Phase::Flag);
            EXPECT_TRUE(settled());
            const std::vector<std::uint32_t> withFlag =
                RegionMinimapFrame(trialWorld, tint, ClickYaw, walkX, walkY, frameError);
            if (!withFlag.empty()) flagged = shownAs(withFlag);
        }
        moveTo(Phase::Done);
        test::PostWindowEvent(MinimapSeam::app, test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });

    const int code =
        test::RunTrialProgram<MinimapSeam::app, MinimapSeam::MakeClient>(world->SettingsFile());
    watcher.join();
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(frameError.empty()) << frameError;

    // The disc's every pixel, as regionminimap draws it.
    const double disc = 3.14159 * (Side / 2.0) * (Side / 2.0);
    EXPECT_GT(static_cast<double>(turned.compared), disc * 0.95);
    EXPECT_EQ(turned.differing, 0u) << turned.first;
    EXPECT_GT(static_cast<double>(flagged.compared), disc * 0.95);
    EXPECT_EQ(flagged.differing, 0u) << flagged.first;

    // The server's capture: one walk by minimap click to the tile clicked.
    std::vector<test::ClientPacketRecord> walks;
    for (const test::ClientPacketRecord& packet : world->GameServer().clientPackets())
        if (packet.type == WalkClickPacket) walks.push_back(packet);
    ASSERT_EQ(walks.size(), 1u);
    const test::DecodedClientPacket walk = test::DecodeClientPacket(WalkClickPacket, walks[0].body);
    ASSERT_EQ(walk.error, "");
    EXPECT_EQ(walk.number("x"), test::SampleRegionBaseX + walkX);
    EXPECT_EQ(walk.number("y"), test::SampleRegionBaseY + walkY);
    EXPECT_EQ(walk.number("mod"), 0);
    EXPECT_EQ(walk.number("offsetX"), ClickRight);
    EXPECT_EQ(walk.number("offsetY"), 256 - ClickUp);
    EXPECT_EQ(walk.number("yaw"), ClickYaw);
    EXPECT_EQ(walk.number("fineX"), trialWorld.playerX * 128 + 64);
    EXPECT_EQ(walk.number("fineY"), trialWorld.playerY * 128 + 64);
    EXPECT_EQ(walk.number("check0"), 57);
    EXPECT_EQ(walk.number("check3"), 89);
    EXPECT_EQ(walk.number("check4"), 63);
}

TEST(MinimapTrialEndToEnd, TheMinimapMatchesTheRegionAndAClickWalks) {
    RunMinimapTrial(TestContentWorld());
}

// What scripts/run-client serves: the game screen's minimap in its side
// panel, over the village's textured floors.
TEST(MinimapTrialEndToEnd, TheSampleWorldsMinimapMatchesItsRegionAndAClickWalks) {
    TrialWorld world;
    std::string error;
    ASSERT_TRUE(SampleWorldTrialWorld(world, error)) << error;
    RunMinimapTrial(world);
}

}  // namespace
}  // namespace minimaptrial
}  // namespace mrth
