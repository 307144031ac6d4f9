// The sample world's world map as a new user meets it, in process under
// Xvfb: signed in through the title, the player stands in the village and
// the world-map window the server opened shows its loading bar, then the
// area around the player, over a corner of the view that leaves the player
// and the villager in sight. The map component on the presented canvas then
// equals, pixel for pixel, the view worldmapinfo --view writes of the same
// area for a player on its origin (tools/sampleworld/tests/golden/
// village-view.png, drawn with the same palette seed and brightness). The
// pointer on the well runs the hover script, whose status line names it;
// a double click on the map reaches the game server as packet 59 with the
// tile under the pointer; a drag pans the map.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/LcgRandom.h"
#include "gameserver/ClientPacketFields.h"
#include "localworld/LocalWorld.h"
#include "pixtestcard/TestCard.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/GameViewState.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/worldmap/WorldMap.h"
#include "tarnwick/morvith3/worldmap/WorldMapAreaData.h"
#include "tarnwick/morvith3/worldmap/SquareImageCache.h"
#include "tarnwick/morvith3/worldmap/WorldMapElement.h"
#include "testsupport/FileBytes.h"
#include "vethraclient/VethraClient.h"
#include "vethraclient/tests/ProgramTrialSupport.h"
#include "vethraclient/tests/TestEnvironment.h"
#include "vethraclient/tests/TitleRoadSupport.h"
#include "web/ClientPreferences.h"
#include "web/ErrorReporter.h"
#include "worldmapinfo/WorldMapRig.h"

