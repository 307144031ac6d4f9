// Zone updates applied to the world: sounds, locations, ground items,
// projectiles and spot animations inside one zone of the loaded region;
// the zone clear, and the tile packets 21, 71 and 34.
#include <algorithm>

#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/Projectile.h"
#include "tarnwick/morvith3/world/SpotAnimation.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/ZoneUpdateReader.h"
#include "web/GamePreferences.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t ZoneSide = 8;

// Both upper bounds are exclusive, so a tile that passes can index the region's per-tile lists.
bool inRegion(std::int32_t x, std::int32_t y) {
    return x >= 0 && x < RegionTiles && y >= 0 && y < RegionTiles;
}

// The tile of packets 21, 34 and 71: zone base plus offset in one value.
void unpackTile(std::int32_t packed, std::int32_t& x, std::int32_t& y) {
    // x has its base from bit 16 up and its offset in bits 4 to 6; y has its base in bits 8 to 15
    // and its offset in bits 0 to 2. For 0x302835, x is 48 + 3 = 51 and y is 5 + 40 = 45. The sum
    // can exceed the region, so the result needs a range check before use.
    x = (packed >> 16) + ((packed >> 4) & 7);
    y = (packed & 7) + ((packed >> 8) & 0xFF);
}

// The middle of a tile in fine units: tile 50 gives 6464.
std::int32_t fineCentre(std::int32_t tile) {
    return tile * 128 + 64;
}

std::int32_t ownerCategory(std::int32_t itemId) {
    return getObjType(itemId)->m_category;
}

}  // namespace

// False means only that the body could not be read. An update that was read but then ignored, for
// instance because its tile is outside the region, still returns true.
bool Client::readZoneUpdate(std::int32_t kind, Buffer& body) {
    ZoneUpdate update;
    if (!ZoneUpdateReader::readBody(kind, body, m_serverView.zoneX, m_serverView.zoneY, update)) {
        return false;
    }
    applyZoneUpdate(update);
    return true;
}

