/*
 * Keeps the scene's tiles in one flat array, with a parallel array of small minimap entries and a
 * per-plane count of highlighted ones. Changes to a tile's floor, highlight or plane end in
 * refreshMinimapTile, which works the entry out afresh and corrects the count, so the minimap can
 * read entries without touching tiles. The build methods step the change counter before checking
 * their arguments, so a refused call counts as a change too. The draw distance, the rasteriser
 * pointer and the tile click are process-wide: a click is requested, resolved by the tile drawers,
 * then read and cleared.
 */
#include "tarnwick/morvith3/scene/Scene.h"

#include <algorithm>

#include "core/LogManager.h"
#include "core/ProfileScope.h"
#include "tarnwick/morvith3/scene/DeferredHighlight.h"
#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/social/HighlightStyle.h"
#include "tarnwick/morvith3/world/TerrainGrids.h"

namespace mrth::tarnwick {
namespace {

const ProfileScope s_sceneMiscScope("Scene", " Misc.");

// Holds the minimum until a scene or setDrawDistance changes it, so it is within 25..90 from the
// start.
std::int32_t g_drawDistance = Scene::MinDrawDistance;
// Not owned. Null before a scene is built, after one is destroyed, and while the scene was given
// no rasteriser.
Rasteriser3D* g_rasteriser = nullptr;

// The process-wide click state.
struct SceneClickState {
    bool requested = false;
    bool walk = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    TileRef clicked;
    TileRef hovered;
};

SceneClickState g_sceneClick;

// A negative extent cast to std::size_t would become a huge element count; as 0 it gives an empty
// grid that inGrid refuses everywhere.
std::int32_t nonNegative(std::int32_t value) {
    return value < 0 ? 0 : value;
}

}  // namespace

// The arrays are sized from the clamped members, not the arguments, which relies on the
// declaration order in the class: the extents come before m_tiles, and m_tiles before
// m_minimapTiles. A grid of 4 x 104 x 104 gives 43264 slots, all null until a tile is created.
Scene::Scene(std::int32_t planes, std::int32_t width, std::int32_t height,
             std::int32_t drawDistance, const PlaneMap<std::int32_t>& heights,
             Rasteriser3D* rasteriser)
    : m_planes(nonNegative(planes)),
      m_width(nonNegative(width)),
      m_height(nonNegative(height)),
      m_heights(&heights),
      m_tiles(static_cast<std::size_t>(m_planes) * static_cast<std::size_t>(m_width) *
              static_cast<std::size_t>(m_height)),
      m_minimapTiles(m_tiles.size()),
      m_markedTiles(static_cast<std::size_t>(m_planes)),
      m_minimapGrid{static_cast<std::size_t>(m_planes), static_cast<std::size_t>(m_width),
                    static_cast<std::size_t>(m_height)} {
    for (auto& list : m_occluders) list.reserve(MaxOccludersPerPlane);
    m_deferred.reserve(DeferredReserved);
    // Must come before setDrawDistance, which hands the distance to the published rasteriser.
    g_rasteriser = rasteriser;
    // Clamped here too: the visibility maps are sized for the largest
    // distance, and a preference file may say anything.
    setDrawDistance(drawDistance);
    clear();
}

Scene::Scene(std::int32_t planes, std::int32_t width, std::int32_t height,
             std::int32_t drawDistance)
    : Scene(planes, width, height, drawDistance, tileHeights()) {}

Scene::~Scene() {
    clear();
    m_drawQueue.clear();
    // The client's one scene published its rasteriser, which may go next.
    g_rasteriser = nullptr;
}

std::int32_t Scene::drawDistance() {
    return g_drawDistance;
}

Rasteriser3D* Scene::rasteriser() {
    return g_rasteriser;
}

// A request of 10 becomes 25 and one of 200 becomes 90. The rasteriser and the visibility maps get
// the clamped value, so all three agree.
void Scene::setDrawDistance(std::int32_t tiles) {
    g_drawDistance = std::clamp(tiles, MinDrawDistance, MaxDrawDistance);
    if (g_rasteriser != nullptr) g_rasteriser->setDrawDistance(g_drawDistance);
    VisibilityMaps::Instance().changeDrawDistance(g_drawDistance);
}

// Tiles, minimap entries and marked counts have to be emptied together, as refreshMinimapTile
// adjusts the counts by differences from the old entries. Dropping a tile only releases the
// scene's reference: a holder of the shared pointer keeps it alive. The draw queue is left alone
// here; the destructor empties it separately.
void Scene::clear() {
    ++m_changes;
    for (auto& tile : m_tiles) tile.reset();
    std::fill(m_minimapTiles.begin(), m_minimapTiles.end(), SceneMinimapTile{});
    std::fill(m_markedTiles.begin(), m_markedTiles.end(), 0);
    for (auto& list : m_occluders) list.clear();
    m_occluderRefusalLogged = false;
    m_entities.clear();
    m_deferred.clear();
}

// Tiles already on the plane keep their contents. A plane outside the grid leaves the minimum
// plane unchanged.
void Scene::initPlane(std::int32_t plane) {
    ++m_changes;
    if (plane < 0 || plane >= m_planes) return;
    m_minimumPlane = plane;
    for (std::int32_t x = 0; x < m_width; ++x) {
        for (std::int32_t y = 0; y < m_height; ++y) getOrCreateTile(plane, x, y);
    }
}

std::shared_ptr<SceneTile> Scene::getTile(std::int32_t plane, std::int32_t x,
                                          std::int32_t y) const {
    if (!inGrid(plane, x, y)) return nullptr;
    return m_tiles[tileIndex(plane, x, y)];
}

std::shared_ptr<SceneTile> Scene::getOrCreateTile(std::int32_t plane, std::int32_t x,
                                                  std::int32_t y) {
    if (!inGrid(plane, x, y)) return nullptr;
    auto& slot = m_tiles[tileIndex(plane, x, y)];
    if (!slot) slot = std::make_shared<SceneTile>(plane, x, y);
    return slot;
}

// Planes below a floor get tiles too: a floor on plane 2 makes sure of tiles on 2, 1 and 0.
void Scene::createTilesDownFrom(std::int32_t plane, std::int32_t x, std::int32_t y) {
    for (std::int32_t p = plane; p >= 0; --p) getOrCreateTile(p, x, y);
}

// Shape 0 paints the underlay colours, shape 1 the overlay colours with a texture, and other
// shapes build a tile model.
void Scene::addTile(const TileFloor& floor) {
    ++m_changes;
    if (!inGrid(floor.plane, floor.x, floor.y)) return;
    createTilesDownFrom(floor.plane, floor.x, floor.y);
    // The slot cannot be null: the position was checked and createTilesDownFrom starts at this
    // very plane.
    SceneTile& tile = *m_tiles[tileIndex(floor.plane, floor.x, floor.y)];
    if (floor.shape == 0) {
        auto paint = std::make_shared<TilePaint>();
        paint->minimapColour = floor.underlayMinimap;
        for (int i = 0; i < 4; ++i)
            paint->colours[static_cast<std::size_t>(i)] = floor.underlayColours[i];
        tile.paint = std::move(paint);
    } else if (floor.shape == 1) {
        auto paint = std::make_shared<TilePaint>();
        paint->minimapColour = floor.overlayMinimap;
        for (int i = 0; i < 4; ++i)
            paint->colours[static_cast<std::size_t>(i)] = floor.overlayColours[i];
        paint->texture = floor.texture;
        // Flat only when all four corners are equal: 10, 10, 10, 10 is flat, 10, 10, 10, 12 is
        // not.
        paint->flat = floor.heights[0] == floor.heights[1] &&
                      floor.heights[0] == floor.heights[2] && floor.heights[0] == floor.heights[3];
        tile.paint = std::move(paint);
    } else {
        tile.shapedFloor = std::make_shared<TileModel>(floor);
    }
    refreshMinimapTile(floor.plane, floor.x, floor.y);
}

// Has no grid check of its own, so callers must pass a position inside the grid. A missing tile
// produces the empty entry, which is how a slot emptied by setBridge loses its old floor and
// marks.
void Scene::refreshMinimapTile(std::int32_t plane, std::int32_t x, std::int32_t y) {
    const std::size_t index = tileIndex(plane, x, y);
    SceneMinimapTile entry;
    if (const SceneTile* const tile = m_tiles[index].get()) {
        if (tile->paint) {
            // Paint takes precedence: with a minimap colour of 0 the entry has no floor, and a
            // shaped floor is not looked at.
            if (tile->paint->minimapColour != 0) {
                entry.floor = SceneMinimapTile::FlatFloor;
                entry.colour = tile->paint->minimapColour;
                entry.cells = SceneMinimapTile::AllCells;
            }
        } else if (const TileModel* const shaped = tile->shapedFloor.get()) {
            entry.floor = SceneMinimapTile::ShapedFloor;
            entry.colour = shaped->m_overlayArgb;
            // An underlay without a colour leaves its pixels as they were.
            const std::uint32_t underlay = shaped->m_underlayArgb;
            // Only the low 24 bits decide, so 0xFF000000 counts as no colour and is stored as 0.
            entry.underlay = (underlay & 0xFFFFFF) != 0 ? underlay : 0;
            entry.cells = shaped->m_minimapCells;
        }
        if (tile->wall) entry.records |= SceneMinimapTile::Wall;
        if (firstLocationObject(plane, x, y) != nullptr)
            entry.records |= SceneMinimapTile::LocationObject;
        if (tile->groundDecoration) entry.records |= SceneMinimapTile::GroundDecoration;
        if (tile->getHighlight() != nullptr) entry.records |= SceneMinimapTile::Highlighted;
    }
    const auto marked = [](const SceneMinimapTile& tile) {
        return (tile.records & SceneMinimapTile::Highlighted) != 0 ? 1 : 0;
    };
    // The old entry must still be in place here, since the count moves by the difference: newly
    // marked adds 1, no longer marked subtracts 1, unchanged adds 0.
    m_markedTiles[static_cast<std::size_t>(plane)] += marked(entry) - marked(m_minimapTiles[index]);
    m_minimapTiles[index] = entry;
}

// Does not create a missing tile, and needs no minimap refresh because the entry does not depend
// on the visible level.
void Scene::setTileVisibleLevel(std::int32_t plane, std::int32_t x, std::int32_t y,
                                std::int32_t level) {
    ++m_changes;
    if (!inGrid(plane, x, y)) return;
    if (auto& tile = m_tiles[tileIndex(plane, x, y)]) tile->visibleLevel = level;
}

void Scene::setTileHighlight(std::int32_t plane, std::int32_t x, std::int32_t y,
                             const SceneHighlight& highlight) {
    ++m_changes;
    if (!inGrid(plane, x, y)) return;
    if (auto& tile = m_tiles[tileIndex(plane, x, y)]) {
        tile->highlight = highlight;
        refreshMinimapTile(plane, x, y);
    }
}

// Moves planes 1 to 3 down by one and hangs the old ground tile under the new plane 0 tile. Needs
// at least four planes.
void Scene::setBridge(std::int32_t x, std::int32_t y) {
    ++m_changes;
    if (m_planes < 4 || !inGrid(0, x, y)) return;
    // Held by its own reference, because the first step of the loop overwrites this slot.
    std::shared_ptr<SceneTile> below = m_tiles[tileIndex(0, x, y)];
    for (std::int32_t p = 0; p < 3; ++p) {
        auto& slot = m_tiles[tileIndex(p, x, y)];
        slot = m_tiles[tileIndex(p + 1, x, y)];
        if (!slot) continue;
        --slot->plane;
        for (std::int32_t i = 0; i < slot->objectCount; ++i) {
            SceneGameObject& object = *slot->objects[static_cast<std::size_t>(i)];
            // An object spanning several tiles is shared by them, so only its south-west tile
            // lowers it. A 2 x 2 object at (5, 5) drops one plane when (5, 5) is bridged, and not
            // again for (6, 5).
            if (SceneObjectTag::isLocation(object.tag) && object.minX == x && object.minY == y) {
                --object.plane;
            }
        }
    }
    // Plane 1 may have had no tile, leaving plane 0 empty after the move; one is then created to
    // carry the tile below.
    getOrCreateTile(0, x, y)->bridgeBelow = std::move(below);
    // Planes 2 and 3 now point at the same tile, so the upper slot has to let go of it.
    m_tiles[tileIndex(3, x, y)].reset();
    for (std::int32_t p = 0; p < 4; ++p) refreshMinimapTile(p, x, y);
}

void Scene::addOccluder(std::int32_t plane, std::int32_t type, std::int32_t minX, std::int32_t maxX,
                        std::int32_t minY, std::int32_t maxY, std::int32_t top,
                        std::int32_t bottom) {
    ++m_changes;
    if (plane < 0 || plane >= static_cast<std::int32_t>(m_occluders.size())) return;
    auto& list = m_occluders[static_cast<std::size_t>(plane)];
    if (static_cast<std::int32_t>(list.size()) >= MaxOccludersPerPlane) {
        if (!m_occluderRefusalLogged) {
            m_occluderRefusalLogged = true;
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "More than %i occluders on plane %i: the rest are dropped",
                                       MaxOccludersPerPlane, plane);
        }
        return;
    }
    Occluder& occluder = list.emplace_back();
    // Fine positions are 128 to a tile: 640 falls in tile 5, and 700 does too as the division
    // drops the remainder. The fine bounds are kept beside the tile bounds.
    occluder.minTileX = minX / 128;
    occluder.maxTileX = maxX / 128;
    occluder.minTileY = minY / 128;
    occluder.maxTileY = maxY / 128;
    occluder.type = type;
    occluder.minX = minX;
    occluder.maxX = maxX;
    occluder.minY = minY;
    occluder.maxY = maxY;
    occluder.top = top;
    occluder.bottom = bottom;
}

