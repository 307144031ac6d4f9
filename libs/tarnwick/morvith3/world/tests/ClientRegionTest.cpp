// Region packets 0 and 1, the load of state 25 and the build, over the
// loading cache (its maps archive holds the sample region) served from
// memory, with the client's packets recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "LoadingTestSupport.h"
#include "WorldTestSupport.h"
#include "cachebuilder/LocationRecord.h"
#include "cachebuilder/SampleRegion.h"
#include "cachebuilder/TerrainRecord.h"
#include "gameserver/RegionPacketEncoder.h"
#include "gameserver/ServerPacketEncoder.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/interface/TileSlotGrid.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/scene/SceneRecords.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/AttachedInterfaceHost.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ClientServices.h"
#include "tarnwick/morvith3/world/ConfigDefinitionServices.h"
#include "tarnwick/morvith3/world/GameStateServices.h"
#include "tarnwick/morvith3/world/GroundItem.h"
#include "tarnwick/morvith3/world/LocationDecoder.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/ServerPacketSource.h"
#include "tarnwick/morvith3/world/ItemPreviewQueue.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/WorldChangeServices.h"
#include "tarnwick/morvith3/world/ZoneRotation.h"
#include "tarnwick/morvith3/world/ZoneUpdate.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FakeClock.h"
#include "testsupport/TempDir.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick {
namespace {

using mrth::test::RegionKey;
using mrth::test::TemplateZone;
using mrth::test::ZoneTable;
using worldtest::FakeState;
using worldtest::LoadingTestProvider;
using worldtest::StartList;

class SentPackets final : public GameStateServices {
public:
    explicit SentPackets(std::vector<std::int32_t>& sent) : m_sent(sent) {}
    void sendPacket(std::int32_t type, const Buffer&) override { m_sent.push_back(type); }

private:
    std::vector<std::int32_t>& m_sent;
};

// The sample region's keys of squares (51, 51) and (50, 50).
std::vector<RegionKey> InstanceKeys() {
    return {mrth::test::SampleRegionSquares[3].key, mrth::test::SampleRegionSquares[0].key};
}

std::vector<RegionKey> Keys(std::size_t count) {
    std::vector<RegionKey> keys;
    for (std::size_t i = 0; i < count; ++i) {
        keys.push_back({static_cast<std::uint32_t>(i + 1), 2, 3, 4});
    }
    return keys;
}

// The seams a region load reaches (location and tile highlights), each
// logging its calls to one list. Applied tiles are kept as a set; placed
// locations are counted, the interactable ones apart.
struct RegionSeamLog {
    std::vector<std::string> lines;
    std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> highlightedTiles;
    std::int32_t locationHighlights = 0;
    std::int32_t placedLocations = 0;
    std::int32_t interactableLocations = 0;
    std::int32_t hookedNonInteractable = 0;
    std::size_t indexOf(const std::string& line) const {
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) -
                                        lines.begin());
    }
    bool has(const std::string& line) const { return indexOf(line) < lines.size(); }
};

class RegionSeamWorldChanges final : public WorldChangeServices {
public:
    explicit RegionSeamWorldChanges(RegionSeamLog& log) : m_log(log) {}
    bool notifies(const LocType& type) override {
        ++m_log.placedLocations;
        if (type.m_interactive != 0) ++m_log.interactableLocations;
        return true;
    }
    void applyLocationHighlight(const LocRef& location) override {
        if (location.m_type->m_interactive == 0) ++m_log.hookedNonInteractable;
        if (m_log.locationHighlights++ == 0) m_log.lines.push_back("location highlight");
    }
    void applyTileHighlight(std::int32_t plane, std::int32_t x, std::int32_t y) override {
        if (m_log.highlightedTiles.empty()) m_log.lines.push_back("tile highlight");
        m_log.highlightedTiles.emplace(plane, x, y);
    }
    void applyInstancedHighlights() override { m_log.lines.push_back("instanced highlights"); }

private:
    RegionSeamLog& m_log;
};

class ClientRegion : public testing::Test {
protected:
    ClientRegion() : m_provider(mrth::test::BuildLoadingCache()) {
        EXPECT_TRUE(m_client.parseStartupArguments(StartList({})));
        m_client.useArchiveProvider(&m_provider);
        m_client.setLoadingSubsystems(worldtest::MakeFakes(m_state));
        m_client.loadingSubsystems().definitions = std::make_unique<ConfigDefinitionServices>();
    }

    void SetUp() override {
        for (int tick = 0; tick < 100 && m_client.loadingStage() != 130; ++tick) {
            if (m_client.loadingStage() == 40 && !m_indexes) {
                m_provider.deliverAllIndexes();
                m_indexes = true;
            }
            m_client.updateLoading();
        }
        ASSERT_EQ(m_client.loadingStage(), 130);
        m_client.setServerPacketSource(&m_packets);
        m_client.setStateServices(std::make_unique<SentPackets>(m_sent));
        m_client.setGameState(Client::GameStateInGame);
    }

