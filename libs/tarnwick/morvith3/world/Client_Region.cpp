// The map region the server names (packets 0 and 1): the squares and keys
// it needs, the load of state 25 with its keep-alives and counters, and the
// build of terrain, locations and tiles in a fixed order before state 30.
#include <algorithm>
#include <string>

#include "core/LogManager.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ClientServices.h"
#include "tarnwick/morvith3/world/FloorDefinitions.h"
#include "tarnwick/morvith3/world/GameServiceSettings.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "tarnwick/morvith3/world/LocationDecoder.h"
#include "tarnwick/morvith3/world/Npc.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/ServerPacketSource.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/TerrainDecoder.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/TileBuilder.h"
#include "tarnwick/morvith3/world/WorldChangeServices.h"
#include "tarnwick/morvith3/world/ZoneRotation.h"
#include "tarnwick/morvith3/world/camera/ViewCamera.h"

namespace mrth::tarnwick {
namespace {

constexpr std::int32_t MapsArchive = 5;
constexpr std::int32_t SquareTiles = 64;
constexpr std::int32_t ZoneTiles = 8;
constexpr std::int32_t FineTile = 128;
// Origin given for each square of an instanced region. Its zones may land anywhere, so no single
// origin fits; this one only serves the count of locations awaiting models.
constexpr std::int32_t InstanceLocalOrigin = 10;
// Width of a zone entry: 2 bits of plane, 10 of zone X, 11 of zone Y, 2 of rotation and a lowest
// bit that is not read.
constexpr std::int32_t ZoneTableEntryBits = 26;
// The interface hooks run when the region changes.
constexpr std::int32_t RegionChangeHookKind = 26;
// The logout whose title reads "You were disconnected from the server."
constexpr std::int32_t DisconnectedLogout = 1;

std::string squareName(char prefix, std::int32_t x, std::int32_t y) {
    return prefix + std::to_string(x) + "_" + std::to_string(y);
}

// A borrowed view up to the readable end; the buffer must be non-null and outlive it.
std::span<const std::uint8_t> bytesOf(const std::shared_ptr<Buffer>& buffer) {
    return {buffer->data(), static_cast<std::size_t>(buffer->readableEnd())};
}

// Why a load that ran out of time is given up.
std::string lateReason(std::int32_t waiting, const char* what) {
    return "still waiting for " + std::to_string(waiting) + " " + what + " after " +
           std::to_string(Client::RegionLoadDeadlineMs / 1000) + " s";
}

void logRegion(const char* format, std::int32_t a, std::int32_t b) {
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__, format, a, b);
}

}  // namespace

