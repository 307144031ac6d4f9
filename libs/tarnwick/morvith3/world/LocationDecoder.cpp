/*
 * Reads a map square's packed location file and puts its entries into the scene, the collision
 * maps and the shadow and occlusion grids. One walker decodes the format for every reader here.
 * The decoding functions that place locations walk the file once just to check it and again to
 * act, so a refused file changes nothing. Accepted entries pass a region-edge test, get a
 * collision level and reach Placer, which chooses the scene call by shape. Run-time changes use
 * the same Placer but leave the shadow and occlusion grids alone.
 */
#include "tarnwick/morvith3/world/LocationDecoder.h"

#include <algorithm>
#include <limits>

#include "core/LogManager.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/scene/SceneLocationTarget.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/world/AnimatedLocation.h"
#include "tarnwick/morvith3/world/CollisionMap.h"
#include "tarnwick/morvith3/world/LocationFootprint.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"
#include "tarnwick/morvith3/world/ZoneRotation.h"

namespace mrth::tarnwick {

namespace {

constexpr std::int32_t DefaultDisplacement = 16;
// Above the cap of 30 on centrepiece shadows, which only raise lower values, so a centrepiece
// never weakens a wall's shadow.
constexpr std::int8_t WallShadow = 50;
// The three masks share no bit (0x249 is bits 0, 3, 6 and 9, and each next mask is shifted up by
// one), so one grid cell can hold them all.
constexpr std::int32_t OcclusionAlongY = 0x249;
constexpr std::int32_t OcclusionAlongX = 0x492;
constexpr std::int32_t OcclusionRoofObject = 0x924;

// This table and the next five are indexed by rotation, which must be 0 to 3; addLocation and
// addChangedLocation mask it before Placer sees it.
constexpr std::int32_t WallOrientation[4] = {1, 2, 4, 8};
constexpr std::int32_t CornerOrientation[4] = {16, 32, 64, 128};
constexpr std::int32_t StraightOffsetX[4] = {1, 0, -1, 0};
constexpr std::int32_t StraightOffsetY[4] = {0, -1, 0, 1};
constexpr std::int32_t DiagonalOffsetX[4] = {1, -1, -1, 1};
constexpr std::int32_t DiagonalOffsetY[4] = {-1, -1, 1, 1};

// Calls visit(entry) for each entry; false when the file is cut or its id
// or position runs past 32 bits (entries already visited stay visited).
template <typename Visit>
bool walkLocationFile(std::span<const std::uint8_t> file, Visit&& visit) {
    // A view: the walk only reads.
    Buffer reader(const_cast<std::uint8_t*>(file.data()), file.size(), Buffer::BorrowedBytes{});
    // Starts at -1 because a delta of 0 ends the file: the first delta is the id plus one, so 1
    // means id 0.
    std::int64_t id = -1;
    for (;;) {
        const std::int64_t idDelta = reader.readSummedSmart();
        if (reader.hasOverrun()) return false;
        if (idDelta == 0) return true;
        id += idDelta;
        // The sum is kept in 64 bits so that this test sees the overflow before the narrowing cast
        // below.
        if (id > std::numeric_limits<std::int32_t>::max()) return false;
        std::int64_t position = 0;
        for (;;) {
            const std::int32_t positionDelta = reader.readUnsignedSmart();
            if (reader.hasOverrun()) return false;
            if (positionDelta == 0) break;
            // Position deltas are stored plus one, as 0 ends the id's list. A delta of 1 therefore
            // repeats the position: deltas 1, 66, 1 give positions 0, 65, 65.
            position += positionDelta - 1;
            const std::int32_t attributes = reader.readUnsignedByte();
            // Both tests come before the visit, so a visitor never gets an entry with missing
            // bytes or a position cut to 32 bits.
            if (reader.hasOverrun() || position > std::numeric_limits<std::int32_t>::max())
                return false;
            // The byte holds the shape above two bits of rotation: 41 is shape 10, rotation 1.
            // Shapes up to 63 can come out, so validPlacement has to test them.
            visit(LocationEntry{static_cast<std::int32_t>(id), static_cast<std::int32_t>(position),
                                attributes >> 2, attributes & 3});
        }
    }
}

bool checkLocationFile(std::span<const std::uint8_t> file) {
    // A dry run with an empty visitor, because what a placing visitor has done before a late error
    // could not be undone.
    if (walkLocationFile(file, [](const LocationEntry&) {})) return true;
    LogManager::Instance().Log(0, LogManager::InfoLevel, __FILE__, __LINE__,
                               "Location file refused: it ends early or its ids overflow");
    return false;
}

bool insideRegionEdge(std::int32_t x, std::int32_t y) {
    // Drops the outermost ring of the 104 tiles. With x and y at most 102, the x + 1 and y + 1
    // that walls write to stay within 103.
    return x > 0 && x < 103 && y > 0 && y < 103;
}

std::int32_t entryPlane(const LocationEntry& entry) {
    // A position is plane, x and y in one number, with six bits each for x and y: 4229 is 4096 + 2
    // * 64 + 5, so plane 1, x 2, y 5.
    return entry.position >> 12;
}

// The level a location's collision and record use: a bridge tile moves it
// down one plane.
std::int32_t bridgeLevel(std::int32_t plane, std::int32_t x, std::int32_t y) {
    // The flag is read from plane 1 whatever plane is asked for. On a bridge tile plane 0 gives
    // -1, which each caller must handle.
    return (tileFlags().get(1, x, y) & TileBridge) != 0 ? plane - 1 : plane;
}

void recordPlaced(std::vector<LocRef>& placed, std::int32_t plane, std::int32_t x, std::int32_t y,
                  std::int32_t id, std::int32_t rotation, std::int32_t shape) {
    // A bridge tile's plane 0 location is recorded at level 0, although placeAndRecord gives it no
    // collision map.
    const std::int32_t level = std::max(bridgeLevel(plane, x, y), 0);
    placed.emplace_back(static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(x),
                        static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(rotation),
                        static_cast<std::uint8_t>(getLocLayer(shape)), getLocType(id));
}

void placeAndRecord(std::vector<LocRef>& placed, std::int32_t plane, std::int32_t x, std::int32_t y,
                    std::int32_t id, std::int32_t rotation, std::int32_t shape,
                    SceneLocationTarget& scene, CollisionMaps& maps, std::int32_t cycle) {
    // Only the collision map moves down; the scene still gets the location on its own plane.
    const std::int32_t level = bridgeLevel(plane, x, y);
    CollisionMap* map = level >= 0 ? &maps[static_cast<std::size_t>(level)] : nullptr;
    // Recorded only when placing reports success, so placed can hold fewer entries than the file.
    if (addLocation(plane, x, y, id, rotation, shape, scene, map, cycle)) {
        recordPlaced(placed, plane, x, y, id, rotation, shape);
    }
}

// What differs between placing from a file and a run-time change.
struct Placement {
    std::int32_t level;        // scene, tag and collision
    std::int32_t heightPlane;  // heights and the animated location
    std::int32_t x;
    std::int32_t y;
    std::int32_t id;
    std::int32_t rotation;
    std::int32_t shape;
    std::int32_t animationId;
    bool changed;  // a run-time change: cached models, no grids touched
    SceneLocationTarget* scene;
    CollisionMap* map;
    std::int32_t cycle;
};

// Places one location. The constructor works out what the shapes share, the footprint and the
// scene record; place() then picks the scene call by shape and adds collision and, for file
// placing, grid marks. It keeps a reference to the Placement, which must outlive it.
class Placer {
public:
    Placer(const Placement& p, std::shared_ptr<const LocType> type)
        : m_p(p),
          m_type(std::move(type)),
          m_at(locationFootprint(*m_type, p.x, p.y, p.rotation,
                                 [plane = p.heightPlane](std::int32_t x, std::int32_t y) {
                                     return getTileHeight(plane, x, y);
                                 })) {
        m_scene.plane = p.level;
        m_scene.x = p.x;
        m_scene.y = p.y;
        m_scene.height = m_at.height;
        m_scene.tag =
            SceneObjectTag::makeLocation(p.x, p.y, p.level, m_type->m_interactive == 0,
                                         static_cast<std::uint32_t>(p.id), getLocLayer(p.shape));
        // Packs shape, rotation and a flag into one number: rotation 2 with shape 10 is 138, or
        // 394 with the flag. Shapes must stay below 64 to keep clear of the rotation.
        m_scene.placement = p.rotation * 64 + p.shape + (m_type->m_tagBit == 1 ? 256 : 0);
    }