    bool rebuild(bool instanced, const std::vector<std::uint8_t>& bytes) {
        Buffer body(bytes.size());
        if (!bytes.empty()) body.appendBytes(bytes.data(), bytes.size());
        body.setPosition(0);
        return m_client.rebuildRegion(instanced, body);
    }
    void queue(const mrth::test::ServerPacket& packet) {
        Buffer body(packet.second.size());
        if (!packet.second.empty()) body.appendBytes(packet.second.data(), packet.second.size());
        body.setPosition(0);
        m_packets.push(packet.first, std::move(body));
    }
    std::int32_t sentCount(std::int32_t type) const {
        return static_cast<std::int32_t>(std::count(m_sent.begin(), m_sent.end(), type));
    }
    // A wall of the built region away from its edges and off bridges; -1
    // when there is none.
    void findWall(std::int32_t& wallX, std::int32_t& wallY) const {
        for (std::int32_t x = 17; x < 100 && wallX < 0; ++x) {
            for (std::int32_t y = 17; y < 100 && wallX < 0; ++y) {
                if (m_client.scene()->getWallTag(0, x, y) != 0 && !isBridge(1, x, y)) {
                    wallX = x;
                    wallY = y;
                }
            }
        }
    }
    // The seams log to m_seams from here on.
    void recordSeams() {
        m_client.setWorldChangeServices(std::make_unique<RegionSeamWorldChanges>(m_seams));
    }
    // Ticks of state 25 until it ends, at most limit.
    void loadUntilBuilt(int limit = 10) {
        for (int i = 0; i < limit && m_client.gameState() == Client::GameStateLoadingRegion; ++i) {
            m_client.updateRegionLoading();
        }
    }

    ErrorReporter m_reporter;
    Client m_client{m_reporter};
    LoadingTestProvider m_provider;
    FakeState m_state;
    InProcessPacketQueue m_packets;
    std::vector<std::int32_t> m_sent;
    bool m_indexes = false;
    RegionSeamLog m_seams;
};

TEST_F(ClientRegion, ANormalRegionNamesItsSquaresInOrderAndRebases) {
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeNormalRegion(400, 400, Keys(4))));
    const RegionState& region = m_client.region();
    const std::vector<std::pair<std::int32_t, std::int32_t>> squares{
        {49, 49}, {49, 50}, {50, 49}, {50, 50}};
    EXPECT_EQ(region.squares, squares);
    EXPECT_EQ(region.keys[2][0], 3u);
    EXPECT_EQ(m_client.regionBaseX(), 3152);
    EXPECT_EQ(m_client.regionBaseY(), 3152);
    EXPECT_EQ(m_client.gameState(), Client::GameStateLoadingRegion);
    EXPECT_EQ(m_client.messageBoxText(), Client::LoadingPleaseWaitText);
    // The loading cache has square (50, 50) and not (49, 49).
    EXPECT_EQ(region.terrainGroupIds[0], -1);
    EXPECT_GE(region.terrainGroupIds[3], 0);
    EXPECT_GE(region.locationGroupIds[3], 0);
    EXPECT_GE(region.environmentGroupIds[3], 0);

    // The same centre again changes nothing.
    m_client.setGameState(Client::GameStateInGame);
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeNormalRegion(400, 400, Keys(4))));
    EXPECT_EQ(m_client.gameState(), Client::GameStateInGame);

    // Without a connection only the lists change.
    m_packets.close();
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeNormalRegion(408, 408, Keys(4))));
    EXPECT_EQ(m_client.region().squares[0], std::make_pair(50, 50));
    EXPECT_EQ(m_client.gameState(), Client::GameStateInGame);
    EXPECT_EQ(m_client.regionBaseX(), 3152);
}

TEST_F(ClientRegion, AKeyCountOtherThanTheSquaresIsRefusedAndDisconnects) {
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeNormalRegion(400, 400, Keys(4))));
    const auto squares = m_client.region().squares;
    EXPECT_FALSE(rebuild(false, mrth::test::EncodeNormalRegion(800, 800, Keys(3))));
    EXPECT_FALSE(rebuild(false, mrth::test::EncodeNormalRegion(800, 800, Keys(5))));
    EXPECT_EQ(m_client.region().squares, squares);
    EXPECT_EQ(m_client.regionBaseX(), 3152);
    // Through the dispatcher the session ends.
    m_client.setGameState(Client::GameStateInGame);
    queue({0, mrth::test::EncodeNormalRegion(800, 800, Keys(3))});
    EXPECT_FALSE(m_client.processServerPacket());
    EXPECT_NE(m_client.gameState(), Client::GameStateInGame);
}