// Reads the packet into a fresh RegionState and moves it into m_region only once the key count
// fits, so a truncated or refused packet returns false and leaves the current region alone. The
// read order is fixed: centre X, the reload byte of an instance, centre Y, key count, the zone
// bits of an instance, then the keys. True means accepted, even if startRegionLoad then returns
// early.
bool Client::rebuildRegion(bool instanced, Buffer& packet) {
    RegionState next;
    next.instanced = instanced;
    bool reload = false;
    std::int32_t centreX = packet.readUnsignedShortLEAdd128();
    if (instanced) reload = packet.readUnsignedByte() == 255;
    std::int32_t centreY = packet.readUnsignedShortAdd128();
    const std::int32_t keyCount = packet.readUnsignedShort();
    if (instanced) {
        packet.beginBitAccess();
        // One presence bit per zone, by plane, then X, then Y; an entry follows just where the bit
        // is set.
        for (auto& plane : next.instanceZones) {
            for (auto& column : plane) {
                for (InstanceZone& zone : column) {
                    if (packet.readBits(1) == 0) continue;
                    // Example: 23334028 is plane 1 (1 << 24), zone X 400 (400 << 14), zone Y 401
                    // (401 << 3) and rotation 2 (2 << 1).
                    const std::uint32_t value = packet.readBits(ZoneTableEntryBits);
                    const auto templateX = static_cast<std::int32_t>(value >> 14 & 0x3FF);
                    // A template inside the instance area is not taken and the zone keeps its
                    // defaults. Its bits are already consumed, so the next zone still reads from
                    // the right place.
                    if (templateX >= RegionState::InstanceAreaZoneX) continue;
                    zone.templatePlane = static_cast<std::int32_t>(value >> 24 & 3);
                    zone.templateZoneX = templateX;
                    zone.templateZoneY = static_cast<std::int32_t>(value >> 3 & 0x7FF);
                    zone.rotation = static_cast<std::int32_t>(value >> 1 & 3);
                }
            }
        }
        packet.endBitAccess();
    }
    if (instanced) {
        // Squares are listed once each, in the order in which zones first name them. The position
        // in this list is the slot, and the keys later in the packet are matched to squares by
        // that position, so the walk order must not change.
        for (const auto& plane : next.instanceZones) {
            for (const auto& column : plane) {
                for (const InstanceZone& zone : column) {
                    if (zone.empty()) continue;
                    const auto [sx, sy] = zoneToMapSquare(zone.templateZoneX, zone.templateZoneY);
                    if (next.slotOf(sx, sy) < 0) next.squares.emplace_back(sx, sy);
                }
            }
        }
    } else {
        // The squares touched by the zones from 6 below to 6 above the centre: centre 400 gives
        // 394 / 8 = 49 to 406 / 8 = 50, centre 402 gives 49 to 51.
        for (std::int32_t sx = (centreX - 6) / 8; sx <= (centreX + 6) / 8; ++sx) {
            for (std::int32_t sy = (centreY - 6) / 8; sy <= (centreY + 6) / 8; ++sy) {
                next.squares.emplace_back(sx, sy);
            }
        }
    }
    // Stops at the first overrun, so a large count in a short packet does not grow the key list to
    // that size.
    for (std::int32_t k = 0; k < keyCount && !packet.hasOverrun(); ++k) {
        XteaKey key{};
        for (std::uint32_t& word : key) word = static_cast<std::uint32_t>(packet.readInt());
        next.keys.push_back(key);
    }
    if (packet.hasOverrun()) return false;
    // Every slot needs its key: a count that differs would leave squares
    // without one.
    if (static_cast<std::size_t>(keyCount) != next.squares.size()) {
        logRegion("Region packet refused: %d keys for %d map squares", keyCount,
                  static_cast<std::int32_t>(next.squares.size()));
        return false;
    }

    const std::size_t slots = next.squares.size();
    // An id of -1 means that the square has no such file, and requestRegionGroups then neither
    // asks nor waits for it.
    next.terrainGroupIds.assign(slots, -1);
    next.locationGroupIds.assign(slots, -1);
    next.environmentGroupIds.assign(slots, -1);
    next.terrainData.assign(slots, nullptr);
    next.locationData.assign(slots, nullptr);
    next.environmentData.assign(slots, nullptr);
    if (const Archive* maps = archive(MapsArchive)) {
        for (std::size_t k = 0; k < slots; ++k) {
            const auto [sx, sy] = next.squares[k];
            next.terrainGroupIds[k] = maps->getGroupId(squareName('m', sx, sy));
            next.locationGroupIds[k] = maps->getGroupId(squareName('l', sx, sy));
            next.environmentGroupIds[k] = maps->getGroupId(squareName('e', sx, sy));
        }
    }
    // The new state takes over the old centre, which startRegionLoad compares with the new one,
    // and two flags that must survive a region packet.
    next.centreZoneX = m_region.centreZoneX;
    next.centreZoneY = m_region.centreZoneY;
    next.regionLoadedHooksPending = m_region.regionLoadedHooksPending;
    next.noEnvironmentData = m_region.noEnvironmentData;
    m_region = std::move(next);
    // An unchanged centre skips the load, except for an instance whose reload byte was 255.
    startRegionLoad(centreX, centreY, !instanced || !reload);
    return true;
}

bool Client::regionConnectionReady() const {
    if (m_packetSource != nullptr) return m_packetSource->isConnected();
    return m_connection != nullptr && m_connection->getState() == ServerConnection::Connected;
}

