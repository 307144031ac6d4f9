// Locations the server adds, removes or replaces for a while after the
// region was built: one entry per tile and layer, run once a tick, applied
// to the scene, the collision map and the hooks.
#include <algorithm>

#include "core/ProfileScope.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ClientWorldChanges.h"
#include "tarnwick/morvith3/world/Coord.h"
#include "tarnwick/morvith3/world/SceneLocationPlacement.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {
namespace {

const ProfileScope s_locationChangeScope("Scene", "ChangeLocationRequest");

}  // namespace

namespace {

// Changes stay off the region's outer ring, where placement has no
// neighbours.
bool inChangeRange(std::int32_t x, std::int32_t y) {
    return x >= 1 && x <= 102 && y >= 1 && y <= 102;
}

}  // namespace

void Client::setLocationPlacement(std::unique_ptr<LocationPlacement> placement) {
    m_locationPlacement =
        placement ? std::move(placement)
                  : std::make_unique<SceneLocationPlacement>([this] { return m_scene.get(); });
}

void Client::setWorldChangeServices(std::unique_ptr<WorldChangeServices> services) {
    m_worldChangeServices =
        services ? std::move(services) : std::make_unique<ClientWorldChanges>(*this);
}

void Client::addPendingLocationChange(std::int32_t plane, std::int32_t x, std::int32_t y,
                                      std::int32_t layer, std::int32_t id, std::int32_t shape,
                                      std::int32_t rotation, std::int32_t optionMask,
                                      std::int32_t startDelay, std::int32_t endDelay) {
    auto found =
        std::find_if(m_pendingLocationChanges.begin(), m_pendingLocationChanges.end(),
                     [&](const auto& change) { return change.sameKey(plane, x, y, layer); });
    if (found == m_pendingLocationChanges.end()) {
        PendingLocationChange change;
        change.plane = plane;
        change.x = x;
        change.y = y;
        change.layer = layer;
        readPreviousLocation(change);
        m_pendingLocationChanges.push_back(change);
        found = m_pendingLocationChanges.end() - 1;
    }
    found->newId = id;
    found->newShape = shape;
    found->newRotation = rotation;
    found->optionMask = optionMask;
    found->startDelay = startDelay;
    found->endDelay = endDelay;
}

bool Client::setPendingLocationSequence(std::int32_t plane, std::int32_t x, std::int32_t y,
                                        std::int32_t layer, std::int32_t sequence) {
    for (PendingLocationChange& change : m_pendingLocationChanges) {
        if (!change.sameKey(plane, x, y, layer)) continue;
        change.sequence = sequence;
        return true;
    }
    return false;
}

bool Client::findPendingLocationChange(std::int32_t plane, std::int32_t x, std::int32_t y,
                                       std::int32_t layer, PendingLocationChange& out) const {
    for (const PendingLocationChange& change : m_pendingLocationChanges) {
        if (!change.sameKey(plane, x, y, layer)) continue;
        out = change;
        return true;
    }
    return false;
}

void Client::readPreviousLocation(PendingLocationChange& change) {
    PlacedLocation placed;
    if (change.layer >= 0 && change.layer <= 3 &&
        m_locationPlacement->getLocation(change.plane, change.x, change.y, change.layer, placed)) {
        change.previousId = placed.id;
        change.previousShape = placed.shape();
        change.previousRotation = placed.rotation();
        return;
    }
    change.previousId = -1;
    change.previousShape = 0;
    change.previousRotation = 0;
}