TEST_F(ClientRegion, AnInstancedRegionSharesSlotsAndHonoursTheReloadByte) {
    ZoneTable zones{};
    zones[0][0][0] = TemplateZone{0, 800, 400, 0};  // inside the instance area: empty
    zones[0][6][6] = TemplateZone{0, 408, 408, 1};
    zones[1][6][7] = TemplateZone{1, 409, 410, 2};  // the same square (51, 51)
    zones[2][3][3] = TemplateZone{0, 400, 400, 3};  // square (50, 50)
    ASSERT_TRUE(
        rebuild(true, mrth::test::EncodeInstancedRegion(900, false, 900, zones, InstanceKeys())));
    const RegionState& region = m_client.region();
    EXPECT_TRUE(region.instanced);
    EXPECT_TRUE(region.instanceZones[0][0][0].empty());
    EXPECT_EQ(region.instanceZones[1][6][7].templateZoneY, 410);
    EXPECT_EQ(region.instanceZones[1][6][7].rotation, 2);
    const std::vector<std::pair<std::int32_t, std::int32_t>> squares{{51, 51}, {50, 50}};
    EXPECT_EQ(region.squares, squares);
    EXPECT_EQ(m_client.gameState(), Client::GameStateLoadingRegion);
    loadUntilBuilt();
    ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);

    // The same centre: reload 0 does nothing, reload 255 rebuilds.
    ASSERT_TRUE(
        rebuild(true, mrth::test::EncodeInstancedRegion(900, false, 900, zones, InstanceKeys())));
    EXPECT_EQ(m_client.gameState(), Client::GameStateInGame);
    ASSERT_TRUE(
        rebuild(true, mrth::test::EncodeInstancedRegion(900, true, 900, zones, InstanceKeys())));
    EXPECT_EQ(m_client.gameState(), Client::GameStateLoadingRegion);
    // One key short is refused.
    EXPECT_FALSE(rebuild(true, mrth::test::EncodeInstancedRegion(900, true, 900, zones, Keys(1))));
}

TEST_F(ClientRegion, InstanceTilesMapBackToTheirTemplateTiles) {
    ZoneTable zones{};
    zones[0][6][6] = TemplateZone{0, 408, 409, 1};
    ASSERT_TRUE(rebuild(true, mrth::test::EncodeInstancedRegion(900, false, 900, zones, Keys(1))));
    const std::int32_t base = 900 * 8 - 48;
    ASSERT_EQ(m_client.regionBaseX(), base);
    const Coord in(0, base + 48 + 1, base + 48 + 2);
    const Coord out = m_client.instanceToTemplateCoord(in);
    EXPECT_EQ(out.x, 408 * 8 + rotateZoneTileX(1, 2, 3));
    EXPECT_EQ(out.y, 409 * 8 + rotateZoneTileY(1, 2, 3));
    EXPECT_EQ(out.plane, 0);
    // Below 6400, or in an empty zone, or on another plane: unchanged.
    EXPECT_EQ(m_client.instanceToTemplateCoord(Coord(0, 3200, 3200)), Coord(0, 3200, 3200));
    const Coord empty(0, base + 8, base + 8);
    EXPECT_EQ(m_client.instanceToTemplateCoord(empty), empty);
    const Coord upper(1, in.x, in.y);
    EXPECT_EQ(m_client.instanceToTemplateCoord(upper), upper);
}

TEST_F(ClientRegion, RebasingMovesPathsFinePositionsFlagAndCamera) {
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeNormalRegion(400, 400, Keys(4))));
    loadUntilBuilt();
    const std::shared_ptr<Player> player = m_client.createPlayer(5);
    ASSERT_TRUE(player);
    player->m_pathX[0] = 50;
    player->m_pathY[0] = 60;
    player->m_pathX[9] = 40;
    player->m_fineX = 50 * 128 + 64;
    player->m_fineY = 60 * 128 + 64;
    queue(mrth::test::serverpacket::destination(30, 31));
    ASSERT_TRUE(m_client.processServerPacket());
    // Base 3152 to 3168: everything moves 16 tiles west and south.
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeNormalRegion(402, 402, Keys(9))));
    EXPECT_EQ(m_client.regionBaseX(), 3168);
    EXPECT_EQ(player->m_pathX[0], 34);
    EXPECT_EQ(player->m_pathY[0], 44);
    EXPECT_EQ(player->m_pathX[9], 24);
    EXPECT_EQ(player->m_fineX, 34 * 128 + 64);
    EXPECT_EQ(m_client.serverView().destinationX, 14);
    EXPECT_EQ(m_client.serverView().destinationY, 15);
}