// Moves the client onto the new region base and enters the loading state; updateRegionLoading does
// the fetching. With an unchanged centre that may be skipped, or no ready connection, it returns
// before anything is touched. The interface hooks run first, while the old centre and base are
// still in place.
void Client::startRegionLoad(std::int32_t centreZoneX, std::int32_t centreZoneY,
                             bool skipIfUnchanged) {
    if (skipIfUnchanged && centreZoneX == m_region.centreZoneX &&
        centreZoneY == m_region.centreZoneY) {
        return;
    }
    if (!regionConnectionReady()) return;
    if (m_rootInterface != -1) fireTreeListeners(m_rootInterface, RegionChangeHookKind);
    m_region.centreZoneX = centreZoneX;
    m_region.centreZoneY = centreZoneY;
    setGameState(GameStateLoadingRegion);
    drawMessageBox(LoadingPleaseWaitText, true);

    // The base is the world tile of the region's low corner, set so that the centre zone starts at
    // local tile 48. Centre 400 gives base 3200 - 48 = 3152. Coming from base 3136, dx is 16: an
    // actor at local tile 50 moves to 34 and its fine X falls by 16 * 128 = 2048, so its world
    // position stays the same.
    const std::int32_t dx = (centreZoneX * 8 - 48) - m_regionBaseX;
    const std::int32_t dy = (centreZoneY * 8 - 48) - m_regionBaseY;
    m_regionBaseX += dx;
    m_regionBaseY += dy;
    auto shiftActor = [dx, dy](Actor& actor) {
        for (std::size_t i = 0; i < actor.m_pathX.size(); ++i) {
            actor.m_pathX[i] -= dx;
            actor.m_pathY[i] -= dy;
        }
        actor.m_fineX -= dx * FineTile;
        actor.m_fineY -= dy * FineTile;
    };
    for (const auto& npc : m_npcs) {
        if (npc) shiftActor(*npc);
    }
    for (const auto& player : m_players) {
        if (player) shiftActor(*player);
    }
    shiftWorldChangeLists(dx, dy);
    if (m_serverView.destinationX != 0) {
        m_serverView.destinationX -= dx;
        m_serverView.destinationY -= dy;
    }
    // The icons come back as the new region's locations are placed.
    m_minimap->onRegionChange();
    if (MiniMenu* menu = miniMenu()) menu->shiftSceneEntries(dx, dy);
    CameraState& camera = viewCamera().state();
    camera.x -= dx * FineTile;
    camera.y -= dy * FineTile;
    camera.focusX -= dx * FineTile;
    camera.focusY -= dy * FineTile;

    m_soundEffectQueue.clear();
    clearAreaSounds();
    camera.scripted = 0;
    // Dropped because they are not shifted: under the new base they would show dx, dy tiles off.
    m_projectiles.clear();
    m_spotAnimations.clear();
    for (CollisionMap& map : m_collisionMaps) map.reset();

    // The files of the old squares are written before the store takes the
    // new base.
    m_highlightStore->save();
    m_highlightStore->setRegion(m_regionBaseX, m_regionBaseY);
}

void Client::shiftWorldChangeLists(std::int32_t dx, std::int32_t dy) {
    // Tiles are visited in the direction of the shift, so a list moves
    // before the one coming onto it is written.
    const auto order = [](std::int32_t shift, std::int32_t step) {
        // With shift 16, tile 0 takes from 16 before 16 takes from 32. With shift -16 the walk
        // starts at the high end, so tile 40 takes from 24 before 24 takes from 8.
        return shift >= 0 ? step : RegionTiles - 1 - step;
    };
    for (std::int32_t plane = 0; plane < PlaneCount; ++plane) {
        for (std::int32_t i = 0; i < RegionTiles; ++i) {
            const std::int32_t x = order(dx, i);
            for (std::int32_t j = 0; j < RegionTiles; ++j) {
                const std::int32_t y = order(dy, j);
                const std::int32_t fromX = x + dx;
                const std::int32_t fromY = y + dy;
                GroundItemList& to = groundItems(plane, x, y);
                if (fromX >= 0 && fromX < RegionTiles && fromY >= 0 && fromY < RegionTiles) {
                    to = std::move(groundItems(plane, fromX, fromY));
                    groundItems(plane, fromX, fromY).clear();
                } else {
                    to.clear();
                }
            }
        }
    }
    // The predicate moves the change as well as testing it; erase_if calls it once per element, so
    // none is shifted twice. Changes that leave the region are forgotten.
    std::erase_if(m_pendingLocationChanges, [dx, dy](PendingLocationChange& change) {
        change.x -= dx;
        change.y -= dy;
        return change.x < 0 || change.x >= RegionTiles || change.y < 0 || change.y >= RegionTiles;
    });
}

void Client::rebuildWorldChangeLists() {
    for (std::int32_t x = 0; x < RegionTiles; ++x) {
        for (std::int32_t y = 0; y < RegionTiles; ++y) updateGroundItemPile(x, y);
    }
    resetPendingLocationChanges();
}