namespace mrth {
// Its own namespace: the trials share one unity build.
namespace worldmaptrial {
namespace {

using namespace std::chrono_literals;
using MapIds = test::SampleWorldIds::WorldMap;

constexpr auto TrialPatience = 120s;
constexpr std::int32_t LocalIndex = 1;
constexpr int WorldMapViewPacket = 59;
constexpr const char* GoldenPath = "/tools/sampleworld/tests/golden/village-view.png";
// Frames drawn with the map loaded before its box is read.
constexpr std::int32_t SettledFrames = 10;
constexpr int FrameReads = 40;
// Levels a channel may differ by.
constexpr std::int32_t ChannelTolerance = 0;
// The brightness preference whose exponent is WorldMapCardBrightness:
// (100 - 40) * 0.005 + 0.5 = 0.8.
constexpr std::int32_t TrialBrightness = 40;
// The double click: 5.5 tiles right of and 3.5 above the map's centre at
// the area's zoom (4 pixels a tile), the tile 5 east and 3 north of the
// player's.
constexpr std::int32_t PixelsPerTile = 4;
constexpr std::int32_t ClickRight = 5 * PixelsPerTile + PixelsPerTile / 2;
constexpr std::int32_t ClickUp = 3 * PixelsPerTile + PixelsPerTile / 2;
constexpr std::int32_t ClickTilesEast = 5;
constexpr std::int32_t ClickTilesNorth = 3;
// The drag: 40 pixels left, the map 10 tiles east.
constexpr std::int32_t DragPixels = 40;

struct MapObserved {
    std::mutex mutex;
    test::TitleView title;
    bool paletteSet = false;
    // The map component's box on the canvas, once the map has loaded.
    bool loaded = false;
    bool sawLoadingBar = false;
    std::int32_t mapX = -1, mapY = -1;
    std::int32_t framesLoaded = 0;
    // The player's tile and the map's centre (display tile); window pixels
    // of the well's label (just under its anchor) and of the click point.
    tarnwick::Coord player;
    std::int32_t centreX = 0, centreY = 0;
    std::pair<int, int> wellPoint{-1, -1};
    std::pair<int, int> clickPoint{-1, -1};
    std::string status;
    // Whether the player and the villager are drawn in the view, and
    // whether the window lies over any of their anchors (head, middle,
    // feet).
    bool actorsInView = false;
    bool actorCovered = false;
};

class MapClient final : public tarnwick::Client {
public:
    MapClient(ErrorReporter& reporter, MapObserved& observed)
        : Client(reporter), m_observed(observed) {}
    void tick() override {
        // The brightness the view's golden was drawn with, from the start:
        // the textures, the presenter and the rasteriser all take it.
        if (!m_brightnessSet && clientPreferences() != nullptr) {
            clientPreferences()->brightness().set(TrialBrightness, tarnwick::Notify::Yes);
            m_brightnessSet = true;
        }
        Client::tick();
        const std::lock_guard lock(m_observed.mutex);
        test::ObserveTitle(*this, m_observed.title);
        if (gameState() != GameStateInGame || scene() == nullptr) return;
        observeMap();
    }

private:
    std::pair<int, int> window(std::int32_t x, std::int32_t y) const {
        return {test::WindowCoordinate(canvasViewport(), x, true),
                test::WindowCoordinate(canvasViewport(), y, false)};
    }
    void observeMap() {
        const tarnwick::ComponentHandle& root = getComponent(MapIds::id(MapIds::Root));
        const tarnwick::ComponentHandle& map = getComponent(MapIds::id(MapIds::Map));
        const tarnwick::ComponentHandle& status = getComponent(MapIds::id(MapIds::Status));
        const std::shared_ptr<tarnwick::Player> player = getPlayer(LocalIndex);
        if (!root || !map || !status || !player) return;
        m_observed.status = status->text;
        // The window's root lies in the screen's root, at the canvas's
        // corner.
        m_observed.mapX = root->x + map->x;
        m_observed.mapY = root->y + map->y;
        m_observed.clickPoint = window(m_observed.mapX + MapIds::MapWidth / 2 + ClickRight,
                                       m_observed.mapY + MapIds::MapHeight / 2 - ClickUp);
        m_observed.player = tarnwick::Coord(0, (player->m_fineX >> 7) + regionBaseX(),
                                            (player->m_fineY >> 7) + regionBaseY());
        observeCover(*root, *player);
        tarnwick::WorldMap& worldMap = this->worldMap();
        const bool loaded = worldMap.isLoaderReady() && worldMap.areaData() != nullptr &&
                            worldMap.areaData()->isLoaded();
        m_observed.sawLoadingBar |= !loaded;
        m_observed.loaded = loaded;
        if (!loaded) return;
        m_observed.centreX = worldMap.getCentreX();
        m_observed.centreY = worldMap.getCentreY();
        for (const auto& [id, elements] : worldMap.areaData()->getElementTable()) {
            if (id != MapIds::WellElement || elements.empty()) continue;
            m_observed.wellPoint =
                window(elements.front()->m_screenX, elements.front()->m_screenY + 2);
        }
        if (gameView().frameCounter != m_lastFrame) {
            m_lastFrame = gameView().frameCounter;
            ++m_observed.framesLoaded;
        }
        if (!m_paletteSet && m_observed.framesLoaded >= SettledFrames) repaint();
    }
    void observeCover(const tarnwick::Component& root, const tarnwick::Player& player) {
        const std::shared_ptr<tarnwick::Npc> villager = getNpc(test::SampleWorldVillagerIndex);
        if (!villager) return;
        const tarnwick::GameViewState& view = gameView();
        // Anchors are view pixels; the window's root lies in the screen's
        // root, whose origin is the canvas's.
        const auto covered = [&](std::int32_t x, std::int32_t y) {
            x += view.viewX;
            y += view.viewY;
            return x >= root.x && x < root.x + root.width && y >= root.y &&
                   y < root.y + root.height;
        };
        bool inView = true;
        bool anyCovered = false;
        for (const tarnwick::Actor* actor : {static_cast<const tarnwick::Actor*>(&player),
                                             static_cast<const tarnwick::Actor*>(villager.get())}) {
            const tarnwick::EntityAnchors anchors = getActorAnchors(*actor);
            inView &= anchors.valid;
            anyCovered |= covered(anchors.topX, anchors.topY) ||
                          covered(anchors.middleX, anchors.middleY) ||
                          covered(anchors.bottomX, anchors.bottomY);
        }
        m_observed.actorsInView = inView;
        m_observed.actorCovered = anyCovered;
    }
    // Once the region and the map have settled (the frame presenter builds
    // its palette again after a login, from the shared generator's next
    // draw), the palette, the textures' pixels and the map's squares are
    // made again from the seed the golden was drawn with.
    void repaint() {
        SetLcgSeed(test::WorldMapCardPaletteSeed);
        tarnwick::Rasteriser3D::setBrightness(test::WorldMapCardBrightness);
        if (const auto& textures = tarnwick::Rasteriser3D::getTextureProvider())
            textures->setBrightness(test::WorldMapCardBrightness);
        tarnwick::SquareImageCache::instance().clear();
        m_paletteSet = true;
        m_observed.paletteSet = true;
        m_observed.framesLoaded = 0;
    }