TEST_F(ClientRegion, LoadingWaitsForGroupsThenModelsAndBuildsTheSampleRegion) {
    m_provider.heldArchives = {5, 7};
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeSampleRegion()));
    m_sent.clear();
    for (int tick = 0; tick < 3; ++tick) m_client.updateRegionLoading();
    EXPECT_EQ(sentCount(Client::LoadingKeepAlivePacket), 3);
    EXPECT_EQ(m_client.regionLoadingPhase(), 1);
    EXPECT_EQ(m_client.gameState(), Client::GameStateLoadingRegion);
    m_provider.heldArchives = {7};
    m_client.updateRegionLoading();
    EXPECT_EQ(m_client.regionLoadingPhase(), 2);
    EXPECT_EQ(m_client.gameState(), Client::GameStateLoadingRegion);
    m_provider.heldArchives.clear();
    m_sent.clear();
    loadUntilBuilt();
    ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);
    EXPECT_NE(m_client.messageBoxText().find("100%"), std::string::npos);
    EXPECT_GE(sentCount(Client::LoadingKeepAlivePacket), 1);
    EXPECT_EQ(sentCount(Client::WindowModePacket), 1);
    EXPECT_EQ(sentCount(Client::RegionLoadedPacket), 1);
    EXPECT_TRUE(m_client.region().regionLoadedHooksPending);

    // Every location inside the region, as the writer placed it.
    std::int32_t inside = 0;
    for (const mrth::test::SampleRegionSquare& square : mrth::test::SampleRegionSquares) {
        for (const mrth::test::PlacedLocation& location :
             mrth::test::SampleRegionLocations(square.x, square.y)) {
            const std::int32_t x = square.x * 64 - m_client.regionBaseX() + location.x;
            const std::int32_t y = square.y * 64 - m_client.regionBaseY() + location.y;
            if (x < 1 || x > 102 || y < 1 || y > 102) continue;
            ++inside;
            if (location.shape == 0 && location.id == 0 && !isBridge(1, x, y)) {
                EXPECT_NE(m_client.scene()->getWallTag(location.plane, x, y), 0u);
                EXPECT_NE(m_client.collisionMaps()[static_cast<std::size_t>(location.plane)].flagAt(
                              x, y) &
                              0xFF,
                          0u);
            }
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_GT(m_client.regionLocationCount(), 0);
    EXPECT_LE(m_client.regionLocationCount(), inside);
}

// The built region's ground floors, as the terrain writer placed them:
// shaped overlays become tile models of their shape and rotation, full
// overlays and bare underlays flat paint, and undescribed tiles no floor.
TEST_F(ClientRegion, TheBuiltRegionsFloorsMatchTheWriter) {
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeSampleRegion()));
    loadUntilBuilt();
    ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);
    const Scene& scene = *m_client.scene();
    const auto squares = mrth::test::SampleMapSquares();
    std::int32_t shaped = 0;
    for (std::size_t i = 0; i < squares.size(); ++i) {
        const mrth::test::TerrainSquare square = mrth::test::SampleTerrainSquare(5050 + i);
        for (std::int32_t sx = 0; sx < 64; ++sx) {
            for (std::int32_t sy = 0; sy < 64; ++sy) {
                const std::int32_t x = squares[i].first * 64 - m_client.regionBaseX() + sx;
                const std::int32_t y = squares[i].second * 64 - m_client.regionBaseY() + sy;
                if (x < 1 || x > 102 || y < 1 || y > 102 || isBridge(1, x, y)) continue;
                const mrth::test::TerrainTile& tile = square.at(0, sx, sy);
                // Every id below a table's size has a record: underlay 5 is past it.
                const bool overlay = tile.overlay >= 1 && tile.overlay <= 3;
                const bool underlay = tile.underlay >= 1 && tile.underlay <= 4;
                const auto built = scene.getTile(0, x, y);
                SCOPED_TRACE(testing::Message() << "tile " << x << "," << y);
                if (overlay && tile.overlayShape != 0) {
                    ASSERT_NE(built, nullptr);
                    ASSERT_NE(built->shapedFloor, nullptr);
                    EXPECT_EQ(built->shapedFloor->m_shape, tile.overlayShape + 1);
                    EXPECT_EQ(built->shapedFloor->m_rotation, tile.overlayRotation);
                    ++shaped;
                } else if (overlay || underlay) {
                    ASSERT_NE(built, nullptr);
                    EXPECT_NE(built->paint, nullptr);
                    EXPECT_EQ(built->shapedFloor, nullptr);
                } else if (built) {
                    EXPECT_EQ(built->paint, nullptr);
                    EXPECT_EQ(built->shapedFloor, nullptr);
                }
            }
        }
    }
    EXPECT_GT(shaped, 100);
}

TEST_F(ClientRegion, LocationChangesAndGroundItemsFollowTheBuiltRegion) {
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeSampleRegion()));
    loadUntilBuilt();
    ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);
    std::int32_t wallX = -1;
    std::int32_t wallY = -1;
    findWall(wallX, wallY);
    ASSERT_GE(wallX, 0) << "the sample region has a wall away from its edges";

    // The change reads the scene's wall as what it replaces and takes it
    // away at the next tick.
    m_client.addPendingLocationChange(0, wallX, wallY, 0, -1, 0, 0, 31, 0, -1);
    ASSERT_EQ(m_client.pendingLocationChanges().size(), 1u);
    EXPECT_NE(m_client.pendingLocationChanges()[0].previousId, -1);
    m_client.updatePendingLocationChanges();
    EXPECT_EQ(m_client.scene()->getWallTag(0, wallX, wallY), 0u);

    auto item = std::make_shared<GroundItem>();
    item->id = 4;
    item->quantity = 1;
    m_client.groundItems(0, 30, 40).push_back(item);
    // A new region 16 tiles on: the item, the change and the base move together.
    const std::int32_t baseX = m_client.regionBaseX();
    ASSERT_TRUE(
        rebuild(false, mrth::test::EncodeNormalRegion(
                           baseX / 8 + 6 + 2, m_client.regionBaseY() / 8 + 6 + 2, Keys(9))));
    ASSERT_EQ(m_client.regionBaseX(), baseX + 16);
    EXPECT_TRUE(m_client.groundItems(0, 30, 40).empty());
    ASSERT_EQ(m_client.groundItems(0, 14, 24).size(), 1u);
    EXPECT_EQ(m_client.groundItems(0, 14, 24)[0], item);
    ASSERT_EQ(m_client.pendingLocationChanges().size(), 1u);
    EXPECT_EQ(m_client.pendingLocationChanges()[0].x, wallX - 16);
    EXPECT_EQ(m_client.pendingLocationChanges()[0].y, wallY - 16);
}