// Called on each loading step and also between the stages of buildRegion, which runs in one call
// and would otherwise leave the server without word meanwhile. With no packet source and an absent
// or idle connection nothing is sent.
void Client::sendLoadingKeepAlive() {
    if (m_packetSource == nullptr &&
        (m_connection == nullptr || m_connection->getState() == ServerConnection::Idle)) {
        return;
    }
    (void)sendClientBody(LoadingKeepAlivePacket, Buffer());
}

// Stricter than the opposite of regionConnectionReady: a connection still marked as connected
// counts as lost too once its reader has ended.
bool Client::regionSessionLost() const {
    if (m_packetSource != nullptr) return !m_packetSource->isConnected();
    return m_connection == nullptr || m_connection->getState() != ServerConnection::Connected ||
           m_connection->readerEnded();
}

// Asks for the files still missing and can be called on every step: data that have arrived stay in
// m_region and are not asked for again. The result holds the number still out and the name of the
// first that cannot be unpacked. A failed file counts as pending too, so the caller has to look at
// failedName first.
Client::RegionGroupRequests Client::requestRegionGroups() {
    Archive* maps = archive(MapsArchive);
    RegionGroupRequests result;
    auto request = [&](char kind, std::size_t slot, std::int32_t group,
                       std::shared_ptr<Buffer>& data, const XteaKey* key) {
        if (group == -1 || data) return;
        const CacheResult& answer =
            maps != nullptr ? maps->getFile(data, group, 0, key, true) : CacheResult::Pending;
        if (answer != CacheResult::Ready) data.reset();
        // The index lists the group, so NotFound means that its data do not
        // decode (damaged, or under a wrong key): they never will.
        if (answer == CacheResult::NotFound && result.failedName.empty()) {
            const auto [sx, sy] = m_region.squares[slot];
            result.failedName = squareName(kind, sx, sy);
        }
        if (!data) ++result.pending;
    };
    for (std::size_t k = 0; k < m_region.slotCount(); ++k) {
        request('m', k, m_region.terrainGroupIds[k], m_region.terrainData[k], nullptr);
        request('l', k, m_region.locationGroupIds[k], m_region.locationData[k],
                &m_region.keys[k]);
        request('e', k, m_region.environmentGroupIds[k], m_region.environmentData[k], nullptr);
    }
    return result;
}

void Client::abandonRegionLoad(const std::string& reason) {
    LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                               "Map region load given up: %s; back to the title", reason.c_str());
    onLogout(DisconnectedLogout);
}

// One step of the loading state, repeated until it builds or gives up. It passes the same gates in
// order: session alive, map groups in, locations' models in. The model count reads the location
// files that the first wait brings, so the two waits cannot be swapped.
void Client::updateRegionLoading() {
    // Nothing more of this session comes: waiting for it would never end.
    if (regionSessionLost()) {
        abandonRegionLoad("the connection to the game server was lost");
        return;
    }
    sendLoadingKeepAlive();
    const RegionGroupRequests groups = requestRegionGroups();
    if (!groups.failedName.empty()) {
        abandonRegionLoad("map group " + groups.failedName + " cannot be unpacked");
        return;
    }
    // Only a load still waiting can be late: one whose groups came while
    // drawing was suspended (and this step did not run) builds at once.
    const bool late = nowMs() >= m_regionLoadDeadlineMs;
    m_phase1Remaining = groups.pending;
    if (m_phase1Remaining > 0) {
        m_loadingPhase = 1;
        m_phase1Maximum = std::max(m_phase1Maximum, m_phase1Remaining);
        if (late) abandonRegionLoad(lateReason(m_phase1Remaining, "map groups"));
        return;
    }
    // Counted from scratch on every step, as models may arrive in between.
    m_phase2Remaining = 0;
    for (std::size_t k = 0; k < m_region.slotCount(); ++k) {
        if (!m_region.locationData[k]) continue;
        const auto [localX, localY] = squareLocalOrigin(k);
        m_phase2Remaining +=
            countLocsAwaitingModels(bytesOf(m_region.locationData[k]), localX, localY);
    }
    if (m_phase2Remaining > 0) {
        m_loadingPhase = 2;
        m_phase2Maximum = std::max(m_phase2Maximum, m_phase2Remaining);
        if (late) abandonRegionLoad(lateReason(m_phase2Remaining, "locations' models"));
        return;
    }
    if (m_loadingPhase != 0) {
        drawMessageBox(std::string(LoadingPleaseWaitText) + "<br>" + " (" + "100%" + ")", true);
    }
    buildRegion();
}