// Applies one decoded update on the client's current plane. x and y stay region tiles for the
// client's own lists, while worldCoord adds the region base for the script and highlight hooks.
// Tiles outside the region are dropped before any list is indexed.
void Client::applyZoneUpdate(const ZoneUpdate& update) {
    const std::int32_t x = update.x;
    const std::int32_t y = update.y;
    if (!inRegion(x, y)) return;
    const std::int32_t plane = m_plane & 3;
    WorldChangeServices& hooks = *m_worldChangeServices;
    const std::int32_t worldCoord = Coord(plane, m_regionBaseX + x, m_regionBaseY + y).packed();

    switch (update.kind) {
        case ZoneUpdate::AreaSound: {
            const auto& player = m_localPlayerHandle;
            if (!player || update.loopCount == 0) return;
            // The sound is heard in a square one tile wider than its radius: radius 3 at x 50
            // accepts player tiles 46 to 54.
            const std::int32_t reach = update.radius + 1;
            const std::int32_t playerX = player->m_pathX[0];
            const std::int32_t playerY = player->m_pathY[0];
            if (playerX < x - reach || playerX > x + reach || playerY < y - reach ||
                playerY > y + reach) {
                return;
            }
            // A volume of zero skips the sound, but missing preferences do not. The last queued
            // value packs tile and radius: x 50, y 40, radius 3 becomes 0x322803.
            if (m_gamePreferences && m_gamePreferences->ambientVolume().value() == 0) return;
            (void)hooks.queueAreaSound(
                {update.id, update.loopCount, update.delay, x << 16 | y << 8 | update.radius});
            return;
        }
        case ZoneUpdate::LocationAdded:
            // The trailing 0 and -1 are the same as for a removal; takeLocationForm passes a start
            // and an end there instead.
            addPendingLocationChange(plane, x, y, m_locationPlacement->getLocLayer(update.shape),
                                     update.id, update.shape, update.rotation, update.optionMask, 0,
                                     -1);
            return;
        case ZoneUpdate::GroundItemAdded: {
            auto item = std::make_shared<GroundItem>();
            item->id = update.id;
            item->quantity = update.quantity;
            // Both timers arrive relative to the server's tick count and are stored as absolute
            // ticks: 100 received at tick 500 is kept as 600.
            item->firstTimer = update.firstTimer + m_serverView.serverTicks;
            item->secondTimer = update.secondTimer + m_serverView.serverTicks;
            item->kind = update.kindByte;
            item->flag = update.flag;
            item->optionMask = static_cast<std::uint8_t>(update.optionMask);
            hooks.applyGroundItemHighlight(item, worldCoord);
            // The item joins the list and the pile is refreshed before the trigger script runs, so
            // the script finds the item in place and set as the active one.
            groundItems(plane, x, y).push_back(item);
            updateGroundItemPile(x, y);
            hooks.setScriptActiveGroundItem(worldCoord, item);
            hooks.runTriggerScript(WorldChangeServices::TriggerGroundItemAdded, item->id,
                                   ownerCategory(item->id));
            return;
        }
        case ZoneUpdate::LocationAnimation: {
            // A tighter limit than inRegion, and the same one readLocationAnimation applies.
            if (x > 102 || y > 102) return;
            const std::int32_t layer = m_locationPlacement->getLocLayer(update.shape);
            // The sequence goes to the location standing in the scene and then to a pending change
            // for the same tile and layer. The second call is made even when animateLocation found
            // nothing to animate.
            animateLocation(plane, x, y, layer, update.shape, update.rotation, update.id);
            (void)setPendingLocationSequence(plane, x, y, layer, update.id);
            return;
        }
        case ZoneUpdate::GroundItemRemoved: {
            GroundItemList& items = groundItems(plane, x, y);
            // Matches on the low 15 bits of the id and on the quantity, so stacks of the same item
            // with different quantities are told apart. Of equal stacks the first is taken.
            const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) {
                return item->id == (update.id & 0x7FFF) && item->quantity == update.quantity;
            });
            if (found != items.end()) {
                // This copy keeps the item alive while the script runs. The iterator is not used
                // afterwards, because a change to the list could invalidate it; the item is
                // searched for again by pointer.
                const std::shared_ptr<GroundItem> item = *found;
                hooks.setScriptActiveGroundItem(worldCoord, item);
                hooks.runTriggerScript(WorldChangeServices::TriggerGroundItemRemoved, item->id,
                                       ownerCategory(item->id));
                // The script may have changed the list.
                const auto again = std::find(items.begin(), items.end(), item);
                if (again != items.end()) items.erase(again);
            }
            // Runs even when no item matched.
            updateGroundItemPile(x, y);
            return;
        }
        case ZoneUpdate::GroundItemOptionMask:
            for (const auto& item : groundItems(plane, x, y)) {
                // The quantity is not compared here: the first item with the id gets the mask, and
                // later ones keep theirs.
                if (item->id == (update.id & 0x7FFF)) {
                    item->optionMask = static_cast<std::uint8_t>(update.optionMask);
                    break;
                }
            }
            return;
        case ZoneUpdate::GroundItemQuantity: {
            for (const auto& item : groundItems(plane, x, y)) {
                if (item->id != (update.id & 0x7FFF) || item->quantity != update.oldQuantity) {
                    continue;
                }
                // The new quantity is stored before the script runs, so the script sees it on the
                // active item.
                item->quantity = update.quantity;
                // item refers to an element of the list, which the script may change, so a
                // separate pointer keeps the object alive. The break after the script ends the
                // loop without touching the list's iterators again.
                const std::shared_ptr<GroundItem> held = item;
                hooks.setScriptActiveGroundItem(worldCoord, held);
                hooks.runTriggerScript(WorldChangeServices::TriggerGroundItemQuantity, held->id,
                                       ownerCategory(held->id));
                break;
            }
            updateGroundItemPile(x, y);
            return;
        }
        case ZoneUpdate::PlayerLocationForm:
            takeLocationForm(update, plane);
            return;
        case ZoneUpdate::ProjectileLaunched:
            launchProjectile(x, y, update.dx, update.dy, update.id, update.startHeight,
                             update.endHeight, update.startOffset, update.endOffset, update.slope,
                             update.startDistance, update.target);
            return;
        case ZoneUpdate::LocationRemoved:
            // A removal is a pending change with id -1; the shape is still needed to find the
            // layer.
            addPendingLocationChange(plane, x, y, m_locationPlacement->getLocLayer(update.shape),
                                     -1, update.shape, update.rotation, 31, 0, -1);
            return;
        case ZoneUpdate::TileSpotAnimation:
            addTileSpotAnimation(x, y, update.id, update.height, update.delay);
            return;
        default:
            return;
    }
}