TEST_F(ClientRegion, ScriptAttachmentsFollowLocationChangesRegionsAndDisconnect) {
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeSampleRegion()));
    loadUntilBuilt();
    ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);
    std::int32_t wallX = -1;
    std::int32_t wallY = -1;
    findWall(wallX, wallY);
    ASSERT_GE(wallX, 0);
    TileSlotGrid& grid = m_client.tileSlotGrid();
    const AttachedInterfaceHost& overlays = m_client.attachedInterfaces();
    const std::int32_t onWall = grid.attach(1, 0, wallX, wallY, 0);
    const std::int32_t onTile = grid.attach(2, 0, wallX, wallY, TileSlotGrid::TileLayer);
    EXPECT_TRUE(overlays.tileHasAny(0, wallX, wallY));
    EXPECT_EQ(overlays.attachments(0, wallX, wallY, 0), (std::vector<std::int32_t>{onWall}));
    EXPECT_TRUE(overlays.isLive(onWall));

    // The wall goes: only its layer is cleared.
    m_client.addPendingLocationChange(0, wallX, wallY, 0, -1, 0, 0, 31, 0, -1);
    m_client.updatePendingLocationChanges();
    EXPECT_FALSE(overlays.isLive(onWall));
    EXPECT_EQ(grid.find(1, 0, wallX, wallY, 0), -1);
    EXPECT_EQ(grid.find(2, 0, wallX, wallY, TileSlotGrid::TileLayer), onTile);
    EXPECT_TRUE(overlays.tileHasAny(0, wallX, wallY));

    // A new region clears every tile when it is built.
    ASSERT_TRUE(
        rebuild(false, mrth::test::EncodeNormalRegion(m_client.regionBaseX() / 8 + 8,
                                                      m_client.regionBaseY() / 8 + 8, Keys(9))));
    loadUntilBuilt();
    ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);
    EXPECT_FALSE(overlays.tileHasAny(0, wallX, wallY));
    EXPECT_FALSE(overlays.isLive(onTile));
    EXPECT_TRUE(grid.empty());

    grid.attach(3, 2, 50, 50, 2);
    m_client.disconnect();
    EXPECT_TRUE(grid.empty());
    EXPECT_FALSE(overlays.tileHasAny(2, 50, 50));
}

// The running client's piles reach the scene: a renderable per distinct
// item, tagged as the tile's ground items; an emptied tile loses its pile.
TEST_F(ClientRegion, GroundItemPilesReachTheScene) {
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeSampleRegion()));
    loadUntilBuilt();
    ASSERT_NE(m_client.scene(), nullptr);
    const auto item = [](std::int32_t id) {
        auto made = std::make_shared<GroundItem>();
        made->id = id;
        made->quantity = 1;
        return made;
    };
    m_client.groundItems(0, 30, 40).push_back(item(4));
    m_client.groundItems(0, 30, 40).push_back(item(0));
    m_client.updateGroundItemPile(30, 40);
    const std::shared_ptr<ItemPile> pile = m_client.scene()->getItemPile(0, 30, 40);
    ASSERT_NE(pile, nullptr);
    EXPECT_NE(pile->first, nullptr);
    EXPECT_NE(pile->second, nullptr);
    EXPECT_EQ(pile->third, nullptr);
    EXPECT_EQ(SceneObjectTag::getKind(pile->tag), SceneObjectTag::GroundItems);
    EXPECT_EQ(SceneObjectTag::getX(pile->tag), 30);
    EXPECT_EQ(SceneObjectTag::getY(pile->tag), 40);

    m_client.groundItems(0, 30, 40).clear();
    m_client.updateGroundItemPile(30, 40);
    EXPECT_EQ(m_client.scene()->getItemPile(0, 30, 40), nullptr);
}

