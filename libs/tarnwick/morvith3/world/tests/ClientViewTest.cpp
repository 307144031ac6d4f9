// The game view without a window: the viewport and its bars, the entities
// put into the scene in their order with stacked tile centres, roof
// hiding, the special area, the sky and fog transitions, and the overlay
// rules (overhead texts, health bars, hitsplats) over a real scene.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include "ClientScriptTestSupport.h"
#include "EntityTestSupport.h"
#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/FontWriter.h"
#include "cachebuilder/SpriteArchiveWriter.h"
#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/pix/FontGlyphs.h"
#include "tarnwick/morvith3/world/FontServices.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/OverlaySpriteCache.h"
#include "testsupport/FileBytes.h"
#include "core/StartupTables.h"
#include "ServerPacketTestSupport.h"
#include "gameserver/ServerPacketEncoder.h"
#include "tarnwick/morvith3/config/HealthBarType.h"
#include "tarnwick/morvith3/config/HitsplatType.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/Sprite.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"
#include "tarnwick/morvith3/world/Projectile.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {
namespace {

using entitytest::EntityFixture;
namespace sp = mrth::test::serverpacket;

// Checks how the game view is laid out, filled and painted, by driving a client without a window
// and reading back its state, its scene or the pixels of its software raster. Most tests place
// actors near one focus tile, draw a frame so that the camera is set, and then call the overlay
// passes directly. Pixel tests size the canvas first and clear the raster between the frame and
// the overlays, so that what remains comes from the overlays alone. Terrain grids and the tile
// corner table are shared between tests and are reset where used.
constexpr std::int32_t CentreFine = 50 * 128 + 64;

// Attached interfaces of fixed modes and sizes; draws are recorded as
// "id x y".
class RecordingAttachments final : public AttachedInterfaceHost {
public:
    // Id 9 stands for an attachment that has gone away, which the drawing pass has to skip.
    bool isLive(std::int32_t id) const override { return id != 9; }
    // Ids 1, 2 and 3 give modes 0, 1 and 2: centred, above and below the actor, as the attachment
    // test expects them.
    std::int32_t anchorMode(std::int32_t id) const override { return (id - 1) % 3; }
    void computeSize(std::int32_t, std::int32_t, std::int32_t, std::int32_t& width,
                     std::int32_t& height) const override {
        // The fixed size makes the centring offsets predictable: half of it is 10 across and 5
        // down.
        width = 20;
        height = 10;
    }
    void draw(std::int32_t id, std::int32_t x, std::int32_t y, const ViewRect&,
              ViewOverlayContext*) override {
        draws.push_back(std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    std::vector<std::string> draws;
};

class GameView : public EntityFixture {
protected:
    // The terrain grids outlive a client, so they are reset before each test; the scene gets four
    // planes of 104 by 104 tiles.
    GameView() {
        resetTerrainGrids();
        client->setScene(std::make_unique<Scene>(4, 104, 104, 25));
    }

    // Creates a player who stands still at a fine position. The first path step is set to the
    // matching tile, since x >> 7 divides by the 128 units of a tile: 6464 >> 7 is 50.
    std::shared_ptr<Player> player(std::int32_t index, std::int32_t x = CentreFine,
                                   std::int32_t y = CentreFine) {
        std::shared_ptr<Player> p = client->createPlayer(index);
        p->m_appearance = std::make_shared<PlayerAppearance>();
        p->m_fineX = x;
        p->m_fineY = y;
        p->m_pathX[0] = x >> 7;
        p->m_pathY[0] = y >> 7;
        return p;
    }
    // Adds an NPC on the focus tile. Its type is filled in as a local object and then copied into
    // a shared const one, so drawFirst has to be set before that copy.
    std::shared_ptr<Npc> npc(std::int32_t index, bool drawFirst) {
        std::shared_ptr<Npc> n = client->addActiveNpc(index);
        NpcType type;
        type.m_renderPriority = drawFirst;
        n->m_type = std::make_shared<const NpcType>(type);
        n->m_fineX = CentreFine;
        n->m_fineY = CentreFine;
        return n;
    }
    // A frame with the camera looking down at the local player's tile.
    void drawFrame() {
        CameraState& camera = client->viewCamera().state();
        camera.focusX = CentreFine;
        camera.focusY = CentreFine;
        camera.pitchBase = 300;
        client->drawScene(0, 0, 512, 334, nullptr);
    }
    // The same rectangle as drawFrame uses, so overlays drawn afterwards project into the view
    // that the camera was set up for.
    Client::OverlayView view() const { return {0, 0, 512, 334, nullptr}; }
};

TEST(GameViewport, ZoomBarsAndLimits) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        std::int16_t minZoom, maxZoom, minAspect, maxAspect;
        std::int32_t zoom, x, y, w, h;
    };
    // The first three zooms lie on a line from 256 at height 334 to 205 at height 434: for 384, 51
    // * 50 / 100 truncates to 25 and leaves 231. The bars follow from the clamped zoom. Too wide:
    // the view keeps 334 * 256 * 512 / (512 * 334) = 256 columns and starts at (2000 - 256) / 2 =
    // 872. Too tall: 900 * 300 * 334 / (250 * 512) gives 704 rows, starting at (1000 - 704) / 2 =
    // 148.
    const Case cases[] = {
        {"334 high", 512, 334, 1, 32767, 1, 32767, 256, 0, 0, 512, 334},
        {"434 high", 700, 434, 1, 32767, 1, 32767, 205, 0, 0, 700, 434},
        {"384 high", 600, 384, 1, 32767, 1, 32767, 231, 0, 0, 600, 384},
        {"no size", 0, -5, 1, 32767, 1, 32767, 256, 0, 0, 1, 1},
        // Too wide: the zoom needed passes the maximum, bars left and right.
        {"too wide", 2000, 334, 1, 256, 512, 32767, 256, 872, 0, 256, 334},
        // Too tall: the zoom needed is under the minimum, bars above and below.
        {"too tall", 300, 1000, 250, 32767, 1, 900, 250, 0, 148, 300, 704},
        {"zero limits", 512, 334, 0, 0, 0, 0, 1, 0, 0, 512, 334},
        {"widest limits", 2000, 1000, 32767, 32767, 32767, 32767, 32767, 234, 0, 1532, 1000},
    };
    ErrorReporter reporter;
    Client client(reporter);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One client serves all cases and keeps its limits between them, so each case writes all
        // four before the viewport is computed.
        GameViewState& view = client.gameView();
        view.minZoom = c.minZoom;
        view.maxZoom = c.maxZoom;
        view.minAspect = c.minAspect;
        view.maxAspect = c.maxAspect;
        client.setGameViewport(0, 0, c.width, c.height, false);
        EXPECT_EQ(view.zoom, c.zoom);
        EXPECT_EQ(view.viewX, c.x);
        EXPECT_EQ(view.viewY, c.y);
        EXPECT_EQ(view.viewWidth, c.w);
        EXPECT_EQ(view.viewHeight, c.h);
        // The zoom has to stay positive even with limits of 0, where it ends at 1.
        EXPECT_GT(view.zoom, 0);
    }
}