// Local tile of the square's low corner, which may lie outside the region: with base 3152, square
// 49 starts at 3136 - 3152 = -16 and square 50 at 3200 - 3152 = 48.
std::pair<std::int32_t, std::int32_t> Client::squareLocalOrigin(std::size_t slot) const {
    if (m_region.instanced) return {InstanceLocalOrigin, InstanceLocalOrigin};
    const auto [sx, sy] = m_region.squares[slot];
    return {sx * SquareTiles - m_regionBaseX, sy * SquareTiles - m_regionBaseY};
}

// Builds the region in one call from the files held in m_region, once nothing is pending. The
// order is fixed: scene, collision maps and grids are emptied, terrain is decoded before
// locations, and tiles are built after both. The terrain grids are freed only when all of that is
// done.
void Client::buildRegion() {
    if (!m_scene) m_scene = std::make_unique<Scene>(PlaneCount, RegionTiles, RegionTiles, 25);
    Scene& scene = *m_scene;
    scene.clear();
    for (CollisionMap& map : m_collisionMaps) map.reset();
    // The tile flags are zeroed with the terrain grids.
    m_tileSlotGrid.clearAll();
    resetTerrainGrids();
    flushItemPreviews();
    sendLoadingKeepAlive();

    std::vector<LocRef> placed;
    const std::size_t slots = m_region.slotCount();
    if (!m_region.instanced) {
        for (std::size_t k = 0; k < slots; ++k) {
            if (!m_region.terrainData[k]) continue;
            const auto [localX, localY] = squareLocalOrigin(k);
            (void)decodeTerrainSquare(bytesOf(m_region.terrainData[k]), localX, localY,
                                      m_regionBaseX, m_regionBaseY, m_collisionMaps);
        }
        // A second pass, after all terrain files are decoded, fills the squares that have none.
        for (std::size_t k = 0; k < slots; ++k) {
            if (m_region.terrainData[k] || m_region.centreZoneY >= RegionState::InstanceAreaZoneX) {
                continue;
            }
            const auto [localX, localY] = squareLocalOrigin(k);
            fillVoidArea(localX, localY, SquareTiles, SquareTiles);
        }
        sendLoadingKeepAlive();
        for (std::size_t k = 0; k < slots; ++k) {
            if (!m_region.locationData[k]) continue;
            const auto [localX, localY] = squareLocalOrigin(k);
            (void)decodeLocations(placed, bytesOf(m_region.locationData[k]), localX, localY, scene,
                                  m_collisionMaps, m_cycleCount);
        }
    } else {
        buildInstancedTerrainAndLocations(placed);
    }

    bool anyEnvironment = false;
    for (std::size_t k = 0; k < slots; ++k) {
        if (!m_region.environmentData[k]) continue;
        anyEnvironment = true;
        const auto [sx, sy] = m_region.squares[k];
        (void)decodeEnvironment(bytesOf(m_region.environmentData[k]),
                                sx * SquareTiles - m_regionBaseX, sy * SquareTiles - m_regionBaseY);
    }
    // Set anew by each build; until then rebuildRegion carries the previous region's value along.
    m_region.noEnvironmentData = !anyEnvironment;

    sendLoadingKeepAlive();
    // Textured floors take their minimap colour from the texture's average.
    buildTiles(scene, m_collisionMaps, ConfigFloorDefinitions{},
               Rasteriser3D::getTextureProvider().get());
    sendLoadingKeepAlive();
    onLocationsAdded(placed);
    WorldChangeServices& hooks = *m_worldChangeServices;
    for (std::int32_t plane = 0; plane < PlaneCount; ++plane) {
        for (std::int32_t x = 0; x < RegionTiles; ++x) {
            for (std::int32_t y = 0; y < RegionTiles; ++y) hooks.applyTileHighlight(plane, x, y);
        }
    }
    scene.initPlane(m_lowMemory ? std::min(lowestPlane(), PlaneCount - 1) : 0);
    rebuildWorldChangeLists();
    clearLocModelDataCache();

    // A pending request to enter full screen counts as done, while a pending request to leave it
    // does not. The window mode is thus sent only when the window is neither full screen nor about
    // to be.
    bool fullscreen = isFullscreen();
    bool requested = false;
    if (pendingFullscreen(requested) && requested) fullscreen = true;
    if (!fullscreen) {
        Buffer body(4);
        body.writeInt(static_cast<std::int32_t>(GetGameServiceSettings().windowModeValue));
        (void)sendClientBody(WindowModePacket, body);
    }
    // Only a plain region fetches its surroundings ahead: in an instance the centre does not tell
    // which squares the zones are taken from.
    if (m_region.instanced) {
        hooks.applyInstancedHighlights();
    } else {
        prioritiseRegionRing();
    }

    setGameState(GameStateInGame);
    freeTerrainGrids();
    (void)sendClientBody(RegionLoadedPacket, Buffer());
    m_gestureHandler.clearHeldKeys();
    // Only marks the hooks as due. rebuildRegion keeps the mark, so a region packet that comes
    // first does not lose it.
    m_region.regionLoadedHooksPending = true;
    m_regionLocationCount = static_cast<std::int32_t>(placed.size());
}