    bool place();

private:
    std::shared_ptr<Renderable> renderable(std::int32_t shape, std::int32_t rotation) const;
    std::int32_t wallDisplacement() const;
    bool placeCentrepiece();
    bool placeWall();
    bool placeWallDecoration();
    void setShadow(std::int32_t x, std::int32_t y, std::int8_t value) const {
        tileShadows().set(m_p.heightPlane, x, y, value);
    }
    void addOcclusion(std::int32_t x, std::int32_t y, std::int32_t bits) const {
        // Bits are added to those already there, so several walls and roof objects can mark the
        // same tile.
        PlaneMap<std::int32_t>& grid = tileOcclusion();
        grid.set(m_p.heightPlane, x, y, grid.get(m_p.heightPlane, x, y) | bits);
    }
    bool gridsTouched() const { return !m_p.changed; }

    const Placement& m_p;
    // Must stay declared before m_at, whose initialiser reads *m_type; the constructor's own type
    // argument has been moved from by then.
    std::shared_ptr<const LocType> m_type;
    LocationFootprint m_at;
    ScenePlacement m_scene;
};

std::shared_ptr<Renderable> Placer::renderable(std::int32_t shape, std::int32_t rotation) const {
    // Only a type with neither an animation nor transforms gets a fixed model; anything else
    // becomes an AnimatedLocation, which is given the id and cycle.
    if (m_p.animationId == -1 && m_type->m_transforms.empty()) {
        // The scene only reads the shared models it is given.
        if (m_p.changed) {
            return std::const_pointer_cast<Model>(m_type->getModel(
                shape, rotation, m_p.heightPlane, m_at.fineX, m_at.height, m_at.fineY));
        }
        const LocRenderable built = m_type->buildModel(shape, rotation, m_p.heightPlane, m_at.fineX,
                                                       m_at.height, m_at.fineY);
        // Without a finished model the model data is used instead. That may be null too, so the
        // result can be null, which placeCentrepiece tests for.
        if (built.m_model) return std::const_pointer_cast<Model>(built.m_model);
        return std::const_pointer_cast<ModelData>(built.m_data);
    }
    return std::make_shared<AnimatedLocation>(m_p.id, shape, rotation, m_p.heightPlane, m_p.x,
                                              m_p.y, m_p.animationId, m_type->m_animationStartFlag,
                                              nullptr, m_p.cycle);
}

// How far a decoration stands off, taken from the wall already in the scene on its tile. If the
// wall comes later, the decoration gets the default here and placeWall sends the wall's own offset
// to the scene afterwards.
std::int32_t Placer::wallDisplacement() const {
    const std::uint64_t tag = m_p.scene->getWallTag(m_p.level, m_p.x, m_p.y);
    if (tag == 0) return DefaultDisplacement;
    const auto id =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(SceneObjectTag::getId(tag)));
    return getLocType(id)->m_decorOffset;
}

// Returns whether the location counts as placed. Collision is added whatever the scene answered,
// so false does not mean that nothing changed.
bool Placer::place() {
    const std::int32_t shape = m_p.shape;
    const std::int32_t r = m_p.rotation;
    const LocType& type = *m_type;
    // The shape indexes the table unchecked here; both callers have run validPlacement first.
    const std::int32_t kind = locationShapeTable[shape].kind;
    const std::int32_t layer = locationShapeTable[shape].layer;
    bool placed = false;
    if (kind == ShapeKindGroundDecoration) {
        placed = m_p.scene->addGroundDecoration(m_scene, renderable(22, r));
        // Ground decorations collide only for type 1, while the other kinds do so for any type but
        // 0.
        if (m_p.map != nullptr && type.m_collisionType == 1)
            m_p.map->addFloorDecoration(m_p.x, m_p.y);
        return placed;
    }
    if (kind == ShapeKindCentrepiece) return placeCentrepiece();
    if (layer == LayerGameObject) {
        // The scene gets a single tile here, while the collision below covers the type's whole
        // footprint.
        placed = m_p.scene->addGameObject(m_scene, 1, 1, renderable(shape, r), 0);
        // Roof marks are made only above plane 0, and shape 13 makes none.
        if (gridsTouched() && m_p.heightPlane > 0 &&
            (shape == 12 || (shape >= 14 && shape <= 17))) {
            addOcclusion(m_p.x, m_p.y, OcclusionRoofObject);
        }
        if (m_p.map != nullptr && type.m_collisionType != 0) {
            m_p.map->addObject(m_p.x, m_p.y, m_at.width, m_at.depth, type.m_blocksProjectiles);
        }
        // Shape 9 carries wall decorations as straight walls do, so those placed before it get its
        // offset now. The default needs no call, being what they were given.
        if (gridsTouched() && shape == 9 && type.m_decorOffset != DefaultDisplacement) {
            m_p.scene->scaleWallDecorationOffset(m_p.level, m_p.x, m_p.y, type.m_decorOffset);
        }
        return placed;
    }
    if (layer == LayerWall) return placeWall();
    return placeWallDecoration();
}

bool Placer::placeCentrepiece() {
    const LocType& type = *m_type;
    // Shape 11 shares the model of shape 10 and differs only in the 256 passed to the scene.
    std::shared_ptr<Renderable> model = renderable(10, m_p.rotation);
    bool placed = false;
    if (model) {
        const bool isLitModel = model->isModel();
        placed = m_p.scene->addGameObject(m_scene, m_at.width, m_at.depth, model,
                                          m_p.shape == 11 ? 256 : 0);
        if (placed && gridsTouched() && type.m_castsShadow) {
            std::int32_t strength = 15;
            // The radius exists only on a finished Model, so isModel() must be true for this cast.
            // A radius of 100 gives 25 and one of 200 gives 50, capped at 30; raw model data keeps
            // 15.
            if (isLitModel) strength = std::min(static_cast<Model&>(*model).getXZRadius() / 4, 30);
            // The raised area is one tile wider than the footprint each way;
            // clipped to the grid.
            const std::int32_t maxX = std::min(m_p.x + m_at.width, HeightMapSide - 1);
            const std::int32_t maxY = std::min(m_p.y + m_at.depth, HeightMapSide - 1);
            // Both ends are included: x 10 with width 2 covers columns 10, 11 and 12.
            for (std::int32_t x = std::max(m_p.x, 0); x <= maxX; ++x) {
                for (std::int32_t y = std::max(m_p.y, 0); y <= maxY; ++y) {
                    // Only raised, so overlapping objects leave the strongest shadow whatever
                    // order they come in.
                    if (tileShadows().get(m_p.heightPlane, x, y) < strength) {
                        setShadow(x, y, static_cast<std::int8_t>(strength));
                    }
                }
            }
        }
    }
    if (m_p.map != nullptr && type.m_collisionType != 0) {
        m_p.map->addObject(m_p.x, m_p.y, m_at.width, m_at.depth, type.m_blocksProjectiles);
    }
    // For file placing, a centrepiece that casts no shadow reports false even when the scene took
    // it, so placeAndRecord does not record it. A run-time change reports just the scene's answer.
    return m_p.changed ? placed : placed && type.m_castsShadow;
}

bool Placer::placeWall() {
    const LocType& type = *m_type;
    const std::int32_t shape = m_p.shape;
    const std::int32_t r = m_p.rotation;
    const std::int32_t x = m_p.x;
    const std::int32_t y = m_p.y;
    bool placed = false;
    if (shape == 2) {
        // Shape 2 is two walls meeting, at rotation r and the next one round: r 3 pairs with 0,
        // giving orientations 8 and 1.
        const std::int32_t next = (r + 1) & 3;
        // The + 4 goes only to the model; orientation tables take the plain rotation.
        placed = m_p.scene->addWallObject(m_scene, renderable(2, r + 4), renderable(2, next),
                                          WallOrientation[r], WallOrientation[next]);
    } else {
        const std::int32_t orientation = shape == 0 ? WallOrientation[r] : CornerOrientation[r];
        placed = m_p.scene->addWallObject(m_scene, renderable(shape, r), nullptr, orientation, 0);
    }
    if (gridsTouched() && type.m_castsShadow) {
        // Each row is two (x, y) steps to the points at the ends of the wall: rotation 2 marks (x
        // + 1, y) and (x + 1, y + 1). CornerTile holds a single step per rotation.
        static constexpr std::int32_t WallTiles[4][4] = {
            {0, 0, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {0, 0, 1, 0}};
        static constexpr std::int32_t CornerTile[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        // Shape 2 matches neither branch and sets no shadow.
        if (shape == 0) {
            setShadow(x + WallTiles[r][0], y + WallTiles[r][1], WallShadow);
            setShadow(x + WallTiles[r][2], y + WallTiles[r][3], WallShadow);
        } else if (shape == 1 || shape == 3) {
            setShadow(x + CornerTile[r][0], y + CornerTile[r][1], WallShadow);
        }
    }
    if (gridsTouched() && type.m_occludes) {
        // The side a straight wall of rotation r occludes; a corner of two
        // walls occludes both its sides.
        auto side = [&](std::int32_t rotation) {
            // The far sides are stored as the near side of the next tile: rotation 2 on tile x
            // marks the same cell and bits as rotation 0 on tile x + 1, and rotation 1 pairs with
            // rotation 3 in the same way along y.
            switch (rotation) {
                case 0:
                    addOcclusion(x, y, OcclusionAlongY);
                    break;
                case 1:
                    addOcclusion(x, y + 1, OcclusionAlongX);
                    break;
                case 2:
                    addOcclusion(x + 1, y, OcclusionAlongY);
                    break;
                default:
                    addOcclusion(x, y, OcclusionAlongX);
                    break;
            }
        };
        if (shape == 0) {
            side(r);
        } else if (shape == 2) {
            side(r);
            // With r 3 both sides fall on the same cell, which then holds 0x492 | 0x249 = 0x6DB.
            side((r + 1) & 3);
        }
    }
    if (m_p.map != nullptr && type.m_collisionType != 0) {
        m_p.map->addWall(x, y, shape, r, type.m_blocksProjectiles);
    }
    // Corrects decorations that were placed before this wall and took the default offset from
    // wallDisplacement.
    if (gridsTouched() && (shape == 0 || shape == 2) && type.m_decorOffset != DefaultDisplacement) {
        m_p.scene->scaleWallDecorationOffset(m_p.level, x, y, type.m_decorOffset);
    }
    return placed;
}

bool Placer::placeWallDecoration() {
    const std::int32_t shape = m_p.shape;
    const std::int32_t r = m_p.rotation;
    // The opposite rotation; the mask also brings negative results back into range, so r 1 gives
    // -1 & 3 = 3.
    const std::int32_t back = (r - 2) & 3;
    constexpr std::int32_t Diagonal = SceneLocationTarget::DiagonalDecoration;
    switch (shape) {
        case 4:
            return m_p.scene->addWallDecoration(m_scene, renderable(4, r), nullptr,
                                                WallOrientation[r], 0, 0, 0);
        case 5: {
            // Pushes the decoration off along one axis: r 2 with a displacement of 16 gives (-16,
            // 0).
            const std::int32_t d = wallDisplacement();
            return m_p.scene->addWallDecoration(m_scene, renderable(4, r), nullptr,
                                                WallOrientation[r], 0, StraightOffsetX[r] * d,
                                                StraightOffsetY[r] * d);
        }
        case 6: {
            // Halved because a diagonal moves along both axes: r 1 with a displacement of 16 gives
            // (-8, -8).
            const std::int32_t d = wallDisplacement() / 2;
            return m_p.scene->addWallDecoration(m_scene, renderable(4, r + 4), nullptr, Diagonal, r,
                                                DiagonalOffsetX[r] * d, DiagonalOffsetY[r] * d);
        }
        case 7:
            return m_p.scene->addWallDecoration(m_scene, renderable(4, back + 4), nullptr, Diagonal,
                                                back, 0, 0);
        // Joins the models of shapes 6 and 7 in one decoration, one for each side, with the offset
        // of shape 6.
        default: {
            const std::int32_t d = wallDisplacement() / 2;
            return m_p.scene->addWallDecoration(m_scene, renderable(4, r + 4),
                                                renderable(4, back + 4), Diagonal, r,
                                                DiagonalOffsetX[r] * d, DiagonalOffsetY[r] * d);
        }
    }
}

bool validPlacement(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t shape) {
    // Keeps the later table and grid lookups in range; callers treat a failure as not placed.
    return plane >= 0 && plane < RegionPlanes && x >= 0 && x < RegionTiles && y >= 0 &&
           y < RegionTiles && shape >= 0 && shape < LocationShapeCount;
}

}  // namespace

std::optional<std::vector<LocationEntry>> readLocationFile(std::span<const std::uint8_t> file) {
    std::vector<LocationEntry> entries;
    if (!walkLocationFile(file, [&entries](const LocationEntry& e) { entries.push_back(e); })) {
        // Entries read before the error are thrown away, so a caller gets the whole file or
        // nothing.
        return std::nullopt;
    }
    return entries;
}

// Counts distinct ids, not entries, that still lack models. A refused file counts 0, the same as
// one with nothing to wait for.
std::int32_t countLocsAwaitingModels(std::span<const std::uint8_t> file, std::int32_t localX,
                                     std::int32_t localY) {
    if (!checkLocationFile(file)) return 0;
    std::int32_t count = 0;
    std::int64_t decidedId = -1;
    (void)walkLocationFile(file, [&](const LocationEntry& e) {
        // The walk gives all entries of an id in a row, so remembering the last decided id is
        // enough to count each once.
        if (e.id == decidedId) return;
        const std::int32_t x = ((e.position >> 6) & 63) + localX;
        const std::int32_t y = (e.position & 63) + localY;
        if (!insideRegionEdge(x, y)) return;
        // Set only after the edge test, so an id whose first entry lies outside can still be
        // counted by a later one inside.
        decidedId = e.id;
        if (!getLocType(e.id)->areModelsReady()) ++count;
    });
    return count;
}

bool decodeLocations(std::vector<LocRef>& placed, std::span<const std::uint8_t> file,
                     std::int32_t localX, std::int32_t localY, SceneLocationTarget& scene,
                     CollisionMaps& maps, std::int32_t cycle) {
    // False means only that the file was refused; entries skipped or not placed still end in true.
    if (!checkLocationFile(file)) return false;
    (void)walkLocationFile(file, [&](const LocationEntry& e) {
        const std::int32_t plane = entryPlane(e);
        const std::int32_t x = ((e.position >> 6) & 63) + localX;
        const std::int32_t y = (e.position & 63) + localY;
        // A plane above 3 would index past the four-plane grids.
        if (plane >= RegionPlanes || !insideRegionEdge(x, y)) return;
        placeAndRecord(placed, plane, x, y, e.id, e.rotation, e.shape, scene, maps, cycle);
    });
    return true;
}

// Copies one 8 by 8 zone of a template square into the region, turned by rotation. The template
// values pick the zone within the file; plane, localX and localY say where it goes.
bool decodeZoneLocations(std::vector<LocRef>& placed, std::span<const std::uint8_t> file,
                         std::int32_t plane, std::int32_t localX, std::int32_t localY,
                         std::int32_t templatePlane, std::int32_t templateX, std::int32_t templateY,
                         std::int32_t rotation, SceneLocationTarget& scene, CollisionMaps& maps,
                         std::int32_t cycle) {
    if (!checkLocationFile(file)) return false;
    // Nothing can be placed on such a plane, but the file itself was good, hence true.
    if (plane < 0 || plane >= RegionPlanes) return true;
    (void)walkLocationFile(file, [&](const LocationEntry& e) {
        const std::int32_t squareX = (e.position >> 6) & 63;
        const std::int32_t squareY = e.position & 63;
        // Half-open ranges: templateX 16 takes columns 16 to 23.
        if (entryPlane(e) != templatePlane || squareX < templateX || squareX >= templateX + 8 ||
            squareY < templateY || squareY >= templateY + 8) {
            return;
        }
        const LocType& type = *getLocType(e.id);
        // The rotation needs the type's size and own rotation as well as the tile, since turning a
        // larger object changes which of its tiles is the corner.
        const std::int32_t x = localX + rotateZoneObjectX(squareX & 7, squareY & 7, rotation,
                                                          type.m_sizeX, type.m_sizeY, e.rotation);
        const std::int32_t y = localY + rotateZoneObjectY(squareX & 7, squareY & 7, rotation,
                                                          type.m_sizeX, type.m_sizeY, e.rotation);
        if (!insideRegionEdge(x, y)) return;
        // The zone's turn is added to the location's own: 3 and 2 give 5 & 3 = 1.
        placeAndRecord(placed, plane, x, y, e.id, (rotation + e.rotation) & 3, e.shape, scene, maps,
                       cycle);
    });
    return true;
}

bool addLocation(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t id,
                 std::int32_t rotation, std::int32_t shape, SceneLocationTarget& scene,
                 CollisionMap* map, std::int32_t cycle) {
    if (!validPlacement(plane, x, y, shape)) return false;
    // Lowered before the scene has accepted the location, so a refused one counts as well.
    lowestPlane() = std::min(lowestPlane(), plane);
    std::shared_ptr<const LocType> type = getLocType(id);
    // File placing uses one plane for both level and heights, and reads the animation id before
    // type is moved away.
    const Placement p{plane, plane,  x,   y,    id, rotation & 3, shape, type->m_animationId,
                      false, &scene, map, cycle};
    return Placer(p, std::move(type)).place();
}

// Places a run-time change. level chooses scene and collision, heightPlane the terrain heights,
// and the two may differ. An empty LocRef means it was not placed.
LocRef addChangedLocation(std::int32_t level, std::int32_t heightPlane, std::int32_t x,
                          std::int32_t y, std::int32_t id, std::int32_t rotation,
                          std::int32_t shape, std::int32_t animationOverride,
                          SceneLocationTarget& scene, CollisionMap& map, std::int32_t cycle) {
    if (!validPlacement(level, x, y, shape) || heightPlane < 0 || heightPlane >= RegionPlanes) {
        return {};
    }
    std::shared_ptr<const LocType> type = getLocType(id);
    // A negative override keeps the type's own animation; 0 is a real override.
    const std::int32_t animation = animationOverride >= 0 ? animationOverride : type->m_animationId;
    const Placement p{level, heightPlane, x,    y,      id,   rotation & 3,
                      shape, animation,   true, &scene, &map, cycle};
    // Passes a copy of type, as the LocRef below still needs it.
    if (!Placer(p, type).place()) return {};
    return LocRef(static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(x),
                  static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(rotation & 3),
                  static_cast<std::uint8_t>(getLocLayer(shape)), std::move(type));
}

bool isLocModelReady(std::int32_t id, std::int32_t shape) {
    // Folds shapes as the placing code does when it asks for models: 11 uses the model of 10, and
    // decorations 5 to 8 use that of 4.
    if (shape == 11) shape = 10;
    if (shape >= 5 && shape <= 8) shape = 4;
    return getLocType(id)->isModelReady(shape);
}

}  // namespace mrth::tarnwick