TEST_F(ClientRegion, ANewBaseMovesTheCameraAndFlagsAndResetsWhatCannotStay) {
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeNormalRegion(400, 400, Keys(4))));
    recordSeams();
    CameraState& camera = m_client.viewCamera().state();
    camera.x = 50 * 128;
    camera.y = 60 * 128;
    camera.focusX = 52 * 128 + 64;
    camera.focusY = 61 * 128;
    camera.scripted = 1;
    m_client.setDestination(40, 41);
    m_client.minimap().setRenderedLevel(0);
    m_client.queueSoundEffect(5, 1, 30);
    ASSERT_EQ(m_client.soundEffectQueue().count(), 1);
    const mrth::test::TempDir user;
    HighlightStore& highlights = m_client.highlightStore();
    highlights.useUserFolder(FilePath(user.Path()));
    ASSERT_TRUE(highlights.setSlotStyle(HighlightKind::Npc, 0, 11, 2, 90, HighlightStyle::Saved));
    highlights.setNpcHighlight(12, 0);
    ASSERT_EQ(highlights.changeCount(HighlightKind::Npc), 1);

    // Base 3152 to 3168.
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeNormalRegion(402, 402, Keys(9))));
    EXPECT_EQ(camera.x, 34 * 128);
    EXPECT_EQ(camera.y, 44 * 128);
    EXPECT_EQ(camera.focusX, 36 * 128 + 64);
    EXPECT_EQ(camera.focusY, 45 * 128);
    EXPECT_EQ(camera.scripted, 0);
    EXPECT_EQ(m_client.serverView().destinationX, 24);
    EXPECT_EQ(m_client.serverView().destinationY, 25);
    // The queued sounds go; the highlight files are saved.
    EXPECT_EQ(m_client.soundEffectQueue().count(), 0);
    EXPECT_EQ(highlights.changeCount(HighlightKind::Npc), 0);
    EXPECT_TRUE(FilePath::Combine(highlights.folder(), "npc.hl").Exists());
    // The minimap renders the new region at the next tick.
    EXPECT_EQ(m_client.minimap().renderedLevel(), -1);

    // A flag at x 0 is no flag and stays where it is.
    m_client.setDestination(0, 41);
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeNormalRegion(404, 404, Keys(9))));
    EXPECT_EQ(m_client.serverView().destinationX, 0);
    EXPECT_EQ(m_client.serverView().destinationY, 41);
}

TEST_F(ClientRegion, TheBuildFlushesPreviewsThenNotifiesPlacedLocationsAndHighlightsEveryTile) {
    recordSeams();
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeSampleRegion()));
    m_seams.lines.clear();
    const auto preview = std::make_shared<const int>(7);
    ItemPreviewQueue::push({preview, 1});
    loadUntilBuilt();
    ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);
    // The preview was handed over and let go.
    EXPECT_EQ(ItemPreviewQueue::pendingCount(), 0u);
    EXPECT_EQ(preview.use_count(), 1);
    const std::vector<std::string> expected{"location highlight", "tile highlight"};
    EXPECT_EQ(m_seams.lines, expected);
    // Every interactable placed location (the others get a highlight only
    // from a scan), and every tile of all four planes.
    EXPECT_EQ(m_seams.placedLocations, m_client.regionLocationCount());
    EXPECT_GT(m_seams.interactableLocations, 0);
    EXPECT_LT(m_seams.interactableLocations, m_seams.placedLocations);
    EXPECT_EQ(m_seams.locationHighlights, m_seams.interactableLocations);
    EXPECT_EQ(m_seams.hookedNonInteractable, 0);
    EXPECT_EQ(m_seams.highlightedTiles.size(), std::size_t{4 * 104 * 104});
    EXPECT_TRUE(m_seams.highlightedTiles.count({3, 103, 103}));

    // An instanced region applies the template squares' highlights instead.
    ZoneTable zones{};
    zones[0][6][6] = TemplateZone{0, 408, 408, 1};
    ASSERT_TRUE(rebuild(
        true, mrth::test::EncodeInstancedRegion(900, false, 900, zones, {InstanceKeys()[0]})));
    m_seams.lines.clear();
    m_seams.highlightedTiles.clear();
    loadUntilBuilt();
    ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);
    EXPECT_TRUE(m_seams.has("instanced highlights"));
    EXPECT_LT(m_seams.indexOf("tile highlight"), m_seams.indexOf("instanced highlights"));
}

TEST_F(ClientRegion, TheRingAroundANormalRegionHasItsTerrainAndLocationsRaised) {
    // Centre (392, 392): squares 48..49, the ring 47..50, on which only
    // (50, 50) has groups in the loading cache.
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeNormalRegion(392, 392, Keys(4))));
    loadUntilBuilt();
    ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);
    const Archive* maps = m_client.archive(5);
    ASSERT_NE(maps, nullptr);
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{
        {5, maps->getGroupId("m50_50")}, {5, maps->getGroupId("l50_50")}};
    EXPECT_EQ(m_provider.prioritised, expected);
    EXPECT_GE(maps->getGroupId("e50_50"), 0);

    // An instanced region raises nothing.
    m_provider.prioritised.clear();
    ZoneTable zones{};
    zones[0][6][6] = TemplateZone{0, 408, 408, 1};
    ASSERT_TRUE(rebuild(
        true, mrth::test::EncodeInstancedRegion(900, false, 900, zones, {InstanceKeys()[0]})));
    loadUntilBuilt();
    ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);
    EXPECT_TRUE(m_provider.prioritised.empty());
}

TEST_F(ClientRegion, ARegionWhoseGroupsAllArriveAtOnceShowsNoHundredPercent) {
    ASSERT_TRUE(rebuild(false, mrth::test::EncodeSampleRegion()));
    m_client.updateRegionLoading();
    ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);
    EXPECT_EQ(m_client.messageBoxText(), Client::LoadingPleaseWaitText);
}