// Lets a player carry a location's model for a span of cycles, while a pending change with id -1
// stands in for the location on its tile. An unknown player or a missing model returns before
// anything is changed, so the location is not taken away with nothing drawn in its place.
void Client::takeLocationForm(const ZoneUpdate& update, std::int32_t plane) {
    std::shared_ptr<Player> player;
    // The local player comes from its own handle; other indexes are range checked before the array
    // is read, and an empty slot ends the update.
    if (update.playerIndex == m_localPlayerIndex) {
        player = m_localPlayerHandle;
    } else if (update.playerIndex >= 0 && update.playerIndex < MaxPlayers) {
        player = m_players[static_cast<std::size_t>(update.playerIndex)];
    }
    if (!player) return;
    const auto type = getLocType(update.locationId);
    std::int32_t width = type->m_sizeX;
    std::int32_t length = type->m_sizeY;
    // A quarter turn swaps the sides: a 2 by 3 location at rotation 1 covers 3 by 2 tiles.
    if (update.rotation == 1 || update.rotation == 3) std::swap(width, length);
    const std::int32_t x = update.x;
    const std::int32_t y = update.y;
    // The far corners stay inside the height map of 105.
    const std::int32_t x1 = std::min(x + width / 2, HeightMapSide - 1);
    const std::int32_t x2 = std::min(x + (width + 1) / 2, HeightMapSide - 1);
    // Both pairs pick the height map points around the middle of the footprint, and their four
    // heights are averaged. A side of 3 at tile 10 uses points 11 and 12, a side of 2 uses 11
    // twice.
    const std::int32_t y1 = std::min(y + length / 2, HeightMapSide - 1);
    const std::int32_t y2 = std::min(y + (length + 1) / 2, HeightMapSide - 1);
    const std::int32_t height = (getTileHeight(plane, x1, y1) + getTileHeight(plane, x2, y1) +
                                 getTileHeight(plane, x1, y2) + getTileHeight(plane, x2, y2)) >>
                                2;
    // The centre of the footprint in fine units: width 2 at x 10 gives 22 * 64 = 1408, the border
    // between tiles 10 and 11. Width 1 gives 1344, the middle of tile 10.
    const std::int32_t fineX = (width + 2 * x) * 64;
    const std::int32_t fineY = (length + 2 * y) * 64;
    auto model = type->getModel(update.shape, update.rotation, plane, fineX, height, fineY);
    if (!model) return;
    addPendingLocationChange(plane, x, y, m_locationPlacement->getLocLayer(update.shape), -1, 0, 0,
                             31, update.start + 1, update.end + 1);
    // The player's span is absolute, while the pending change above was given relative delays,
    // each one higher. With start 10 and end 40 at cycle 1000, the player has 1010 to 1040 and the
    // change has 11 and 41.
    player->m_locModelStartCycle = m_cycleCount + update.start;
    player->m_locModelEndCycle = m_cycleCount + update.end;
    // The player only draws it: the shared lit model is never changed.
    player->m_locModel = std::const_pointer_cast<Model>(model);
    player->m_locModelX = fineX;
    player->m_locModelHeight = height;
    player->m_locModelY = fineY;
    // The two extents may come in either order, so they are sorted here: 2 and -1 at x 50 give 49
    // to 52.
    player->m_locMinX = x + std::min(update.extentXA, update.extentXB);
    player->m_locMaxX = x + std::max(update.extentXA, update.extentXB);
    player->m_locMinY = y + std::min(update.extentYA, update.extentYB);
    player->m_locMaxY = y + std::max(update.extentYA, update.extentYB);
}