// All actors stand at the centre of one tile, where the first one added wins and later ones record
// it in m_stacked. Each case removes the previous winner, so the table walks down the adding
// order: local player, priority player, draw-first NPCs, other players. The plain NPC comes after
// all of them and so names the winner.
TEST_F(GameView, StackedActorsAndAddingOrder) {
    constexpr std::int32_t Priority = 7;
    constexpr std::int32_t Other = 9;
    constexpr std::int32_t DrawFirstNpc = 3;
    constexpr std::int32_t LateNpc = 4;
    struct Case {
        const char* name;
        bool localShown;
        bool priority;
        bool drawFirst;
        bool other;
        StackedActor winner;
    };
    const Case cases[] = {
        {"local first", true, true, true, true, {1, LocalIndex}},
        {"then the priority player", false, true, true, true, {1, Priority}},
        {"then draw-first NPCs", false, false, true, true, {0, DrawFirstNpc}},
        {"then the other players", false, false, false, true, {1, Other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh client drops the actors of the previous case, and with them the scene that the
        // fixture's constructor had set, so the scene is made again.
        resetClient();
        client->setScene(std::make_unique<Scene>(4, 104, 104, 25));
        player(LocalIndex);
        if (c.priority) player(Priority);
        if (c.other) player(Other);
        // The list names all three indices even when a case created no such player, so the frame
        // also has to cope with active indices that have nobody behind them.
        client->setActivePlayers(std::vector<std::int32_t>{LocalIndex, Priority, Other});
        // Hiding the local player takes it out of the contest although it still exists and stands
        // on the tile.
        client->gameView().localPlayerShown = c.localShown ? 1 : 0;
        client->setPriorityPlayer(c.priority ? Priority : -1);
        if (c.drawFirst) npc(DrawFirstNpc, true);
        std::shared_ptr<Npc> late = npc(LateNpc, false);
        drawFrame();
        EXPECT_EQ(late->m_stacked.kind, c.winner.kind);
        EXPECT_EQ(late->m_stacked.index, c.winner.index);
        // Kind 1 means that the index is a player's and 0 that it is an NPC's; the winner itself
        // must point at nobody, which is index -1.
        const auto winnerStacked = c.winner.kind == 1 ? client->getPlayer(c.winner.index)->m_stacked
                                                      : client->getNpc(c.winner.index)->m_stacked;
        EXPECT_EQ(winnerStacked.index, -1);
    }
}

TEST_F(GameView, ManyPlayersStandingGetReducedDetail) {
    std::vector<std::int32_t> active;
    for (std::int32_t i = 1; i <= 201; ++i) {
        // The remainder spreads the players over 90 columns from tile 10 on; player 100, for
        // example, lands on tile 10 + 10 = 20.
        std::shared_ptr<Player> p = player(i, 10 * 128 + (i % 90) * 128, 20 * 128);
        p->m_standAnim = 5;
        // Player 100 has a movement animation that differs from its standing one, so it counts as
        // moving and keeps full detail in the crowd.
        p->m_movementAnim = i == 100 ? 6 : 5;
        active.push_back(i);
    }
    client->setActivePlayers(active);
    drawFrame();
    // The local player is exempt from the reduction, however many others are active.
    EXPECT_FALSE(client->getPlayer(LocalIndex)->m_lowDetail);
    EXPECT_TRUE(client->getPlayer(50)->m_lowDetail);
    EXPECT_FALSE(client->getPlayer(100)->m_lowDetail);

    // With 200 active players the limit is no longer passed. Player 50 gets its detail back, which
    // shows that the flag is worked out anew by each frame and does not stick.
    active.resize(200);
    client->setActivePlayers(active);
    drawFrame();
    EXPECT_FALSE(client->getPlayer(50)->m_lowDetail);
}

TEST_F(GameView, FutureProjectileStaysUndrawn) {
    auto projectile =
        std::make_shared<Projectile>(1, 0, CentreFine, CentreFine, 0, 100, 200, 0, 0, 0, 0);
    client->setCycleCount(50);
    // The projectile starts at cycle 100. The call returns false both before and after that, so
    // its result does not tell whether anything was drawn; the scene's entity count does.
    EXPECT_FALSE(client->updateProjectile(projectile, 1));
    EXPECT_EQ(client->scene()->entityCount(), 0);
    client->setCycleCount(100);
    EXPECT_FALSE(client->updateProjectile(projectile, 1));
    EXPECT_EQ(client->scene()->entityCount(), 1);
}

TEST(GameViewServices, SpecialArea) {
    struct Case {
        std::int32_t x, y;
        bool inside;
    };
    // Several cases sit on either side of an edge: x 3053 is inside and 3052 outside, 3156 inside
    // and 3157 outside. The tile (3140, 3060) lies within those outer bounds and is still
    // excluded, while (3138, 3062) is not, so the area has a piece cut out of it. The two tiles at
    // y 9500 test a second, separate rectangle.
    const Case cases[] = {{3140, 3060, false}, {3100, 3060, true}, {3053, 3056, true},
                          {3052, 3056, false}, {3138, 3062, true}, {3100, 9500, true},
                          {3119, 9500, false}, {3156, 3136, true}, {3157, 3100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(Client::isSpecialAreaTile(c.x, c.y), c.inside);
    }
}

TEST_F(GameView, RoofScanAlongEachAxis) {
    struct Case {
        const char* name;
        std::int32_t cameraTileX, cameraTileY;
        std::int32_t roofX, roofY;
        std::int32_t plane;
    };
    // The player stands on (50, 50); a roof on the walked line hides the
    // planes above the player's.
    const Case cases[] = {
        {"along x", 40, 50, 45, 50, 0},           {"along y", 50, 40, 50, 45, 0},
        {"diagonal", 40, 40, 45, 45, 0},          {"beside the x line", 40, 50, 45, 52, 3},
        {"behind the camera", 40, 50, 38, 50, 3},
    };
    // One player serves all cases; the camera and the roof are what change.
    player(LocalIndex);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The roof flag of the previous case would otherwise stay in the shared grids and hide
        // planes in this one.
        resetTerrainGrids();
        tileFlags().set(0, c.roofX, c.roofY, TileRoof);
        CameraState& camera = client->viewCamera().state();
        // The camera is put at a tile's centre: 40 * 128 + 64 = 5184, which lies in tile 40. The
        // scan walks from there to the player on tile 50, so a roof on tile 45 is met and one on
        // tile 38 is not.
        camera.x = c.cameraTileX * 128 + 64;
        camera.y = c.cameraTileY * 128 + 64;
        camera.pitch = 200;
        // Plane 0 is the player's own, so nothing above it is shown; 3 leaves all four planes
        // visible.
        EXPECT_EQ(client->getTopVisiblePlaneScan(), c.plane);
    }
}

// Head icons come from the image of file 0 of the sprite archive's group;
// the cache keeps only what loaded.
TEST(GameViewServices, NpcHeadIconsLoadFromTheSpriteArchive) {
    // The two images share a 3 by 3 frame but cover 2 by 1 and 1 by 3 pixels, so that a mixed-up
    // index or a swapped width and height shows in the sizes.
    mrth::test::SpriteArchiveLayout layout;
    layout.fullWidth = 3;
    layout.fullHeight = 3;
    layout.palette = {0x123456};
    layout.images.push_back({0, 0, 2, 1, {1, 1}, {}, false, -1});
    layout.images.push_back({0, 0, 1, 3, {1, 0, 1}, {}, false, -1});
    mrth::test::InMemoryArchive sprites({{5, 0, mrth::test::EncodeSpriteArchive(layout)}}, 8,
                                        ArchiveOptions{});
    struct Case {
        const char* name;
        Archive* archive;
        std::int32_t group;
        std::int32_t index;
        std::int32_t width;  // 0: none
        std::int32_t height;
    };
    const Case cases[] = {
        {"first image", &sprites.archive(), 5, 0, 2, 1},
        {"second image", &sprites.archive(), 5, 1, 1, 3},
        {"past the images", &sprites.archive(), 5, 2, 0, 0},
        {"negative index", &sprites.archive(), 5, -1, 0, 0},
        {"missing group", &sprites.archive(), 6, 0, 0, 0},
        {"no archive", nullptr, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<const Sprite> icon = loadNpcHeadIcon(c.archive, c.group, c.index);
        // An index or group that does not exist, and a null archive, have to come back as a null
        // icon; there is no size to compare then.
        if (c.width == 0) {
            EXPECT_EQ(icon, nullptr);
            continue;
        }
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->m_width, c.width);
        EXPECT_EQ(icon->m_height, c.height);
    }

    OverlaySpriteCache cache;
    // The loader captures the archive by reference, so the archive has to outlive the cache;
    // declaring it earlier in the test ensures that.
    cache.setLoader([&](std::int32_t group, std::int32_t index) {
        return loadNpcHeadIcon(&sprites.archive(), group, index);
    });
    EXPECT_NE(cache.get(5, 1), nullptr);
    EXPECT_EQ(cache.get(6, 0), nullptr);
    // Two lookups leave one entry, because the failed load of group 6 is not remembered.
    EXPECT_EQ(cache.size(), 1u);
}

TEST(GameViewServices, SkyAndFogReadTheTileOfTheEnvironmentTables) {
    resetTerrainGrids();
    resetTileCornerTable();
    // Tiles are numbered plane first, then x, then y: plane 1, x 20, y 30 gives (104 + 20) * 104 +
    // 30 = 12926. The environment value below is set for the same tile by its three coordinates.
    const std::int32_t tile = (1 * 104 + 20) * 104 + 30;
    TileCornerTable()[static_cast<std::size_t>(tile)] = {255.0f, 51.0f, 0.0f, 1.0f};
    environmentValues().set(1, 20, 30, 12);
    struct Case {
        const char* name;
        bool environment;
        std::int32_t tile;
        std::array<float, 4> colour;
        float fogStart;
    };
    // Table colours run to 255 and come back as fractions, so 51 becomes 0.2, while alpha stays 1.
    // A valid tile without values has fog start 0, which differs from the fallback of 7 used
    // without environment data or past the last tile, index 4 * 104 * 104.
    const Case cases[] = {
        {"the tile's own values", true, tile, {1.0f, 0.2f, 0.0f, 1.0f}, 12.0f},
        {"a tile without values", true, tile + 1, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f},
        {"no environment data", false, tile, {0.0f, 0.0f, 0.0f, 1.0f}, 7.0f},
        {"outside the region", true, 4 * 104 * 104, {0.0f, 0.0f, 0.0f, 1.0f}, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<float, 4> colour = Client::environmentSkyColour(c.environment, c.tile);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(colour[i], c.colour[i]);
        EXPECT_FLOAT_EQ(Client::environmentFogStart(c.environment, c.tile), c.fogStart);
    }
    // Both tables are shared, so the values set above are removed again before other tests read
    // them.
    resetTerrainGrids();
    resetTileCornerTable();
}

TEST(GameViewServices, TransitionsTakeSixHundredMilliseconds) {
    FogTransition fog;
    // The fog moves in a straight line from its initial 7 to 17, so after 300 of the 600
    // milliseconds it stands at 7 + 10 / 2 = 12.
    fog.setStartDistance(1000, 17.0f);
    EXPECT_FLOAT_EQ(fog.startDistanceAt(1000), 7.0f);
    EXPECT_FLOAT_EQ(fog.startDistanceAt(1300), 12.0f);
    EXPECT_FLOAT_EQ(fog.startDistanceAt(1600), 17.0f);
    fog.setIntensityForDrawDistance(1600, 40);
    const float expected = static_cast<float>(-std::log(std::pow(0.95, 1.0 / 17.0)) / 50.0);
    EXPECT_FLOAT_EQ(fog.intensityAt(1600), 0.0f);
    EXPECT_FLOAT_EQ(fog.intensityAt(2200), expected);
    // Clearing is a transition too: the intensity runs from its current value back to 0, and half
    // of it is left after 300 milliseconds.
    fog.clearIntensity(2200);
    EXPECT_FLOAT_EQ(fog.intensityAt(2500), expected / 2);

    SkyColourTransition sky;
    sky.setTarget(0, {1.0f, 0.5f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(sky.colourAt(300)[0], 0.5f);
    EXPECT_FLOAT_EQ(sky.colourAt(300)[1], 0.25f);
    // Halfway through, the current colour is half the target and so differs from it. At 600 the
    // target is reached, and the different alpha of 0.2 in the second call does not count.
    EXPECT_TRUE(sky.differsFromCurrent(300, {1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_FALSE(sky.differsFromCurrent(600, {1.0f, 0.5f, 0.0f, 0.2f}));
}

TEST_F(GameView, OverheadTextRules) {
    player(LocalIndex);
    drawFrame();
    std::vector<std::shared_ptr<Player>> talkers;
    // The 51 speakers are more than the list takes; texts past its capacity have to be dropped
    // rather than written beyond the arrays.
    for (std::int32_t i = 2; i <= 52; ++i) {
        std::shared_ptr<Player> p = player(i);
        p->m_overheadText = "hello";
        talkers.push_back(p);
    }
    GameViewState& state = client->gameView();
    for (std::int32_t i = 2; i <= 52; ++i) client->drawPlayerOverlays(i, view());
    EXPECT_EQ(state.overheads.count, OverheadTexts::Capacity);

    struct Case {
        std::int32_t mode;
        bool npc;
        bool shown;
    };
    // Mode 2 hides what other players say but leaves NPC speech alone; modes 0 and 4 show the
    // players' texts.
    const Case cases[] = {{2, false, false}, {2, true, true}, {0, false, true}, {4, false, true}};
    std::shared_ptr<Npc> talkingNpc = npc(5, false);
    talkingNpc->m_overheadText = "grr";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.npc ? " npc" : " player"));
        // The overlay pass appends to the list, so the count is reset by hand for each case.
        state.overheads.count = 0;
        state.publicChatMode = c.mode;
        if (c.npc) {
            client->drawNpcOverlays(5, view());
        } else {
            client->drawPlayerOverlays(2, view());
        }
        EXPECT_EQ(state.overheads.count, c.shown ? 1 : 0);
    }
}

// Chat mode 1 shows friends' texts and the name options pick friends and
// channel members, from the lists; each answer is kept until it is cleared.
TEST_F(GameView, FriendsAndChannelMembersByTheirLists) {
    player(LocalIndex);
    drawFrame();
    std::shared_ptr<Player> tamsin = player(2);
    tamsin->m_name = PlayerName("Tamsin");
    tamsin->m_overheadText = "hello";
    GameViewState& state = client->gameView();
    // Drops the earlier texts, draws the one player and tells whether its text was taken up.
    const auto overheadShown = [&] {
        state.overheads.count = 0;
        client->drawPlayerOverlays(2, view());
        return state.overheads.count == 1;
    };
    state.publicChatMode = 1;
    EXPECT_FALSE(overheadShown());
    // The entry belongs to the friend list, and the test changes its world through this pointer.
    // The lower-case name has to match "Tamsin", as names compare without regard to case.
    FriendEntry* const entry = client->friendSystem().friends().addName(PlayerName("tamsin"));
    entry->world = 7;
    EXPECT_FALSE(overheadShown()) << "the answer was kept";
    // The player object remembers whether it is a friend, so a change to the list has no effect
    // until this cache is cleared.
    tamsin->clearFriendCache();
    EXPECT_TRUE(overheadShown());
    // World 0 marks a friend as offline, and chat mode 1 then hides the text although the name is
    // still on the list.
    entry->world = 0;
    tamsin->clearFriendCache();
    EXPECT_FALSE(overheadShown()) << "an offline friend";

    // Option 2 selects channel members. No channel exists yet, and the false answer is remembered
    // as well, which is why the cache is cleared after the name has been added.
    state.nameDisplayOptions = 2;
    EXPECT_FALSE(client->getNameDisplayOptions(*tamsin));
    const FriendSystem& friends = client->friendSystem();
    client->socialModels().friendChannel =
        std::make_unique<FriendChannel>(friends.host(), friends.nameKind());
    client->friendChannel()->addName(PlayerName("TAMSIN"));
    tamsin->clearFriendChannelCache();
    EXPECT_TRUE(client->getNameDisplayOptions(*tamsin));
    // Option 1 selects friends and needs the friend online again, so the world is set to a
    // non-zero value first.
    state.nameDisplayOptions = 1;
    entry->world = 9;
    tamsin->clearFriendCache();
    EXPECT_TRUE(client->getNameDisplayOptions(*tamsin));
}

TEST(GameViewOverlays, OverheadTextsLiftByTheLineHeight) {
    ErrorReporter reporter;
    Client client(reporter);
    OverheadTexts& list = client.gameView().overheads;
    list.count = 3;
    // All texts begin in the same place, each 40 pixels wide around its x.
    for (std::size_t i = 0; i < 3; ++i) {
        list.x[i] = 100;
        list.y[i] = 200;
        list.halfWidth[i] = 20;
        list.lineHeight[i] = 13;
    }
    // The third stands well apart.
    list.x[2] = 300;
    client.liftOverheadTexts();
    EXPECT_EQ(list.y[0], 200);
    // The second text overlaps the first, so it moves up by one line height, 200 - 13 = 187. The
    // first stays because earlier entries have precedence, and the third spans 280 to 320, clear
    // of the 80 to 120 of the others.
    EXPECT_EQ(list.y[1], 187);
    EXPECT_EQ(list.y[2], 200);
}

TEST(GameViewOverlays, OverheadColours) {
    struct Case {
        std::int32_t code, remaining, clock;
        std::uint32_t colour;
    };
    // Code 6 switches with the clock, red at 3 and yellow at 13. Codes 9 and 11 go by the time
    // elapsed out of 150 cycles: with 140 remaining, code 11 has taken 5 * 10 = 50 from red and
    // blue, turning 0xFF into 0xCD. Code 12 falls back to yellow.
    const Case cases[] = {
        {0, 150, 0, 0xFFFF00},  {5, 150, 0, 0xFFFFFF},  {6, 150, 3, 0xFF0000},
        {6, 150, 13, 0xFFFF00}, {8, 150, 15, 0x80FF80}, {9, 150, 0, 0xFF0000},
        {9, 100, 0, 0xFFFF00},  {11, 140, 0, 0xCDFFCD}, {12, 150, 0, 0xFFFF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Client::overheadColour(c.code, c.remaining, c.clock), c.colour);
    }
}

TEST(GameViewOverlays, DefinitionsThatWouldDivideByZero) {
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t fadeStart;
        std::int32_t cycle;
        bool shown;
        std::int32_t alpha;
    };
    // Display 70 cycles after a 10-cycle transition from cycle 0.
    const Case cases[] = {
        {"width 0 skips the bar", 0, -1, 20, false, -1},
        {"fade start = display cycles: no fade", 30, 70, 40, true, -1},
        {"fading", 30, 30, 60, true, 128},
        {"never fades", 30, -1, 79, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto type = std::make_shared<HealthBarType>();
        type->m_width = c.width;
        type->m_fadeStart = c.fadeStart;
        HealthBar bar(0, type);
        // The arguments are the start cycle, the value at the start, the value at the end and the
        // length of the transition; from cycle 10 on the bar shows 15.
        bar.put(0, 30, 15, 10);
        Client::HealthBarDraw draw;
        EXPECT_EQ(Client::healthBarAt(bar, c.cycle, draw), c.shown);
        if (c.shown) {
            EXPECT_EQ(draw.alpha, c.alpha);
            EXPECT_EQ(draw.filled, 15);
        }
    }
    // Mid-transition with step 0 keeps the start value.
    auto stepless = std::make_shared<HealthBarType>();
    stepless->m_step = 0;
    HealthBar bar(0, stepless);
    bar.put(0, 30, 0, 10);
    Client::HealthBarDraw draw;
    // Cycle 5 lies inside the 10-cycle transition from 30 to 0, where the step would be used as a
    // divisor.
    ASSERT_TRUE(Client::healthBarAt(bar, 5, draw));
    EXPECT_EQ(draw.filled, 30);
    // Spent: the update goes, and the bar is empty.
    EXPECT_FALSE(Client::healthBarAt(bar, 80, draw));
    EXPECT_TRUE(bar.updates().empty());
}

TEST_F(GameView, HitsplatOfNoDurationExpires) {
    struct Case {
        const char* name;
        std::int32_t duration;
        std::int32_t end;
    };
    // Both splats end at cycle 130 and are drawn at cycle 100. A duration of 0 makes the draw
    // itself reset the slot to -1, while 70 leaves the end cycle as it is.
    const Case cases[] = {{"duration 0", 0, -1}, {"duration 70", 70, 130}};
    player(LocalIndex);
    drawFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The definition is replaced for each case, so type 8 takes on the duration under test.
        definitions.hitsplat(8, c.duration, -1);
        std::shared_ptr<Player> p = player(2);
        p->m_hitsplatType = {8, -1, -1, -1};
        p->m_hitsplatType2 = {-1, -1, -1, -1};
        p->m_hitsplatEndCycle = {130, -1, -1, -1};
        client->setCycleCount(100);
        client->drawPlayerOverlays(2, view());
        EXPECT_EQ(p->m_hitsplatEndCycle[0], c.end);
    }
}

TEST_F(GameView, WorldToScreenCentresTheFocus) {
    player(LocalIndex);
    drawFrame();
    client->worldToScreen(0, CentreFine, CentreFine, 0);
    // The camera's focus has to land in the middle of the 512 by 334 view, give or take a pixel of
    // rounding.
    EXPECT_NEAR(client->projectedX(), 256, 1);
    EXPECT_NEAR(client->projectedY(), 167, 1);
    // Fine x 100 is below 128 and so lies in the outermost tile, which is not projected; both
    // coordinates are then -1.
    client->worldToScreen(0, 100, CentreFine, 0);
    EXPECT_EQ(client->projectedX(), -1);
    EXPECT_EQ(client->projectedY(), -1);
}

// A bar without sprites drawn at the head: filled green, the rest red,
// centred on the head, in the toolkit's raster.
TEST_F(GameView, PlainHealthBarPixels) {
    // The canvas is sized before the toolkit's width is read, because that width is the row stride
    // for every pixel looked up below.
    client->setContentSize(512, 334);
    client->fitCanvas();
    PixToolkit& toolkit = client->renderContext().GetPixToolkit();
    const std::int32_t stride = toolkit.Width();
    ASSERT_GE(stride, 512);
    player(LocalIndex);
    drawFrame();
    auto type = std::make_shared<HealthBarType>();
    type->m_width = 30;
    std::shared_ptr<Player> p = player(2);
    auto bar = std::make_shared<HealthBar>(0, type);
    // A transition of length 0 shows the end value at once: 20 of 30 filled, so 20 green columns
    // followed by 10 red ones.
    bar->put(0, 20, 20, 0);
    p->m_healthBars.push_back(bar);
    client->setCycleCount(10);
    toolkit.Clear();
    client->drawPlayerOverlays(2, view());
    // The projection is repeated for the height at which the bar was drawn, since projectedX and
    // projectedY hold the result of the latest call.
    client->worldToScreen(0, CentreFine, CentreFine, p->m_lastModelHeight + 15);
    const std::int32_t headX = client->projectedX();
    const std::int32_t top = client->projectedY() + 2 - 5;
    ASSERT_GE(headX, 15);
    const std::uint32_t* pixels = toolkit.RasterPixels();
    const auto at = [&](std::int32_t x, std::int32_t y) {
        // The top byte is masked off so that the comparison is about colour alone.
        return pixels[y * stride + x] & 0xFFFFFF;
    };
    const std::int32_t left = headX - 15;
    for (std::int32_t row = top; row < top + 5; ++row) {
        // The columns and rows just outside the bar must still be clear, which pins down its size
        // of 30 by 5 as well as its position.
        EXPECT_EQ(at(left - 1, row), 0u);
        EXPECT_EQ(at(left, row), 0x00FF00u);
        EXPECT_EQ(at(left + 19, row), 0x00FF00u);
        EXPECT_EQ(at(left + 20, row), 0xFF0000u);
        EXPECT_EQ(at(left + 29, row), 0xFF0000u);
        EXPECT_EQ(at(left + 30, row), 0u);
    }
    EXPECT_EQ(at(left, top - 1), 0u);
    EXPECT_EQ(at(left, top + 5), 0u);
}

// The overlay tests' font: each printable glyph a 3 x 7 block with its
// code's low bits cut out of its middle row, advance 5, base 7.
std::shared_ptr<const Font> OverlayTestFont() {
    std::array<std::uint8_t, 256> advances{};
    // The advance is set for all 256 codes, so a space moves the pen by 5 although it has no
    // pixels.
    advances.fill(5);
    auto glyphs = std::make_shared<FontGlyphs>();
    for (std::size_t c = 33; c < 127; ++c) {
        glyphs->widths[c] = 3;
        glyphs->heights[c] = 7;
        // The start is the glyph's offset in the shared pixel buffer and has to be taken before
        // its pixels are added; each glyph takes 21, so 'A' (65) starts at (65 - 33) * 21 = 672.
        glyphs->starts[c] = glyphs->pixels.size();
        // Row 3 is the middle one, and its column i % 3 is cut where that bit of the code is set.
        // For 'A', 65, bit 0 is set and bits 1 and 2 are not, so the first of the three pixels is
        // missing.
        for (std::size_t i = 0; i < 21; ++i)
            glyphs->pixels.push_back(i / 3 == 3 && ((c >> (i % 3)) & 1) != 0 ? 0 : 1);
    }
    return Font::make(mrth::test::EncodeShortFontMetrics(advances, 7), glyphs);
}

// One frame of every overlay kind at cycle 5, pixel for pixel against the
// committed golden canvas: names and head icons, overhead effects 0..5, a
// bar mid-transition and a fading one, four hitsplat slots with
// secondaries, and the NPC and tile hint arrows. With MRTH_UPDATE_GOLDEN=1
// in the environment the test writes the golden instead.
TEST_F(GameView, OverlaysEqualTheirGoldenCanvas) {
    constexpr std::int32_t Width = 512;
    constexpr std::int32_t Height = 334;
    client->setContentSize(Width, Height);
    client->fitCanvas();
    // A font made in the test keeps the golden canvas independent of any cached font data.
    client->loadingSubsystems().fonts->setTextFont(1, OverlayTestFont());
    PixToolkit& toolkit = client->renderContext().GetPixToolkit();
    // Makes a solid, opaque sprite; differing sizes and colours keep the icons and arrows apart on
    // the canvas.
    const auto square = [](std::int32_t side, std::uint32_t colour) {
        auto sprite = std::make_shared<Sprite>(side, side);
        for (std::int32_t i = 0; i < side * side; ++i)
            sprite->m_pixels.data()[i] = 0xFF000000 | colour;
        return sprite;
    };
    GameViewState& state = client->gameView();
    state.hintSprites[0] = square(5, 0xFF00FF);
    state.hintSprites[1] = square(4, 0x00FFFF);
    state.headIconsFirst = {square(6, 0xFFFF00), square(6, 0x0000FF)};
    state.headIconsSecond = {square(3, 0x00FF00)};

    player(LocalIndex);
    // Six talkers in a row, one effect each, named and with icons.
    for (std::int32_t i = 0; i < 6; ++i) {
        std::shared_ptr<Player> p = player(2 + i, (46 + 2 * i) * 128 + 64, 53 * 128 + 64);
        p->m_name = PlayerName("P" + std::to_string(i));
        p->m_overheadText = "fx" + std::to_string(i);
        p->m_overheadEffect = i;
        p->m_overheadColour = i;
        p->m_overheadCycles = 100 - 10 * i;
        p->m_headIconA = i % 2;
        // The second icon goes to a single player, so the canvas holds both the stacked and the
        // lone head icon.
        p->m_headIconB = i == 3 ? 0 : -1;
    }
    // Bars: one moving from 25 to 5 of 30, one past its fade start.
    auto moving = std::make_shared<HealthBarType>();
    auto fading = std::make_shared<HealthBarType>();
    // Shown for 6 cycles and fading after 2: at cycle 5 one of the four fading cycles is left, so
    // the bar is drawn at a quarter of its strength.
    fading->m_fadeStart = 2;
    fading->m_duration = 6;
    std::shared_ptr<Player> hurt = player(10, 48 * 128 + 64, 48 * 128 + 64);
    auto bar = std::make_shared<HealthBar>(0, moving);
    bar->put(0, 25, 5, 10);
    hurt->m_healthBars.push_back(bar);
    auto faded = std::make_shared<HealthBar>(1, fading);
    faded->put(0, 12, 12, 0);
    hurt->m_healthBars.push_back(faded);
    // Four hitsplats, two with secondaries.
    for (const auto& [id, colour] : {std::pair{8, 0xFF8000}, std::pair{9, 0x80FF80}}) {
        auto type = std::make_shared<HitsplatType>();
        type->m_text = "%1";
        type->m_textColour = colour;
        type->m_moveY = 4 * (id - 7);
        hitsplatTypeStore().cache().insert(std::move(type), definitionKey(id));
    }
    std::shared_ptr<Player> hit = player(11, 52 * 128 + 64, 47 * 128 + 64);
    hit->m_hitsplatType = {8, 9, 8, 9};
    hit->m_hitsplatValue = {1, 22, 333, 4};
    hit->m_hitsplatType2 = {9, -1, 8, -1};
    hit->m_hitsplatValue2 = {5, -1, 66, -1};
    hit->m_hitsplatEndCycle = {40, 40, 40, 40};
    // The NPC and tile hint arrows.
    npc(5, false);
    // The arrow has one target at a time, so the NPC's arrow is drawn before a second packet below
    // moves it to a tile.
    ASSERT_TRUE(worldtest::HandlePacket(*client, sp::hintArrow(1, 5)));
    drawFrame();
    // Overlays follow the drawn tags, which models leave; these actors have
    // none, so each is drawn directly.
    client->setCycleCount(5);
    // Removes what the frame painted, and the next line drops the overheads it may have collected,
    // so the canvas holds the overlays drawn here and nothing else.
    toolkit.Clear();
    state.overheads.count = 0;
    for (std::int32_t index = 2; index <= 11; ++index) {
        // Players 8 and 9 were not created, so the two groups 2 to 7 and 10 to 11 are drawn.
        if (index <= 7 || index >= 10) client->drawPlayerOverlays(index, view());
    }
    client->drawNpcOverlays(5, view());
    // The player passes only collect the overhead texts; this call paints them, after all the
    // actors' other overlays.
    client->drawOverheadTexts(view());
    ASSERT_TRUE(worldtest::HandlePacket(*client, sp::hintArrow(2, BaseX + 51, BaseY + 51, 0)));
    client->drawTileHintArrow(0, 0);

    const std::int32_t stride = toolkit.Width();
    ASSERT_GE(stride, Width);
    ASSERT_GE(toolkit.Height(), Height);
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(Width * Height));
    const std::uint32_t* pixels = toolkit.RasterPixels();
    for (std::int32_t y = 0; y < Height; ++y) {
        // Rows are copied one by one because the raster may be wider than the view, and alpha is
        // forced to opaque to match the PNG.
        for (std::int32_t x = 0; x < Width; ++x)
            canvas[static_cast<std::size_t>(y * Width + x)] = 0xFF000000 | pixels[y * stride + x];
    }
    const std::string path = std::string(MRTH_SOURCE_DIR) +
                             "/libs/tarnwick/morvith3/world/tests/golden/overlays.png";
    if (const char* update = std::getenv("MRTH_UPDATE_GOLDEN"); update && *update == '1') {
        const std::vector<std::uint8_t> png = mrth::test::ArgbPng(Width, Height, canvas);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
        // Skipping, rather than passing, makes it visible that this run compared nothing.
        GTEST_SKIP() << "golden written: " << path;
    }
    const std::vector<std::uint32_t> golden =
        mrth::test::PngArgb(mrth::test::ReadFileBytes(path), Width, Height);
    ASSERT_EQ(golden.size(), canvas.size()) << path;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < canvas.size(); ++i) {
        // The counter goes up for each differing pixel, but a message is written for the first
        // five, which keeps a large mismatch readable.
        if (canvas[i] != golden[i] && differing++ < 5) {
            ADD_FAILURE() << "pixel (" << i % Width << ", " << i / Width << ") " << std::hex
                          << canvas[i] << " where the golden has " << golden[i];
        }
    }
    EXPECT_EQ(differing, 0u);
}

// Hint arrows blink: shown in cycles 0..9 of every 20, hidden in 10..19.
TEST_F(GameView, HintArrowsBlink) {
    client->setContentSize(512, 334);
    client->fitCanvas();
    PixToolkit& toolkit = client->renderContext().GetPixToolkit();
    constexpr std::uint32_t Marker = 0xFF00FF;
    auto arrow = std::make_shared<Sprite>(4, 4);
    for (std::int32_t i = 0; i < 16; ++i) arrow->m_pixels.data()[i] = 0xFF000000 | Marker;
    client->gameView().hintSprites[0] = arrow;
    player(LocalIndex);
    npc(5, false);
    drawFrame();
    // Counts the raster pixels of the arrow's colour; a fully visible 4 by 4 sprite drawn once
    // gives 16.
    const auto markers = [&] {
        std::int32_t count = 0;
        const std::uint32_t* pixels = toolkit.RasterPixels();
        for (std::int32_t i = 0; i < toolkit.Width() * toolkit.Height(); ++i)
            count += (pixels[i] & 0xFFFFFF) == Marker ? 1 : 0;
        return count;
    };
    struct Case {
        const char* name;
        mrth::test::ServerPacket packet;
    };
    const Case cases[] = {{"tile", sp::hintArrow(2, BaseX + 50, BaseY + 50, 0)},
                          {"npc", sp::hintArrow(1, 5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(worldtest::HandlePacket(*client, c.packet));
        // Cycle 25 is 5 in the second period of 20, so it checks that the arrow comes back after
        // being hidden at 15.
        for (const std::int32_t cycle : {5, 15, 25}) {
            client->setCycleCount(cycle);
            toolkit.Clear();
            // All passes run for both targets, so a count of 16 also shows that just the pass
            // belonging to the current target draws an arrow.
            client->drawEntityOverlays(0, 0, 512, 334, nullptr);
            client->drawNpcOverlays(5, view());
            client->drawTileHintArrow(0, 0);
            EXPECT_EQ(markers(), cycle == 15 ? 0 : 16) << cycle;
        }
    }
}

// Below first, then centred, then above after the overheads; a slot that
// is not live is skipped.
TEST_F(GameView, AttachedInterfacesByAnchorMode) {
    auto host = std::make_unique<RecordingAttachments>();
    // The client takes ownership of the host, so the test keeps a reference to read the recorded
    // draws; it stays valid while the client holds the host.
    RecordingAttachments& attachments = *host;
    client->setAttachedInterfaceHost(std::move(host));
    player(LocalIndex);
    drawFrame();
    std::shared_ptr<Player> p = player(2);
    // The slots are filled out of drawing order, with ids 2, 1, 3 and 9, so the result 3, 1, 2 can
    // come from the anchor modes and not from the slots.
    p->setAttachedSlot(0, 2);
    p->setAttachedSlot(1, 1);
    p->setAttachedSlot(2, 3);
    p->setAttachedSlot(3, 9);
    client->drawPlayerOverlays(2, view());
    const EntityAnchors anchors = client->getActorAnchors(*p);
    ASSERT_GE(anchors.middleX, 0);
    ASSERT_EQ(attachments.draws.size(), 3u);
    // The recorded position is the top left corner: half the width of 20 to the left of the
    // anchor, and for the lower one directly at its bottom.
    EXPECT_EQ(attachments.draws[0],
              "3 " + std::to_string(anchors.bottomX - 10) + " " + std::to_string(anchors.bottomY));
    EXPECT_EQ(attachments.draws[1], "1 " + std::to_string(anchors.middleX - 10) + " " +
                                        std::to_string(anchors.middleY - 5));
    // The height of the upper one depends on what is already drawn above the head, so its id alone
    // is compared.
    EXPECT_EQ(attachments.draws[2].substr(0, 2), "2 ");
    EXPECT_EQ(client->gameView().drawnAttachments, (std::vector<std::int32_t>{3, 1, 2}));
}

// The client's own attached interfaces on screen: a script attaches a tree
// to a player and gives it a filled rectangle, and the player's overlay
// pass paints it centred on the player.
TEST_F(GameView, AnAttachedRectangleIsPaintedOverItsPlayer) {
    client->setContentSize(512, 334);
    client->fitCanvas();
    PixToolkit& toolkit = client->renderContext().GetPixToolkit();
    const std::int32_t stride = toolkit.Width();
    player(LocalIndex);
    drawFrame();
    std::shared_ptr<Player> p = player(2);
    // The script attaches to whichever player is active in the VM, so this has to be set before it
    // runs.
    client->scriptVM().setActivePlayer(2);
    // Op 7203 leaves the handle of the new tree in local 0, which op 103 then uses to create the
    // rectangle. It gets position 0, 0, size 20 by 10, the colour 16711935, which is 0xFF00FF, and
    // a fill. Returning the local lets the test check that attaching succeeded.
    RunClientScript(*client, 9400, R"(.ints 1 0
push_int 1
push_int 0
push_int 20
push_int 10
push_int 99
op 7203 0
store_int 0
load_int 0
push_int 3
push_int 0
op 103 0
push_int 0
push_int 0
push_int 0
push_int 0
op 1000 0
push_int 20
push_int 10
push_int 0
push_int 0
op 1001 0
push_int 16711935
op 1101 0
push_int 1
op 1102 0
load_int 0
return)");
    ASSERT_EQ(client->scriptVM().status.Code(), 0) << client->scriptVM().status.Message();
    ASSERT_EQ(ClientScriptInts(*client).size(), 1u);
    ASSERT_GE(ClientScriptInts(*client)[0], 0);

    toolkit.Clear();
    client->drawPlayerOverlays(2, view());
    const EntityAnchors anchors = client->getActorAnchors(*p);
    ASSERT_TRUE(anchors.valid);
    const std::int32_t left = anchors.middleX - 10;
    const std::int32_t top = anchors.middleY - 5;
    // The checks below read one column to the left of the rectangle, so it must not touch the edge
    // of the raster.
    ASSERT_GE(left, 1);
    ASSERT_GE(top, 1);
    const std::uint32_t* pixels = toolkit.RasterPixels();
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return pixels[y * stride + x] & 0xFFFFFF;
    };
    // Opposite corners, (0, 0) and (19, 9), are painted and their outer neighbours are clear,
    // which fixes the size at 20 by 10 and the centring at half of that.
    EXPECT_EQ(at(left, top), 0xFF00FFu);
    EXPECT_EQ(at(left + 19, top + 9), 0xFF00FFu);
    EXPECT_EQ(at(left - 1, top), 0u);
    EXPECT_EQ(at(left + 20, top + 9), 0u);
    EXPECT_EQ(at(left, top + 10), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