std::int32_t Scene::occluderCount(std::int32_t plane) const {
    if (plane < 0 || plane >= static_cast<std::int32_t>(m_occluders.size())) return 0;
    return static_cast<std::int32_t>(m_occluders[static_cast<std::size_t>(plane)].size());
}

// Unchecked: the index must be below occluderCount(plane). The reference lasts until the plane's
// list is cleared.
const Occluder& Scene::occluder(std::int32_t plane, std::int32_t index) const {
    return m_occluders[static_cast<std::size_t>(plane)][static_cast<std::size_t>(index)];
}

bool Scene::setClickPosition(std::int32_t viewportX, std::int32_t viewportY, bool walk) {
    // Read before the state changes, as the caller is told whether a walk was pending before this
    // click.
    const bool resolved = hasClickedTile();
    if (resolved && !walk) return resolved;
    g_sceneClick.requested = true;
    g_sceneClick.walk = walk;
    g_sceneClick.x = viewportX;
    g_sceneClick.y = viewportY;
    // Forgets the previous tile, so hasClickedTile stays false until the new request is resolved.
    g_sceneClick.clicked.x = -1;
    g_sceneClick.clicked.y = -1;
    return resolved;
}

// Changes neither the request nor the tile: one already resolved by a plain click becomes a walk
// click at once.
void Scene::requestWalkClick() {
    g_sceneClick.walk = true;
}