void Client::launchProjectile(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                              std::int32_t id, std::int32_t startHeight, std::int32_t endHeight,
                              std::int32_t startOffset, std::int32_t endOffset, std::int32_t slope,
                              std::int32_t startDistance, std::int32_t target) {
    const std::int32_t endX = x + dx;
    const std::int32_t endY = y + dy;
    // Both ends must lie in the region, since the ground height is looked up at each of them. Id
    // 0xFFFF launches nothing.
    if (!inRegion(x, y) || !inRegion(endX, endY) || id == 0xFFFF) return;
    const std::int32_t plane = m_plane & 3;
    const std::int32_t startFineX = fineCentre(x);
    const std::int32_t startFineY = fineCentre(y);
    const std::int32_t startCycle = startOffset + m_cycleCount;
    // The start height is subtracted from the ground height: ground -240 with start height 160
    // gives -400. Both cycle offsets become absolute cycles.
    auto projectile = std::make_shared<Projectile>(
        id, plane, startFineX, startFineY,
        getTileHeightAt(startFineX, startFineY, plane) - startHeight, startCycle,
        endOffset + m_cycleCount, slope, startDistance, target, endHeight);
    const std::int32_t endFineX = fineCentre(endX);
    const std::int32_t endFineY = fineCentre(endY);
    // The destination is set before the projectile joins the list, so no entry is ever without
    // one.
    projectile->setDestination(endFineX, endFineY,
                               getTileHeightAt(endFineX, endFineY, plane) - endHeight, startCycle);
    m_projectiles.push_back(std::move(projectile));
}

void Client::addTileSpotAnimation(std::int32_t x, std::int32_t y, std::int32_t id,
                                  std::int32_t height, std::int32_t delay) {
    // Needed here too, because readTileSpotAnimation passes a freshly unpacked tile that has not
    // been checked.
    if (!inRegion(x, y)) return;
    const std::int32_t plane = m_plane & 3;
    const std::int32_t fineX = fineCentre(x);
    const std::int32_t fineY = fineCentre(y);
    m_spotAnimations.push_back(std::make_shared<SpotAnimation>(
        id, plane, fineX, fineY, getTileHeightAt(fineX, fineY, plane) - height, delay,
        m_cycleCount));
}

// Restarts the drawing of an already placed location with a sequence. The id comes from the scene,
// but shape and rotation come from the caller and are translated per layer into the parts the
// scene draws. An empty tile layer is left alone.
void Client::animateLocation(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t layer,
                             std::int32_t shape, std::int32_t rotation, std::int32_t sequence) {
    PlacedLocation placed;
    if (!m_locationPlacement->getLocation(plane, x, y, layer, placed)) return;
    LocationPlacement& scene = *m_locationPlacement;
    const std::int32_t id = placed.id;
    const auto animate = [&](bool second, std::int32_t animatedShape,
                             std::int32_t animatedRotation) {
        scene.setAnimatedLocation(layer, second, id, animatedShape, animatedRotation, plane, x, y,
                                  sequence, m_cycleCount);
    };
    switch (layer) {
        case LocationPlacement::LayerWall:
            // A corner wall has two parts, each animated on its own: rotation 3 gives the first
            // part 7 and the second 0.
            if (shape == 2) {
                animate(false, 2, rotation + 4);
                animate(true, 2, (rotation + 1) & 3);
            } else {
                animate(false, shape, rotation);
            }
            return;
        case LocationPlacement::LayerWallDecoration: {
            // Turns by two quarter steps, wrapping within 0 to 3, then adds 4: rotation 0 gives 6
            // and rotation 3 gives 5.
            const std::int32_t opposite = ((rotation - 2) & 3) + 4;
            // Every decoration shape is drawn as shape 4, and only the rotation tells them apart.
            // Shape 8 has two parts on opposite sides: rotation 1 gives 5 and 7. Shapes outside 4
            // to 8 do nothing.
            if (shape == 4 || shape == 5) {
                animate(false, 4, rotation);
            } else if (shape == 6) {
                animate(false, 4, rotation + 4);
            } else if (shape == 7) {
                animate(false, 4, opposite);
            } else if (shape == 8) {
                animate(false, 4, rotation + 4);
                animate(true, 4, opposite);
            }
            return;
        }
        case LocationPlacement::LayerGameObject:
            animate(false, shape == 11 ? 10 : shape, rotation);
            return;
        case LocationPlacement::LayerGroundDecoration:
            animate(false, 22, rotation);
            return;
        default:
            return;
    }
}