// Makes two passes over the zones, all terrain before the first location, as for a plain region.
// Each zone is a piece of 8 by 8 tiles copied from a template square, possibly turned and from
// another plane.
void Client::buildInstancedTerrainAndLocations(std::vector<LocRef>& placed) {
    Scene& scene = *m_scene;
    // Each non-empty zone with its slot's file, else nullptr.
    auto forEachZone = [this](auto&& visit) {
        for (std::int32_t plane = 0; plane < PlaneCount; ++plane) {
            for (std::int32_t zx = 0; zx < RegionState::ZonesPerSide; ++zx) {
                for (std::int32_t zy = 0; zy < RegionState::ZonesPerSide; ++zy) {
                    const InstanceZone& zone = m_region.instanceZones[static_cast<std::size_t>(
                        plane)][static_cast<std::size_t>(zx)][static_cast<std::size_t>(zy)];
                    std::int32_t slot = -1;
                    if (!zone.empty()) {
                        const auto [sx, sy] =
                            zoneToMapSquare(zone.templateZoneX, zone.templateZoneY);
                        // A non-empty zone finds its slot here, because rebuildRegion listed the
                        // square of each one; -1 is left for empty zones.
                        slot = m_region.slotOf(sx, sy);
                    }
                    visit(plane, zx, zy, zone, slot);
                }
            }
        }
    };
    // Example: zone zx 6 with template zone X 405 goes to local tile 48 and is read from tile (405
    // & 7) * 8 = 40 of its square. The offset (405 - 6) * 8 = 3192 leads from local to template
    // tiles: 48 + 3192 = 3240 = 405 * 8.
    forEachZone([this](std::int32_t plane, std::int32_t zx, std::int32_t zy,
                       const InstanceZone& zone, std::int32_t slot) {
        if (slot >= 0 && m_region.terrainData[static_cast<std::size_t>(slot)]) {
            (void)decodeZoneTerrain(bytesOf(m_region.terrainData[static_cast<std::size_t>(slot)]),
                                    plane, zx * ZoneTiles, zy * ZoneTiles, zone.templatePlane,
                                    (zone.templateZoneX & 7) * ZoneTiles,
                                    (zone.templateZoneY & 7) * ZoneTiles, zone.rotation,
                                    (zone.templateZoneX - zx) * ZoneTiles,
                                    (zone.templateZoneY - zy) * ZoneTiles, m_collisionMaps);
        } else {
            fillVoidZone(plane, zx * ZoneTiles, zy * ZoneTiles);
        }
    });
    // Decided by plane 0 alone: a column is filled when its lowest zone is empty, even if a higher
    // plane has a template. A zone that names a template without a terrain file only gets
    // fillVoidZone above.
    for (std::int32_t zx = 0; zx < RegionState::ZonesPerSide; ++zx) {
        for (std::int32_t zy = 0; zy < RegionState::ZonesPerSide; ++zy) {
            if (m_region
                    .instanceZones[0][static_cast<std::size_t>(zx)][static_cast<std::size_t>(zy)]
                    .empty()) {
                fillVoidArea(zx * ZoneTiles, zy * ZoneTiles, ZoneTiles, ZoneTiles);
            }
        }
    }
    sendLoadingKeepAlive();
    forEachZone([this, &placed, &scene](std::int32_t plane, std::int32_t zx, std::int32_t zy,
                                        const InstanceZone& zone, std::int32_t slot) {
        if (slot < 0 || !m_region.locationData[static_cast<std::size_t>(slot)]) return;
        (void)decodeZoneLocations(
            placed, bytesOf(m_region.locationData[static_cast<std::size_t>(slot)]), plane,
            zx * ZoneTiles, zy * ZoneTiles, zone.templatePlane,
            (zone.templateZoneX & 7) * ZoneTiles, (zone.templateZoneY & 7) * ZoneTiles,
            zone.rotation, scene, m_collisionMaps, m_cycleCount);
    });
}