bool Scene::hasClickedTile() {
    return g_sceneClick.walk && g_sceneClick.clicked.x != -1;
}

// Resetting x is enough to mean no tile. A request still waiting for its draw is not cancelled.
void Scene::clearClickedTile() {
    g_sceneClick.clicked.x = -1;
    g_sceneClick.walk = false;
}

bool Scene::isClickRequested() {
    return g_sceneClick.requested;
}

std::int32_t Scene::getClickX() {
    return g_sceneClick.x;
}

std::int32_t Scene::getClickY() {
    return g_sceneClick.y;
}

// Leaves the request open, so a later call during the same draw replaces the tile: the last one
// wins.
void Scene::resolveClickedTile(std::int32_t x, std::int32_t y, std::int32_t plane) {
    g_sceneClick.clicked = {x, y, plane};
}

void Scene::endClickRequest() {
    g_sceneClick.requested = false;
}

TileRef Scene::getClickedTile() {
    return g_sceneClick.clicked;
}

void Scene::setHoveredTile(std::int32_t x, std::int32_t y, std::int32_t plane) {
    g_sceneClick.hovered = {x, y, plane};
}

TileRef Scene::getHoveredTile() {
    return g_sceneClick.hovered;
}

// The first active highlight wins, the tile's own before those of its records; game objects are
// not asked. The pointer leads into the tile or a record it holds, so it must not outlive them.
const SceneHighlight* SceneTile::getHighlight() const {
    if (HighlightStyle::marksTile(highlight)) return &highlight;
    if (itemPile && HighlightStyle::marksTile(itemPile->highlight)) return &itemPile->highlight;
    if (wallDecoration && HighlightStyle::marksTile(wallDecoration->highlight))
        return &wallDecoration->highlight;
    if (wall && HighlightStyle::marksTile(wall->highlight)) return &wall->highlight;
    if (groundDecoration && HighlightStyle::marksTile(groundDecoration->highlight)) {
        return &groundDecoration->highlight;
    }
    return nullptr;
}

// A tile that has only a highlight, a visible level or a bridge tile below still counts as empty.
bool SceneTile::isEmpty() const {
    return !paint && !shapedFloor && !wall && !wallDecoration && !groundDecoration && !itemPile &&
           objectCount == 0;
}

}  // namespace mrth::tarnwick