// Empties the ground items of one zone on the current plane and ends the pending location changes
// in it.
void Client::clearZone(std::int32_t zoneX, std::int32_t zoneY) {
    const std::int32_t plane = m_plane & 3;
    // The zone base is a byte: only the part inside the region is touched.
    const std::int32_t endX = std::min(zoneX + ZoneSide, RegionTiles);
    const std::int32_t endY = std::min(zoneY + ZoneSide, RegionTiles);
    for (std::int32_t x = std::max(zoneX, 0); x < endX; ++x) {
        for (std::int32_t y = std::max(zoneY, 0); y < endY; ++y) {
            GroundItemList& items = groundItems(plane, x, y);
            // Only tiles that lose items need their pile refreshed.
            if (items.empty()) continue;
            items.clear();
            updateGroundItemPile(x, y);
        }
    }
    for (PendingLocationChange& change : m_pendingLocationChanges) {
        if (change.plane == plane && change.x >= zoneX && change.x < zoneX + ZoneSide &&
            change.y >= zoneY && change.y < zoneY + ZoneSide) {
            // The change is marked as ended, not erased, so the list keeps its size during this
            // loop.
            change.endDelay = 0;
        }
    }
}

// All fields are read in packet order before the overrun check, so a short body changes nothing
// and returns false. A tile outside the region still counts as read.
bool Client::readTileSpotAnimation(Buffer& body) {
    const std::int32_t height = body.readUnsignedByte();
    const std::int32_t delay = body.readUnsignedShortLE();
    const std::int32_t packed = body.readUnsignedMedium();
    const std::int32_t id = body.readUnsignedShortLE();
    if (body.hasOverrun()) return false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    unpackTile(packed, x, y);
    addTileSpotAnimation(x, y, id, height, delay);
    return true;
}

bool Client::readProjectile(Buffer& body) {
    const std::int32_t startOffset = body.readUnsignedShortAdd128();
    // Heights travel in steps of four: a decoded byte of 40 means 160.
    const std::int32_t startHeight = body.readUnsignedByteAdd128() * 4;
    const std::int32_t slope = body.readUnsignedByte128Minus();
    // The offsets are signed, so that the end tile can lie west or south of the start: a decoded
    // 0xFE means -2.
    const std::int32_t dx = static_cast<std::int8_t>(body.readUnsignedByteAdd128());
    const std::int32_t dy = static_cast<std::int8_t>(body.readUnsignedByte128Minus());
    const std::int32_t packed = body.readUnsignedMedium();
    const std::int32_t id = body.readUnsignedShort();
    const std::int32_t startDistance = body.readUnsignedByteNeg();
    const std::int32_t endHeight = body.readUnsignedByte() * 4;
    const std::int32_t target = body.readMediumAlt();
    const std::int32_t endOffset = body.readUnsignedShortLEAdd128();
    if (body.hasOverrun()) return false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    unpackTile(packed, x, y);
    launchProjectile(x, y, dx, dy, id, startHeight, endHeight, startOffset, endOffset, slope,
                     startDistance, target);
    return true;
}

// Unlike the zone update of the same purpose, this one animates only the placed location and does
// not touch a pending change.
bool Client::readLocationAnimation(Buffer& body) {
    const std::int32_t sequence = body.readUnsignedShortLEAdd128();
    const std::int32_t shapeByte = body.readUnsignedByte();
    const std::int32_t packed = body.readUnsignedMediumAlt();
    if (body.hasOverrun()) return false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    unpackTile(packed, x, y);
    // The packet was read in full, so a tile out of range is ignored and still reported as
    // success.
    if (x < 0 || y < 0 || x > 102 || y > 102) return true;
    // The low two bits are the rotation and the rest is the shape: 0x2B is shape 10, rotation 3.
    const std::int32_t shape = shapeByte >> 2;
    animateLocation(m_plane & 3, x, y, m_locationPlacement->getLocLayer(shape), shape,
                    shapeByte & 3, sequence);
    return true;
}

}  // namespace mrth::tarnwick
