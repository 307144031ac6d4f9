// The painter's walk over the tiles: marking what may be seen, then each
// tile's floor, walls, decorations and objects far to near, a tile held
// back until the tiles behind it (from the camera) are finished.

#include <algorithm>
#include <array>

#include "core/ProfileScope.h"
#include "tarnwick/morvith3/model/Renderable.h"
#include "tarnwick/morvith3/scene/DeferredHighlight.h"
#include "tarnwick/morvith3/scene/ModelRenderer.h"
#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TileDirections.h"
#include "tarnwick/morvith3/social/HighlightStyle.h"

namespace mrth::tarnwick {
namespace {

const ProfileScope s_lightProbeScope("Scene", "Light Probes");

constexpr std::int32_t FineUnits = 128;
// A floor this far below the camera is drawn whatever the maps say: the
// camera looks down on it.
constexpr std::int32_t DrawnBelow = 2000;
// Distance keys at or below this are never drawn.
constexpr std::int32_t LowestDistanceKey = -50;
constexpr std::int32_t DiagonalDecoration = 256;
constexpr std::int32_t OpaqueTile = 255;

SceneTagValue tileTag(std::int32_t x, std::int32_t y, std::int32_t plane) {
    return SceneObjectTag::make(x, y, plane, SceneObjectTag::Tile, false, 0);
}

// The edge bits of (x, y) within an object's span.
std::int32_t spanEdges(const SceneGameObject& object, std::int32_t x, std::int32_t y) {
    // A set bit means the object continues past that edge of the tile. For a span of x 10..12 and
    // a single y, tile 10 gets EdgeHigherX, tile 11 both x bits and tile 12 EdgeLowerX.
    return (x > object.minX ? EdgeLowerX : 0) | (x < object.maxX ? EdgeHigherX : 0) |
           (y > object.minY ? EdgeLowerY : 0) | (y < object.maxY ? EdgeHigherY : 0);
}

// A flag alone is not enough: an outline needs a width and a fill needs a non-zero low byte of
// alpha, so a fillAlpha of 256 counts as none.
bool modelHighlightActive(const SceneHighlight& h) {
    return ((h.flags & SceneHighlight::OutlineModel) != 0 && h.outlineWidth != 0) ||
           ((h.flags & SceneHighlight::FillModel) != 0 && (h.fillAlpha & 0xFF) != 0);
}

std::int32_t modelHeight(const std::shared_ptr<Renderable>& renderable) {
    return renderable ? renderable->m_modelHeight : DefaultModelHeight;
}

}  // namespace

SceneRenderer::CameraAngles Scene::angles() const {
    return {m_frame.sinPitch, m_frame.cosPitch, m_frame.sinYaw, m_frame.cosYaw};
}

// Tiles outside the grid, absent or already finished are passed over, so callers may name a
// neighbour without checking it first.
void Scene::pushIfPending(std::int32_t plane, std::int32_t x, std::int32_t y) {
    if (!inGrid(plane, x, y)) return;
    const std::shared_ptr<SceneTile>& tile = m_tiles[tileIndex(plane, x, y)];
    if (tile && tile->pending) m_drawQueue.pushBack(tile);
}

// Marks the tiles to draw, then walks them twice. Each marked tile goes through three states:
// visible until its floor is drawn, objectsPending while objects wait, and pending until it is
// finished. visibleCount holds the number still pending. m_renderer and m_models stay set
// afterwards because drawDeferred needs them.
void Scene::draw(SceneRenderer& renderer, std::int32_t cameraHeight, std::int32_t maxPlane,
                 std::int32_t cycle) {
    m_renderer = &renderer;
    m_models = &renderer.getModelRenderer();
    updateOccluders();
    SceneFrameState& frame = m_frame;
    frame.visibleCount = 0;
    const std::int32_t distance = drawDistance();
    for (std::int32_t plane = m_minimumPlane; plane < m_planes; ++plane) {
        for (std::int32_t x = frame.startX; x < frame.endX; ++x) {
            for (std::int32_t y = frame.startY; y < frame.endY; ++y) {
                SceneTile* tile = m_tiles[tileIndex(plane, x, y)].get();
                if (!tile) continue;
                // The visibility map is addressed relative to the camera tile, which sits at
                // (distance, distance): with distance 25 and the camera at x 50, tile 40 asks for
                // 15. Heights grow downwards, so a camera at -1500 and a corner at 600 differ by
                // 2100 and the tile is drawn whatever the map says.
                if (tile->visibleLevel <= maxPlane &&
                    (isTileVisible(x - frame.cameraTileX + distance,
                                   y - frame.cameraTileY + distance) ||
                     cornerHeight(plane, x, y) - cameraHeight >= DrawnBelow)) {
                    tile->visible = true;
                    tile->pending = true;
                    tile->objectsPending = tile->objectCount > 0;
                    ++frame.visibleCount;
                } else {
                    tile->visible = false;
                    tile->pending = false;
                    // A cull left from an earlier frame would otherwise keep objects that span
                    // this tile waiting for a wall that is not going to be drawn.
                    tile->wallCull = 0;
                }
            }
        }
    }
    // The first walk keeps every wait. Tiles that wait on each other in a ring are still pending
    // after it, so the second walk forces the floor of each tile it starts from, which breaks the
    // ring.
    drawWalk(true, cycle);
    if (frame.visibleCount != 0) drawWalk(false, cycle);
    Scene::endClickRequest();
}

void Scene::drawWalk(bool checkFirst, std::int32_t cycle) {
    SceneFrameState& frame = m_frame;
    const std::int32_t distance = drawDistance();
    const auto visit = [&](std::int32_t plane, std::int32_t x, std::int32_t y) {
        const std::shared_ptr<SceneTile>& tile = m_tiles[tileIndex(plane, x, y)];
        if (tile && tile->visible) drawTile(tile, checkFirst, cycle);
    };
    for (std::int32_t plane = m_minimumPlane; plane < m_planes; ++plane) {
        // Goes from the outer columns and rows in towards the camera, taking the mirrored tiles
        // together: with the camera at x 50, i = 25 gives columns 25 and 75. At i or j 0 the
        // mirrored tiles are the same one, and the visible test in visit skips it if its floor is
        // already drawn.
        for (std::int32_t i = distance; i >= 0; --i) {
            const std::int32_t west = frame.cameraTileX - i;
            const std::int32_t east = frame.cameraTileX + i;
            const bool hasWest = west >= frame.startX;
            const bool hasEast = east < frame.endX;
            if (!hasWest && !hasEast) continue;
            for (std::int32_t j = distance; j >= 0; --j) {
                const std::int32_t south = frame.cameraTileY - j;
                const std::int32_t north = frame.cameraTileY + j;
                const bool hasSouth = south >= frame.startY;
                const bool hasNorth = north < frame.endY;
                if (hasWest) {
                    if (hasSouth) visit(plane, west, south);
                    if (hasNorth) visit(plane, west, north);
                }
                if (hasEast) {
                    if (hasSouth) visit(plane, east, south);
                    if (hasNorth) visit(plane, east, north);
                }
                // Finishing one tile can finish others through the queue, so the count may reach 0
                // long before the walk gets to the camera tile.
                if (frame.visibleCount == 0) return;
            }
        }
    }
}

// Tells whether a neighbour on the side away from the camera must go first. With pendingOnly, used
// before finishing, an unfinished neighbour is enough. A tile in the camera's own column or row
// looks both ways along that axis, and neighbours outside the frame's range are not asked.
bool Scene::heldBackByNeighbour(const SceneTile& tile, bool pendingOnly) const {
    const SceneFrameState& frame = m_frame;
    const std::int32_t x = tile.x;
    const std::int32_t y = tile.y;
    const auto holds = [&](std::int32_t nx, std::int32_t ny, std::int32_t edge) {
        const SceneTile* neighbour = tileAt(tile.plane, nx, ny);
        if (!neighbour || !neighbour->pending) return false;
        // Before the floor, a neighbour whose own floor is drawn no longer holds this tile if an
        // object crosses their common edge. That object needs both floors, and the neighbour
        // cannot finish without it, so waiting here would lock the two together.
        return pendingOnly || neighbour->visible || (tile.edgeUnion & edge) == 0;
    };
    return (x <= frame.cameraTileX && x > frame.startX && holds(x - 1, y, EdgeLowerX)) ||
           (x >= frame.cameraTileX && x < frame.endX - 1 && holds(x + 1, y, EdgeHigherX)) ||
           (y <= frame.cameraTileY && y > frame.startY && holds(x, y - 1, EdgeLowerY)) ||
           (y >= frame.cameraTileY && y < frame.endY - 1 && holds(x, y + 1, EdgeHigherY));
}

void Scene::drawTile(const std::shared_ptr<SceneTile>& first, bool checkFirst, std::int32_t cycle) {
    // Only within a draw, which names the renderer.
    if (!m_renderer || !first) return;
    m_drawQueue.pushBack(first);
    // The node keeps its tile alive for the whole step. The cast relies on m_drawQueue holding
    // nothing but tiles.
    while (const std::shared_ptr<SceneNode> node = m_drawQueue.popFront()) {
        auto& tile = static_cast<SceneTile&>(*node);
        // A tile can be queued by several neighbours, so one that has finished in the meantime is
        // dropped here.
        if (!tile.pending) continue;
        if (tile.visible) {
            if (checkFirst) {
                const SceneTile* below = tileAt(tile.plane - 1, tile.x, tile.y);
                if ((tile.plane >= 1 && below && below->pending) ||
                    heldBackByNeighbour(tile, false)) {
                    // A held tile simply leaves the queue. It returns when the tile below it or a
                    // farther neighbour finishes, when a neighbour's floor opens the way for a
                    // common object, or in the second walk.
                    continue;
                }
            } else {
                // Only the first tile of the call skips the wait.
                checkFirst = true;
            }
            drawFloorPhase(tile, cycle);
        }
        drawObjects(tile, cycle);
        // Objects still wait for other tiles. Drawing one of them, or finishing a neighbour,
        // queues this tile again.
        if (tile.objectsPending) continue;
        drawFinishPhase(tile, cycle);
    }
}

void Scene::drawAt(const std::shared_ptr<Renderable>& renderable, std::int32_t orientation,
                   std::int32_t worldX, std::int32_t height, std::int32_t worldY, SceneTagValue tag,
                   std::int32_t cycle, const SceneHighlight& highlight) {
    // Callers pass renderables that may be absent, such as the empty places of an item pile, and
    // rely on this test.
    if (!renderable) return;
    const SceneFrameState& frame = m_frame;
    drawRenderable(renderable, orientation, frame.sinPitch, frame.cosPitch, frame.sinYaw,
                   frame.cosYaw, worldX - frame.cameraX, height - frame.cameraHeight,
                   worldY - frame.cameraY, tag, cycle, highlight);
}

// Draws the tile kept under a bridge in one go, just before the floor above it. Its floor is
// tested against the occluders of plane 0, while its wall and objects are drawn without an
// occlusion test. Nothing here waits, adds a drawn tag or stamps an object.
void Scene::drawBridgeBelow(const SceneTile& bridge, std::int32_t cycle) {
    const SceneFrameState& f = m_frame;
    const std::int32_t x = bridge.x;
    const std::int32_t y = bridge.y;
    if (bridge.paint) {
        if (!isTileOccluded(0, x, y)) {
            const TilePaint& paint = *bridge.paint;
            m_renderer->drawTilePaint(*this, 0, f.sinPitch, f.cosPitch, f.sinYaw, f.cosYaw, x, y,
                                      paint.texture, paint.colours[0], paint.colours[1],
                                      paint.colours[2], paint.colours[3], OpaqueTile);
        }
    } else if (bridge.shapedFloor && !isTileOccluded(0, x, y)) {
        m_renderer->drawTileModel(*this, *bridge.shapedFloor, bridge.plane, f.sinPitch, f.cosPitch,
                                  f.sinYaw, f.cosYaw, x, y);
    }
    if (const WallObject* wall = bridge.wall.get()) {
        drawAt(wall->renderableA, 0, wall->worldX, wall->height, wall->worldY, wall->tag, cycle,
               wall->highlight);
    }
    for (std::int32_t i = 0; i < bridge.objectCount; ++i) {
        const SceneGameObject& object = *bridge.objects[static_cast<std::size_t>(i)];
        drawAt(object.renderable, object.orientation, object.worldX, object.height, object.worldY,
               object.tag, cycle, object.highlight);
    }
}

void Scene::drawFloorPhase(SceneTile& tile, std::int32_t cycle) {
    const SceneFrameState& f = m_frame;
    const std::int32_t x = tile.x;
    const std::int32_t y = tile.y;
    const std::int32_t plane = tile.plane;
    const std::int32_t render = tile.renderPlane;
    // Cleared first, so the floor is drawn once and objects spanning this tile no longer wait for
    // it.
    tile.visible = false;
    if (tile.bridgeBelow) drawBridgeBelow(*tile.bridgeBelow, cycle);

    bool floorDrawn = false;
    if (const TilePaint* paint = tile.paint.get()) {
        const bool occluded = isTileOccluded(render, x, y);
        // A hidden colour in corner 2 suppresses the paint only on planes above the player's.
        if (!occluded && (paint->colours[2] != HiddenColour || plane <= f.playerPlane)) {
            m_renderer->drawTilePaint(*this, render, f.sinPitch, f.cosPitch, f.sinYaw, f.cosYaw, x,
                                      y, paint->texture, paint->colours[0], paint->colours[1],
                                      paint->colours[2], paint->colours[3], OpaqueTile);
        }
        m_drawnTags.push_back(tileTag(x, y, plane));
        // Paint left out for its hidden colour still counts as drawn, so the decoration, item pile
        // and marking on that tile appear. An occluded floor suppresses all three, though the tags
        // of the decoration and pile are still recorded.
        floorDrawn = !occluded;
    } else if (const TileModel* shaped = tile.shapedFloor.get()) {
        const bool occluded = isTileOccluded(render, x, y);
        if (!occluded) {
            m_renderer->drawTileModel(*this, *shaped, plane, f.sinPitch, f.cosPitch, f.sinYaw,
                                      f.cosYaw, x, y);
        }
        m_drawnTags.push_back(tileTag(x, y, plane));
        floorDrawn = !occluded;
    } else if (!tile.isEmpty()) {
        m_drawnTags.push_back(tileTag(x, y, plane));
    }

    std::int32_t near = 0;
    if (tile.wall || tile.wallDecoration) {
        const std::int32_t direction = TileDirections::index(x, y, f.cameraTileX, f.cameraTileY);
        const auto d = static_cast<std::size_t>(direction);
        // Splits the walls by where the tile lies from the camera: those matching near go in now,
        // before the tile's objects, and those matching finalWallFlags wait for the finish phase
        // and cover the objects.
        near = TileDirections::NearWallFlags[d];
        tile.finalWallFlags = TileDirections::FinalWallFlags[d];
        if (tile.wall) {
            const std::int32_t orientation = tile.wall->orientationA;
            // A wall in the cull mask has objects on both sides and is drawn between them.
            // wallUncull is the edge pattern of objects that go before it and wallCullMatch that
            // of objects that go after: a cull of 3 with an uncull of 1 would leave a match of 2.
            if ((TileDirections::CullMask[d] & orientation) != 0) {
                tile.wallCull = TileDirections::diagonalCull(orientation);
                tile.wallUncull = TileDirections::uncull(orientation, direction);
                tile.wallCullMatch = tile.wallCull - tile.wallUncull;
            } else {
                // Must be reset, as a tile with a non-zero wallCull never finishes.
                tile.wallCull = 0;
            }
            drawNearWalls(tile, near, cycle);
        }
    } else {
        tile.finalWallFlags = 0;
    }
    if (tile.wallDecoration) drawWallDecoration(tile, near, false, cycle);

    if (const GroundDecoration* ground = tile.groundDecoration.get()) {
        m_drawnTags.push_back(ground->tag);
        if (floorDrawn) {
            drawAt(ground->renderable, 0, ground->worldX, ground->height, ground->worldY,
                   ground->tag, cycle, ground->highlight);
        }
    }
    // A pile with no object under it belongs to the floor. One with a height to stand on waits for
    // the finish phase, after that object.
    if (const ItemPile* pile = tile.itemPile.get(); pile && pile->tallestObjectHeight == 0) {
        m_drawnTags.push_back(pile->tag);
        if (floorDrawn) drawItemPile(*pile, 0, cycle);
    }
    if (floorDrawn) {
        if (const SceneHighlight* h = tile.getHighlight()) {
            if ((h->flags & SceneHighlight::AfterScene) == 0) {
                m_renderer->outlineTiles(*this, render, angles(), x, y, 1, 1,
                                         DeferredHighlight::tileMarking(*h));
            } else {
                m_deferred.push_back(
                    std::make_unique<DeferredAnchorOutline>(render, x, y, 1, 1, *h));
            }
        }
    }

    // The neighbours the tile's objects reach into on the camera's side.
    const std::int32_t edges = tile.edgeUnion;
    // An object across the edge also needs the neighbour's floor, and this floor may be what the
    // neighbour was waiting for. With the camera at x 50, tile 10 with an object reaching into 11
    // queues tile 11.
    if (edges != 0) {
        if (x < f.cameraTileX && (edges & EdgeHigherX) != 0) pushIfPending(plane, x + 1, y);
        if (y < f.cameraTileY && (edges & EdgeHigherY) != 0) pushIfPending(plane, x, y + 1);
        if (x > f.cameraTileX && (edges & EdgeLowerX) != 0) pushIfPending(plane, x - 1, y);
        if (y > f.cameraTileY && (edges & EdgeLowerY) != 0) pushIfPending(plane, x, y - 1);
    }
}

void Scene::drawNearWalls(SceneTile& tile, std::int32_t near, std::int32_t cycle) {
    const WallObject& wall = *tile.wall;
    const std::int32_t a = wall.orientationA & near;
    const std::int32_t b = wall.orientationB & near;
    if (a == 0 && b == 0) return;
    // One tag stands for both halves and is recorded even when the occluders hide them.
    m_drawnTags.push_back(wall.tag);
    if (a != 0 && !isWallOccluded(tile.renderPlane, tile.x, tile.y, wall.orientationA)) {
        drawAt(wall.renderableA, 0, wall.worldX, wall.height, wall.worldY, wall.tag, cycle,
               wall.highlight);
    }
    if (b != 0 && !isWallOccluded(tile.renderPlane, tile.x, tile.y, wall.orientationB)) {
        drawAt(wall.renderableB, 0, wall.worldX, wall.height, wall.worldY, wall.tag, cycle,
               wall.highlight);
    }
}

// A decoration facing the camera in flags draws A with its offsets; a
// diagonal one shows A or B by the side of its diagonal the camera is on:
// the near half with the floor, the far half when the tile finishes.
void Scene::drawWallDecoration(const SceneTile& tile, std::int32_t flags, bool finish,
                               std::int32_t cycle) {
    const WallDecoration& e = *tile.wallDecoration;
    const std::int32_t height = modelHeight(e.renderableA);
    const auto drawA = [&] {
        m_drawnTags.push_back(e.tag);
        if (!isWallDecorationOccluded(tile.renderPlane, tile.x, tile.y, height)) {
            drawAt(e.renderableA, 0, e.worldX + e.offsetX, e.height, e.worldY + e.offsetY, e.tag,
                   cycle, e.highlight);
        }
    };
    const auto drawB = [&] {
        if (!e.renderableB) return;
        m_drawnTags.push_back(e.tag);
        if (!isWallDecorationOccluded(tile.renderPlane, tile.x, tile.y, height)) {
            drawAt(e.renderableB, 0, e.worldX, e.height, e.worldY, e.tag, cycle, e.highlight);
        }
    };
    if ((e.orientationA & flags) != 0) {
        drawA();
        return;
    }
    // From here on the decoration is diagonal, and this function is called up to twice for it, so
    // A and B go to different calls.
    if (e.orientationA != DiagonalDecoration) return;
    const std::int32_t dx = e.worldX - m_frame.cameraX;
    const std::int32_t dz = e.worldY - m_frame.cameraY;
    // Mirrors the camera offset by orientationB so that one comparison serves all four turns. With
    // orientationB 0, dx 100 and dz -50, sz < sx holds: A is drawn with the floor and B at the
    // finish. If it does not hold, the two swap.
    const std::int32_t sx = e.orientationB == 1 || e.orientationB == 2 ? -dx : dx;
    const std::int32_t sz = e.orientationB == 2 || e.orientationB == 3 ? -dz : dz;
    const bool nearSideA = sz < sx;
    if (nearSideA != finish) {
        drawA();
    } else {
        drawB();
    }
}

void Scene::drawItemPile(const ItemPile& pile, std::int32_t raise, std::int32_t cycle) {
    const std::int32_t height = pile.height - raise;
    // Later models cover earlier ones, so first ends up on top. Raising subtracts because heights
    // grow downwards: a pile at -200 raised by 80 is drawn at -280.
    for (const std::shared_ptr<Renderable>* r : {&pile.second, &pile.third, &pile.first}) {
        drawAt(*r, 0, pile.worldX, height, pile.worldY, pile.tag, cycle, pile.highlight);
    }
}

// Draws a wall that was held for objects, then the objects whose whole span is ready. An object is
// listed in each tile it covers, and lastDrawnFrame, set to the frame counter, is what keeps it to
// one drawing a frame.
void Scene::drawObjects(SceneTile& tile, std::int32_t cycle) {
    const SceneFrameState& f = m_frame;
    const std::int32_t counter = f.frameCounter;
    if (tile.wallCull != 0) {
        bool waiting = false;
        for (std::int32_t i = 0; i < tile.objectCount; ++i) {
            const auto n = static_cast<std::size_t>(i);
            // An undrawn object whose edge bits match wallUncull lies behind the wall, so the wall
            // waits for it.
            if (tile.objects[n]->lastDrawnFrame != counter &&
                (tile.edgeFlags[n] & tile.wallCull) == tile.wallUncull) {
                waiting = true;
                break;
            }
        }
        if (!waiting) {
            if (const WallObject* wall = tile.wall.get();
                wall && !isWallOccluded(tile.renderPlane, tile.x, tile.y, wall->orientationA)) {
                drawAt(wall->renderableA, 0, wall->worldX, wall->height, wall->worldY, wall->tag,
                       cycle, wall->highlight);
            }
            tile.wallCull = 0;
        }
        if (tile.wall) m_drawnTags.push_back(tile.wall->tag);
    }
    if (!tile.objectsPending) return;
    // Cleared on the assumption that all objects can be drawn, and set again below for each one
    // that is blocked.
    tile.objectsPending = false;

    // Has room for MaxObjects, so objectCount must not exceed that.
    std::array<SceneGameObject*, SceneTile::MaxObjects> ready{};
    std::size_t readyCount = 0;
    for (std::int32_t i = 0; i < tile.objectCount; ++i) {
        SceneGameObject& object = *tile.objects[static_cast<std::size_t>(i)];
        if (object.lastDrawnFrame == counter) continue;
        bool blocked = false;
        for (std::int32_t nx = object.minX; nx <= object.maxX && !blocked; ++nx) {
            for (std::int32_t ny = object.minY; ny <= object.maxY; ++ny) {
                const SceneTile* n = tileAt(tile.plane, nx, ny);
                if (!n) continue;
                // An object waits while a tile in its span lacks its floor, which would paint over
                // it, or while a wall there that it stands in front of is still to be drawn.
                if (n->visible || (n->wallCull != 0 && (spanEdges(object, nx, ny) & n->wallCull) ==
                                                           tile.wallCullMatch)) {
                    blocked = true;
                    break;
                }
            }
        }
        if (blocked) {
            tile.objectsPending = true;
            continue;
        }
        // Counts tiles to the farthest edge of the span on each axis. With the camera at (50, 50),
        // an object over x 45..47 and y 52 gets 5 + 2 = 7.
        object.distanceKey = std::max(f.cameraTileX - object.minX, object.maxX - f.cameraTileX) +
                             std::max(f.cameraTileY - object.minY, object.maxY - f.cameraTileY);
        ready[readyCount++] = &object;
    }

    // Farthest first: the greatest key, then the greater squared distance,
    // then list order.
    for (;;) {
        SceneGameObject* pick = nullptr;
        std::int32_t bestKey = LowestDistanceKey;
        std::int64_t bestDistance = 0;
        for (std::size_t i = 0; i < readyCount; ++i) {
            SceneGameObject* o = ready[i];
            if (o->lastDrawnFrame == counter) continue;
            const std::int64_t dx = o->worldX - f.cameraX;
            const std::int64_t dy = o->worldY - f.cameraY;
            const std::int64_t squared = dx * dx + dy * dy;
            // On equal keys the larger squared distance wins. The pick test stops an object whose
            // key equals the starting limit from being chosen as a tie with nothing.
            if (o->distanceKey > bestKey ||
                (pick && o->distanceKey == bestKey && squared > bestDistance)) {
                pick = o;
                bestKey = o->distanceKey;
                bestDistance = squared;
            }
        }
        if (!pick) break;
        // Stamped before the occlusion test, so a hidden object counts as drawn too. Without the
        // stamp this loop would pick it forever and the tiles it covers would never finish.
        pick->lastDrawnFrame = counter;
        m_drawnTags.push_back(pick->tag);
        markObject(*pick, tile.renderPlane);
        if (!isGameObjectOccluded(tile.renderPlane, pick->minX, pick->maxX, pick->minY, pick->maxY,
                                  modelHeight(pick->renderable))) {
            drawAt(pick->renderable, pick->orientation, pick->worldX, pick->height, pick->worldY,
                   pick->tag, cycle, pick->highlight);
        }
        for (std::int32_t nx = pick->minX; nx <= pick->maxX; ++nx) {
            for (std::int32_t ny = pick->minY; ny <= pick->maxY; ++ny) {
                if (!inGrid(tile.plane, nx, ny)) continue;
                const std::shared_ptr<SceneTile>& n = m_tiles[tileIndex(tile.plane, nx, ny)];
                if (!n) continue;
                // This drawing may have been what the other tiles in the span were waiting for.
                // The tile itself is queued again only if its wall is still held, so that the wall
                // can follow the object.
                if (n->wallCull != 0 || (n.get() != &tile && n->pending)) m_drawQueue.pushBack(n);
            }
        }
    }
}

// The tile-area highlight of a drawn object: its anchor tiles or the same
// size around its position, now or after the scene.
void Scene::markObject(const SceneGameObject& object, std::int32_t renderPlane) {
    const SceneHighlight& h = object.highlight;
    if (!HighlightStyle::marksTile(h)) return;
    // A copy, because SingleTile shrinks the marked area without changing the object's own anchor.
    SceneAnchor area = object.anchor;
    if ((h.flags & SceneHighlight::SingleTile) != 0) {
        area.sizeX = 1;
        area.sizeY = 1;
    }
    const bool anchored = (h.flags & SceneHighlight::AnchorTiles) != 0;
    if ((h.flags & SceneHighlight::AfterScene) == 0) {
        const SceneRenderer::Highlight marking = DeferredHighlight::tileMarking(h);
        if (anchored) {
            m_renderer->outlineTiles(*this, renderPlane, angles(), area.x, area.y, area.sizeX,
                                     area.sizeY, marking);
        } else {
            m_renderer->outlineAround(*this, renderPlane, angles(), object.worldX, object.worldY,
                                      area.sizeX, area.sizeY, marking);
        }
    } else if (anchored) {
        m_deferred.push_back(std::make_unique<DeferredAnchorOutline>(renderPlane, area.x, area.y,
                                                                     area.sizeX, area.sizeY, h));
    } else {
        m_deferred.push_back(std::make_unique<DeferredPositionOutline>(renderPlane, object.worldX,
                                                                       object.worldY, area, h));
    }
}

// Completes a tile once its held wall is drawn and its farther neighbours are finished; until then
// it returns with the tile still pending. What is drawn here lies over the tile's objects: the
// raised item pile, the second half of a diagonal decoration and the walls on the camera's side.
void Scene::drawFinishPhase(SceneTile& tile, std::int32_t cycle) {
    const SceneFrameState& f = m_frame;
    if (!tile.pending || tile.wallCull != 0) return;
    if (heldBackByNeighbour(tile, true)) return;
    // Goes down once for each tile marked in draw, together with pending. If the two got out of
    // step, the walks would stop too early or never stop early.
    --m_frame.visibleCount;
    tile.pending = false;
    const std::int32_t x = tile.x;
    const std::int32_t y = tile.y;
    const std::int32_t plane = tile.plane;

    if (const ItemPile* pile = tile.itemPile.get(); pile && pile->tallestObjectHeight != 0) {
        m_drawnTags.push_back(pile->tag);
        drawItemPile(*pile, pile->tallestObjectHeight, cycle);
    }
    const std::int32_t flags = tile.finalWallFlags;
    // With no final flags neither the decoration nor the wall is looked at again.
    if (flags != 0) {
        if (tile.wallDecoration) drawWallDecoration(tile, flags, true, cycle);
        if (const WallObject* wall = tile.wall.get()) {
            if (((wall->orientationA | wall->orientationB) & flags) != 0) {
                m_drawnTags.push_back(wall->tag);
            }
            if ((wall->orientationB & flags) != 0 &&
                !isWallOccluded(tile.renderPlane, x, y, wall->orientationB)) {
                drawAt(wall->renderableB, 0, wall->worldX, wall->height, wall->worldY, wall->tag,
                       cycle, wall->highlight);
            }
            if ((wall->orientationA & flags) != 0 &&
                !isWallOccluded(tile.renderPlane, x, y, wall->orientationA)) {
                drawAt(wall->renderableA, 0, wall->worldX, wall->height, wall->worldY, wall->tag,
                       cycle, wall->highlight);
            }
        }
    }

    // Queues the tiles that may have been held by this one: the tile above, and the neighbours
    // nearer the camera. With the camera at x 50, finishing tile 40 queues 41.
    if (plane < m_planes - 1) pushIfPending(plane + 1, x, y);
    if (x < f.cameraTileX) pushIfPending(plane, x + 1, y);
    if (y < f.cameraTileY) pushIfPending(plane, x, y + 1);
    if (x > f.cameraTileX) pushIfPending(plane, x - 1, y);
    if (y > f.cameraTileY) pushIfPending(plane, x, y - 1);
}

void Scene::drawRenderable(const std::shared_ptr<Renderable>& renderable, std::int32_t orientation,
                           std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                           std::int32_t cosYaw, std::int32_t x, std::int32_t height, std::int32_t y,
                           SceneTagValue tag, std::int32_t cycle, const SceneHighlight& highlight) {
    if (!renderable || !m_models) return;
    // A highlight kept for after the scene splits the work: the model is drawn now with an empty
    // outline, in its place among the tiles, and its marking is queued. The queued position is
    // relative to the camera, so it holds for this frame's camera only.
    if (modelHighlightActive(highlight) && (highlight.flags & SceneHighlight::AfterScene) != 0) {
        const ModelOutline none;
        m_models->drawRenderable(*renderable, orientation, sinPitch, cosPitch, sinYaw, cosYaw, x,
                                 height, y, tag, cycle, &none, false);
        m_deferred.push_back(std::make_unique<DeferredModelHighlight>(renderable, orientation, x,
                                                                      height, y, tag, highlight));
        return;
    }
    const ModelOutline outline = DeferredHighlight::modelMarking(highlight);
    m_models->drawRenderable(*renderable, orientation, sinPitch, cosPitch, sinYaw, cosYaw, x,
                             height, y, tag, cycle, &outline, false);
}

// Runs after draw in the same frame, as it uses the camera angles in m_frame and the renderers
// draw set. Markings are drawn in the order they were queued, over the finished scene. Without a
// renderer the queue is emptied undrawn.
void Scene::drawDeferred(std::int32_t cycle) {
    if (m_renderer && m_models) {
        const SceneRenderer::CameraAngles view = angles();
        for (const std::unique_ptr<DeferredHighlight>& highlight : m_deferred) {
            highlight->draw(*this, *m_renderer, *m_models, view, cycle);
        }
    }
    m_deferred.clear();
    // The renderer belongs to the frame.
    m_renderer = nullptr;
    // With both pointers null, drawTile and drawRenderable return at once until the next draw.
    m_models = nullptr;
}

}  // namespace mrth::tarnwick