void Client::updatePendingLocationChanges() {
    LocationPlacement& placement = *m_locationPlacement;
    for (std::size_t i = 0; i < m_pendingLocationChanges.size();) {
        PendingLocationChange& change = m_pendingLocationChanges[i];
        bool remove = false;
        if (change.endDelay > 0) --change.endDelay;
        if (change.endDelay == 0) {
            if (change.previousId == -1 ||
                placement.isLocModelReady(change.previousId, change.previousShape)) {
                const PendingLocationChange done = change;
                applyLocationChange(done.plane, done.layer, done.x, done.y, done.previousId,
                                    done.previousRotation, done.previousShape, done.sequence);
                remove = true;
            }
        } else {
            if (change.startDelay > 0) --change.startDelay;
            if (change.startDelay == 0 && inChangeRange(change.x, change.y) &&
                (change.newId == -1 || placement.isLocModelReady(change.newId, change.newShape))) {
                const PendingLocationChange placed = change;
                applyLocationChange(placed.plane, placed.layer, placed.x, placed.y, placed.newId,
                                    placed.newRotation, placed.newShape, placed.sequence);
                PendingLocationChange& entry = m_pendingLocationChanges[i];
                entry.startDelay = -1;
                remove = placed.newId == placed.previousId &&
                         (placed.newId == -1 || (placed.newRotation == placed.previousRotation &&
                                                 placed.newShape == placed.previousShape));
            }
        }
        if (remove) {
            m_pendingLocationChanges.erase(m_pendingLocationChanges.begin() +
                                           static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void Client::resetPendingLocationChanges() {
    std::erase_if(m_pendingLocationChanges,
                  [](const PendingLocationChange& change) { return change.endDelay != -1; });
    for (PendingLocationChange& change : m_pendingLocationChanges) {
        change.startDelay = 0;
        readPreviousLocation(change);
    }
}

void Client::applyLocationChange(std::int32_t plane, std::int32_t layer, std::int32_t x,
                                 std::int32_t y, std::int32_t id, std::int32_t rotation,
                                 std::int32_t shape, std::int32_t sequence) {
    if (!inChangeRange(x, y) || plane < 0 || plane >= PlaneCount) return;
    if (lowMemoryMode() && plane != (m_plane & 3)) return;
    LocationPlacement& placement = *m_locationPlacement;
    WorldChangeServices& hooks = *m_worldChangeServices;
    CollisionMap& map = m_collisionMaps[static_cast<std::size_t>(plane)];

    PlacedLocation old;
    if (layer >= 0 && layer <= 3 && placement.getLocation(plane, x, y, layer, old)) {
        const auto type = getLocType(old.id);
        if (hooks.notifies(*type)) {
            hooks.setScriptActiveLocation(
                LocRef(static_cast<std::uint8_t>(plane), static_cast<std::uint8_t>(x),
                       static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(rotation),
                       static_cast<std::uint8_t>(layer), type));
            hooks.runTriggerScript(WorldChangeServices::TriggerLocationRemoved, old.id,
                                   type->m_category);
        }
        hooks.removeMapFunctionIcon(*type, plane, x, y);
        m_tileSlotGrid.clearLayer(plane, x, y, layer);
        placement.removeLocation(plane, x, y, layer);
        const bool clips = type->m_collisionType != 0;
        switch (layer) {
            case LocationPlacement::LayerWall:
                if (clips) {
                    map.removeWall(x, y, old.shape(), old.rotation(), type->m_blocksProjectiles);
                }
                break;
            case LocationPlacement::LayerGameObject: {
                const bool pastEdge = x + type->m_sizeX > 103 || y + type->m_sizeX > 103 ||
                                      x + type->m_sizeY > 103 || y + type->m_sizeY > 103;
                // The map clips the footprint: a wide object at the edge must
                // not stay behind as blocking tiles nobody can see.
                if (clips) {
                    map.removeObject(x, y, type->m_sizeX, type->m_sizeY, old.rotation(),
                                     type->m_blocksProjectiles);
                }
                if (pastEdge) return;
                break;
            }
            case LocationPlacement::LayerGroundDecoration:
                if (type->m_collisionType == 1) map.removeFloorDecoration(x, y);
                break;
            default:
                break;
        }
    }

    if (id < 0) return;
    const std::int32_t heightPlane = plane <= 2 && isBridge(1, x, y) ? plane + 1 : plane;
    const LocRef placed = placement.addChangedLocation(
        plane, heightPlane, x, y, id, rotation, shape, sequence, m_scene.get(), map, m_cycleCount);
    onLocationAdded(placed);
}

void Client::onLocationAdded(const LocRef& location) {
    if (location.m_layer == LocRef::NoLayer || !location.m_type) return;
    WorldChangeServices& hooks = *m_worldChangeServices;
    const LocType& type = *location.m_type;
    if (type.m_interactive != 0) hooks.applyLocationHighlight(location);
    if (hooks.notifies(type)) {
        hooks.setScriptActiveLocation(location);
        hooks.runTriggerScript(WorldChangeServices::TriggerLocationAdded, type.m_id,
                               type.m_category);
    }
    if (type.hasAmbientSound()) hooks.addAreaSoundEmitter(location);
    hooks.addMapFunctionIcon(location.m_plane, location.m_x, location.m_y, type.m_mapElementId);
}

void Client::onLocationsAdded(std::span<const LocRef> locations) {
    for (const LocRef& location : locations) onLocationAdded(location);
}

}  // namespace mrth::tarnwick