// Raises the priority of the squares just outside the loaded ones. Centre 400 loads squares 49 to
// 50, so the ring is the border of 48 to 51: 16 - 4 = 12 squares, each with up to two groups.
void Client::prioritiseRegionRing() {
    Archive* maps = archive(MapsArchive);
    if (maps == nullptr) return;
    const std::int32_t minX = (m_region.centreZoneX - 6) / 8 - 1;
    const std::int32_t maxX = (m_region.centreZoneX + 6) / 8 + 1;
    const std::int32_t minY = (m_region.centreZoneY - 6) / 8 - 1;
    const std::int32_t maxY = (m_region.centreZoneY + 6) / 8 + 1;
    for (std::int32_t sx = minX; sx <= maxX; ++sx) {
        for (std::int32_t sy = minY; sy <= maxY; ++sy) {
            if (sx != minX && sx != maxX && sy != minY && sy != maxY) continue;
            for (const char prefix : {'m', 'l'}) {
                const std::int32_t group = maps->getGroupId(squareName(prefix, sx, sy));
                if (group != -1) maps->prioritiseGroup(group);
            }
        }
    }
}

// Turns a world tile of an instance into the tile it was copied from. A tile with x below 6400,
// outside the region or in an empty zone comes back unchanged. The zone index is relative to the
// base: x 6450 over base 6400 is 806 - 800 = zone 6, at tile 2 within it.
Coord Client::instanceToTemplateCoord(const Coord& in) const {
    if (!m_region.instanced || in.x < 6400) return in;
    const std::int32_t zx = (in.x >> 3) - (m_regionBaseX >> 3);
    const std::int32_t zy = (in.y >> 3) - (m_regionBaseY >> 3);
    if (zx < 0 || zx >= RegionState::ZonesPerSide || zy < 0 || zy >= RegionState::ZonesPerSide ||
        in.plane < 0 || in.plane >= PlaneCount) {
        return in;
    }
    const InstanceZone& zone =
        m_region.instanceZones[static_cast<std::size_t>(in.plane)][static_cast<std::size_t>(zx)]
                              [static_cast<std::size_t>(zy)];
    if (zone.empty()) return in;
    // The way back takes the rest of a full turn: rotation 1 gives 3, 2 gives 2 and 0 gives 0.
    const std::int32_t r = (-zone.rotation) & 3;
    Coord out = in;
    // Template zone 405 starts at tile 405 << 3 = 3240, to which the turned offset within the zone
    // is added.
    out.x = ((zone.templateZoneX & 0x7FF) << 3) + rotateZoneTileX(in.x & 7, in.y & 7, r);
    out.y = ((zone.templateZoneY & 0x7FF) << 3) + rotateZoneTileY(in.x & 7, in.y & 7, r);
    return out;
}

LocRef Client::addChangedLocation(std::int32_t level, std::int32_t heightPlane, std::int32_t x,
                                  std::int32_t y, std::int32_t id, std::int32_t rotation,
                                  std::int32_t shape, std::int32_t animationOverride,
                                  SceneLocationTarget* scene, CollisionMap& map,
                                  std::int32_t cycle) {
    // Without a scene the collision map is left as it is too, and the caller gets a default
    // LocRef.
    if (scene == nullptr) return {};
    return tarnwick::addChangedLocation(level, heightPlane, x, y, id, rotation, shape,
                                        animationOverride, *scene, map, cycle);
}

std::int32_t Client::getLocLayer(std::int32_t shape) const {
    // The namespace has to be spelled out: the plain name would find this member and call it
    // without end.
    return tarnwick::getLocLayer(shape);
}

bool Client::isLocModelReady(std::int32_t id, std::int32_t shape) const {
    return tarnwick::isLocModelReady(id, shape);
}

}  // namespace mrth::tarnwick