    MapObserved& m_observed;
    bool m_brightnessSet = false;
    bool m_paletteSet = false;
    std::int32_t m_lastFrame = -1;
};

using MapSeam = test::TrialSeam<MapClient, MapObserved>;

// The presented canvas's pixels in the map's box (main thread, between
// two presents), opaque; empty when the canvas does not hold it.
std::vector<std::uint32_t> ReadMapBox(std::int32_t left, std::int32_t top) {
    const tarnwick::SoftwareFrame& frame = tarnwick::FramePresenter::getInstance().frontFrame();
    if (left < 0 || top < 0 || frame.canvasWidth < left + MapIds::MapWidth ||
        frame.canvasHeight < top + MapIds::MapHeight ||
        frame.pixels.size() < static_cast<std::size_t>(frame.canvasWidth) * frame.canvasHeight) {
        return {};
    }
    std::vector<std::uint32_t> box;
    box.reserve(static_cast<std::size_t>(MapIds::MapWidth) * MapIds::MapHeight);
    for (std::int32_t y = top; y < top + MapIds::MapHeight; ++y) {
        for (std::int32_t x = left; x < left + MapIds::MapWidth; ++x) {
            box.push_back(
                0xFF000000u |
                frame.pixels.data()[static_cast<std::size_t>(y) * frame.canvasWidth + x]);
        }
    }
    return box;
}

struct Comparison {
    std::size_t differing = 0;
    std::int32_t largest = 0;  // channel difference
    std::string first;
};

std::int32_t ChannelDifference(std::uint32_t a, std::uint32_t b) {
    std::int32_t largest = 0;
    for (const int shift : {0, 8, 16}) {
        const auto ca = static_cast<std::int32_t>((a >> shift) & 0xFF);
        const auto cb = static_cast<std::int32_t>((b >> shift) & 0xFF);
        largest = std::max(largest, std::abs(ca - cb));
    }
    return largest;
}

Comparison Compare(const std::vector<std::uint32_t>& shown,
                   const std::vector<std::uint32_t>& expected) {
    Comparison result;
    if (shown.size() != expected.size()) {
        result.differing = expected.size();
        result.first = "the canvas does not hold the map's box";
        return result;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::int32_t difference = ChannelDifference(shown[i], expected[i]);
        result.largest = std::max(result.largest, difference);
        if (difference <= ChannelTolerance) continue;
        if (result.differing++ < 3) {
            char text[96];
            std::snprintf(text, sizeof text, "(%zu, %zu) %08x where the golden has %08x; ",
                          i % MapIds::MapWidth, i / MapIds::MapWidth, shown[i], expected[i]);
            result.first += text;
        }
    }
    return result;
}

TEST(WorldMapTrial, TheWindowShowsTheVillageNamesTheWellAndSendsADoubleClick) {
    test::ApplicationEnvironment environment;
    std::string error;
    test::LocalWorld::Options options;
    options.content = test::LocalWorld::Content::SampleWorld;
    auto world = test::LocalWorld::Start(options, error);
    ASSERT_NE(world, nullptr) << error;
    const std::vector<std::uint32_t> golden =
        test::PngArgb(test::ReadFileBytes(std::string(MRTH_SOURCE_DIR) + GoldenPath),
                      MapIds::MapWidth, MapIds::MapHeight);
    ASSERT_EQ(golden.size(), static_cast<std::size_t>(MapIds::MapWidth * MapIds::MapHeight));

    ErrorReporter reporter;
    MapObserved observed;
    MapSeam::reporter = &reporter;
    MapSeam::observed = &observed;
    const auto look = test::LockedReader(observed);
    const auto view = [&] { return look([](MapObserved& o) { return o.title; }); };
    const auto post = [](SDL_Event event) { test::PostWindowEvent(MapSeam::app, event); };
    const test::TitleRoad road(post, view);

    Comparison shown;
    bool sawLoadingBar = false;
    bool actorsInView = false;
    bool actorCovered = true;
    std::string status;
    tarnwick::Coord player;
    std::int32_t centreBefore = 0;
    std::int32_t centreAfter = 0;
    std::thread watcher([&] {
        EXPECT_TRUE(road.WaitForState(tarnwick::LoginScreen::StartState)) << view().lines;
        EXPECT_TRUE(road.SignInWithSteam()) << view().lines;
        post(test::MotionEvent(0, -40, -40));
        const bool settled = test::WaitUntil(TrialPatience, [&] {
            return look([](MapObserved& o) {
                return o.paletteSet && o.framesLoaded >= SettledFrames;
            });
        });
        EXPECT_TRUE(settled) << "the world map never loaded; game state " << view().gameState;
        if (settled) {
            // A frame drawn before the map settled may still be shown.
            for (int read = 0; read < FrameReads; ++read) {
                VethraClient* const app = MapSeam::app.load();
                if (app == nullptr) break;
                const auto [left, top] =
                    look([](MapObserved& o) { return std::pair{o.mapX, o.mapY}; });
                std::vector<std::uint32_t> box;
                app->RunOnMainThreadAndWait(
                    [&box, left, top](Application&) { box = ReadMapBox(left, top); });
                shown = Compare(box, golden);
                if (shown.differing == 0) break;
                std::this_thread::sleep_for(100ms);
            }
            sawLoadingBar = look([](MapObserved& o) { return o.sawLoadingBar; });
            actorsInView = look([](MapObserved& o) { return o.actorsInView; });
            actorCovered = look([](MapObserved& o) { return o.actorCovered; });
            player = look([](MapObserved& o) { return o.player; });

            // The pointer on the well's label, just under its anchor.
            const auto [wx, wy] = look([](MapObserved& o) { return o.wellPoint; });
            EXPECT_GE(wx, 0) << "the well is not on the map";
            post(test::MotionEvent(0, wx, wy));
            EXPECT_TRUE(test::WaitUntil(TrialPatience, [&] {
                return look([](MapObserved& o) { return o.status == "Well"; });
            }));
            status = look([](MapObserved& o) { return o.status; });

            // Two presses a moment apart on one point of the map.
            const auto [cx, cy] = look([](MapObserved& o) { return o.clickPoint; });
            post(test::MotionEvent(0, cx, cy));
            std::this_thread::sleep_for(100ms);
            for (int press = 0; press < 2; ++press) {
                post(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, cx, cy));
                std::this_thread::sleep_for(60ms);
                post(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, cx, cy));
                std::this_thread::sleep_for(60ms);
            }
            EXPECT_TRUE(world->GameServer().waitForClientPacket(WorldMapViewPacket, 60000))
                << "no packet 59 after the double click";

            // A drag to the left pans the map east.
            std::this_thread::sleep_for(600ms);
            centreBefore = look([](MapObserved& o) { return o.centreX; });
            post(test::ButtonEvent(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, cx, cy));
            for (int step = 1; step <= 4; ++step) {
                std::this_thread::sleep_for(50ms);
                post(test::MotionEvent(0, cx - step * DragPixels / 4, cy));
            }
            (void)test::WaitUntil(10s, [&] {
                return look([&](MapObserved& o) {
                    return o.centreX == centreBefore + DragPixels / PixelsPerTile;
                });
            });
            centreAfter = look([](MapObserved& o) { return o.centreX; });
            post(test::ButtonEvent(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, cx - DragPixels, cy));
        }
        post(test::WindowChange(0, SDL_WINDOWEVENT_CLOSE));
    });
    const int code =
        test::RunTrialProgram<MapSeam::app, MapSeam::MakeClient>(world->SettingsFile());
    watcher.join();
    EXPECT_EQ(code, 0);

    EXPECT_TRUE(sawLoadingBar) << "the map was there before its files";
    EXPECT_TRUE(actorsInView) << "the player or the villager is not in view";
    EXPECT_FALSE(actorCovered) << "the world map covers the player or the villager";
    EXPECT_EQ(shown.differing, 0u) << shown.first << "the largest difference " << shown.largest;
    EXPECT_EQ(status, "Well");
    std::vector<std::int64_t> coords;
    for (const test::ClientPacketRecord& packet : world->GameServer().clientPackets()) {
        if (packet.type != WorldMapViewPacket) continue;
        const test::DecodedClientPacket decoded =
            test::DecodeClientPacket(WorldMapViewPacket, packet.body);
        EXPECT_EQ(decoded.error, "");
        coords.push_back(decoded.number("coord"));
    }
    const tarnwick::Coord clicked(player.plane, player.x + ClickTilesEast,
                                  player.y + ClickTilesNorth);
    EXPECT_EQ(coords, std::vector<std::int64_t>{clicked.packed()})
        << "the player stood on " << player.toString();
    EXPECT_EQ(centreAfter - centreBefore, DragPixels / PixelsPerTile);
}

}  // namespace
}  // namespace worldmaptrial
}  // namespace mrth