// The sample region around a centre zone near its own: the same squares
// (and keys), but a centre the client has not loaded yet.
std::vector<std::uint8_t> SampleRegionAround(std::int32_t shift, bool damagedKeys) {
    return mrth::test::EncodeNormalRegion(mrth::test::SampleRegionCentreZoneX + shift,
                                          mrth::test::SampleRegionCentreZoneY + shift,
                                          mrth::test::SampleRegionKeys(damagedKeys));
}

// A load that cannot end ends the session: a location group under a wrong
// key (it cannot be unpacked: a failure, not a wait), the connection lost
// while the groups are held back, and groups that do not come by the
// deadline. Each is logged, and the title says the player was
// disconnected. The clock is the test's: it stands still in the first two,
// so neither waits for the deadline.
TEST_F(ClientRegion, ALoadThatCannotEndEndsTheSessionAndSaysWhy) {
    struct Case {
        const char* name;
        bool wrongKeys;
        bool held;
        bool closed;
        std::uint64_t waitMs;  // the clock moves this far before the last step
        const char* logged;
    };
    // Held first: nothing of the region has come yet. Each case has a
    // centre of its own (the same squares), so each starts a load.
    const Case cases[] = {
        {"connection lost", false, true, true, 0, "connection to the game server was lost"},
        {"deadline", false, true, false, Client::RegionLoadDeadlineMs, "map groups after 180 s"},
        {"wrong keys", true, false, false, 0, "map group l50_50 cannot be unpacked"},
    };
    std::int32_t shift = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mrth::test::FakeClock fakeClock;
        const ScopedProcessClock clockScope(fakeClock);
        const auto log = mrth::test::CapturedLog::Attach();
        m_packets = InProcessPacketQueue();
        m_provider.heldArchives.clear();
        if (c.held) m_provider.heldArchives = {5};
        m_client.setGameState(Client::GameStateInGame);
        m_sent.clear();
        ASSERT_TRUE(rebuild(false, SampleRegionAround(shift--, c.wrongKeys)));
        ASSERT_EQ(m_client.gameState(), Client::GameStateLoadingRegion);
        if (c.held) {
            // Held back: still loading, however often it asks.
            for (int tick = 0; tick < 3; ++tick) m_client.updateRegionLoading();
            EXPECT_EQ(m_client.gameState(), Client::GameStateLoadingRegion);
        }
        if (c.waitMs != 0) {
            // One millisecond short of the deadline it still waits.
            fakeClock.AdvanceMilliseconds(c.waitMs - 1);
            m_client.updateRegionLoading();
            EXPECT_EQ(m_client.gameState(), Client::GameStateLoadingRegion);
            fakeClock.AdvanceMilliseconds(1);
        }
        if (c.closed) m_packets.close();
        m_client.updateRegionLoading();
        EXPECT_EQ(m_client.gameState(), Client::GameStateTitleScreen);
        EXPECT_EQ(m_client.loginMessage()[1], "You were disconnected from the server.");
        EXPECT_EQ(log->Count(c.logged), 1u) << (log->lines.empty() ? "" : log->lines.back());
        EXPECT_EQ(log->Count("Map region load given up"), 1u);
        EXPECT_EQ(sentCount(Client::RegionLoadedPacket), 0);
        mrth::test::CapturedLog::Detach(log);
    }
}

// The archive keeps a group that failed under a wrong key: the right key
// of the next region packet loads it.
TEST_F(ClientRegion, TheRightKeysAfterAWrongOneLoadTheRegion) {
    ASSERT_TRUE(rebuild(false, SampleRegionAround(0, true)));
    m_client.updateRegionLoading();
    ASSERT_EQ(m_client.gameState(), Client::GameStateTitleScreen);
    m_packets = InProcessPacketQueue();
    m_client.setGameState(Client::GameStateInGame);
    ASSERT_TRUE(rebuild(false, SampleRegionAround(1, false)));
    loadUntilBuilt();
    EXPECT_EQ(m_client.gameState(), Client::GameStateInGame);
    EXPECT_EQ(sentCount(Client::RegionLoadedPacket), 1);
}

// The highlight store through the client's own hooks: styles reach the
// built region's locations and tiles, piles show their items' lowest
// priority, and an instanced region shows template highlights in its zone
// copies.
class ClientHighlights : public ClientRegion {
protected:
    static constexpr std::uint16_t Shows = HighlightStyle::OutlineModel |
                                           HighlightStyle::OutlineTile | HighlightStyle::FillTile;

    HighlightStore& store() { return m_client.highlightStore(); }
    void show(HighlightKind kind, std::int32_t slot, std::uint16_t colour) {
        ASSERT_TRUE(store().setSlotStyle(kind, slot, colour, 2, 90, Shows));
    }
    std::int32_t world(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        return Coord(plane, m_client.regionBaseX() + x, m_client.regionBaseY() + y).packed();
    }
    void build(bool instanced, const std::vector<std::uint8_t>& packet) {
        ASSERT_TRUE(rebuild(instanced, packet));
        loadUntilBuilt();
        ASSERT_EQ(m_client.gameState(), Client::GameStateInGame);
    }
    static ZoneTable OneCopy() {
        ZoneTable zones{};
        zones[0][6][6] = TemplateZone{0, 408, 408, 1};
        return zones;
    }
};

TEST_F(ClientHighlights, TheBuiltRegionsLocationsAndTilesTakeTheirStyles) {
    build(false, mrth::test::EncodeSampleRegion());
    // An interactable game object away from the edges, its south-west tile
    // its own; the region build reports the centrepieces that cast shadows.
    std::int32_t objectX = -1;
    std::int32_t objectY = -1;
    std::int32_t objectId = -1;
    const auto colourAt = [this](std::int32_t x, std::int32_t y) {
        return m_client.scene()->getGameObject(0, x, y)->highlight.colour;
    };
    for (std::int32_t x = 1; x < 100 && objectX < 0; ++x) {
        for (std::int32_t y = 1; y < 100 && objectX < 0; ++y) {
            const auto object = m_client.scene()->getGameObject(0, x, y);
            if (!object || isBridge(1, x, y) || object->minX != x || object->minY != y) continue;
            const auto id = static_cast<std::int32_t>(SceneObjectTag::getId(object->tag));
            const std::shared_ptr<const LocType> type = getLocType(id);
            if (type->m_interactive == 0 || !type->m_castsShadow) continue;
            objectX = x;
            objectY = y;
            objectId = id;
        }
    }
    ASSERT_GE(objectX, 0);
    show(HighlightKind::LocAt, 0, 11);
    show(HighlightKind::Tile, 0, 22);
    store().addLocAtHighlight(objectId, world(0, objectX, objectY), 0, false);
    store().addTileHighlight(world(0, 30, 31), 0, false);
    EXPECT_EQ(colourAt(objectX, objectY), 11);
    ASSERT_TRUE(m_client.scene()->getTileMarker(0, 30, 31));
    EXPECT_EQ(m_client.scene()->getTileMarker(0, 30, 31)->colour, 22);

    // Built again, the hooks give the new scene the same records.
    build(true, mrth::test::EncodeInstancedRegion(900, false, 900, OneCopy(), {InstanceKeys()[0]}));
    build(false, mrth::test::EncodeSampleRegion());
    EXPECT_EQ(colourAt(objectX, objectY), 11);
    ASSERT_TRUE(m_client.scene()->getTileMarker(0, 30, 31));
    EXPECT_EQ(m_client.scene()->getTileMarker(0, 30, 31)->colour, 22);

    // A pile shows its items' lowest priority: ObjAt slot 3 over Obj slot 0.
    show(HighlightKind::ObjAt, 3, 33);
    show(HighlightKind::Obj, 0, 44);
    store().addObjAtHighlight(995, world(0, 40, 40), 3, false);
    store().setObjHighlight(1200, 0);
    for (const std::int32_t id : {1200, 995}) {
        ZoneUpdate item;
        item.kind = ZoneUpdate::GroundItemAdded;
        item.x = 40;
        item.y = 40;
        item.id = id;
        item.quantity = 1;
        m_client.applyZoneUpdate(item);
    }
    ASSERT_NE(m_client.scene()->getItemPile(0, 40, 40), nullptr);
    EXPECT_EQ(m_client.scene()->getItemPile(0, 40, 40)->highlight.colour, 33);
    store().removeObjAtHighlight(995, world(0, 40, 40), 3, false);
    EXPECT_EQ(m_client.scene()->getItemPile(0, 40, 40)->highlight.colour, 44);
}

TEST_F(ClientHighlights, AnInstancedRegionShowsTemplateTilesInItsZoneCopies) {
    show(HighlightKind::Tile, 0, 55);
    // Offset (1, 2) of template zone (408, 408), in the copy at zone (6, 6)
    // turned once: local (48 + 2, 48 + 6).
    const std::int32_t templateTile = Coord(0, 408 * 8 + 1, 408 * 8 + 2).packed();
    store().addTileHighlight(templateTile, 0, false);
    build(true, mrth::test::EncodeInstancedRegion(900, false, 900, OneCopy(), {InstanceKeys()[0]}));
    ASSERT_TRUE(m_client.scene()->getTileMarker(0, 50, 54));
    EXPECT_EQ(m_client.scene()->getTileMarker(0, 50, 54)->colour, 55);
    EXPECT_EQ(m_client.instanceToTemplateCoord(Coord::fromPacked(world(0, 50, 54))),
              Coord::fromPacked(templateTile));

    // A new style reaches the copy at the next logged-in cycle.
    show(HighlightKind::Tile, 0, 56);
    EXPECT_EQ(m_client.scene()->getTileMarker(0, 50, 54)->colour, 55);
    EXPECT_TRUE(store().hasDeferredRefresh());
    m_client.runGameCycle();
    EXPECT_FALSE(store().hasDeferredRefresh());
    EXPECT_EQ(m_client.scene()->getTileMarker(0, 50, 54)->colour, 56);
}

}  // namespace
}  // namespace mrth::tarnwick
