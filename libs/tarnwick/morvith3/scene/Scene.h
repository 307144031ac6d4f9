#pragma once
// The world model of the loaded map region: a grid of tiles on four
// planes, each holding its floor, wall, wall decoration, ground decoration,
// item pile and up to five game objects, plus the occluders of each plane
// and the per-frame entities. The region loader fills it, zone updates
// change single records, and each frame the game view adds its entities,
// draws and clears them. Logic thread only.
//
// Positions passed to the getters, adders and removers lie inside the
// grid: their callers check them. Only setTileHighlight checks its own.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tarnwick/morvith3/scene/SceneBuildTarget.h"
#include "tarnwick/morvith3/scene/SceneFrame.h"
#include "tarnwick/morvith3/scene/SceneGround.h"
#include "tarnwick/morvith3/scene/SceneLocationTarget.h"
#include "tarnwick/morvith3/scene/SceneNodeQueue.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/scene/SceneRecords.h"
#include "tarnwick/morvith3/scene/SceneRenderer.h"
#include "tarnwick/morvith3/scene/VisibilityMaps.h"
#include "tarnwick/morvith3/world/PlaneMap.h"

namespace mrth::tarnwick {

class DeferredHighlight;
class ModelData;
class ModelRenderer;
class Rasteriser3D;
class SceneRenderer;

// A tile of the click state; x = -1 when none.
struct TileRef {
    std::int32_t x = -1;
    std::int32_t y = -1;
    std::int32_t plane = 0;
};

class Scene final : public SceneBuildTarget, public SceneLocationTarget, public SceneGround {
public:
    static constexpr std::size_t MaxObjectsPerTile = SceneTile::MaxObjects;
    static constexpr std::int32_t MaxOccludersPerPlane = 500;
    static constexpr std::int32_t HiddenColour = 12345678;
    static constexpr std::int32_t MinDrawDistance = 25;
    static constexpr std::int32_t MaxDrawDistance = 90;
    static constexpr std::int32_t EntityHalfSize = 60;
    // Placement bit of a location that items stand on.
    static constexpr std::int32_t SupportsItems = 256;

    // The draw distance is clamped to 25..90 and published with the
    // rasteriser (when given), whose far distance follows it. The height
    // map is the caller's corner heights (side width + 1) and must outlive
    // the scene.
    Scene(std::int32_t planes, std::int32_t width, std::int32_t height, std::int32_t drawDistance,
          const PlaneMap<std::int32_t>& heights, Rasteriser3D* rasteriser = nullptr);
    // The region's own height map (tileHeights()).
    Scene(std::int32_t planes, std::int32_t width, std::int32_t height, std::int32_t drawDistance);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    std::int32_t planes() const { return m_planes; }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    std::int32_t minimumPlane() const { return m_minimumPlane; }

    // Process-wide: the draw distance in tiles and the rasteriser it goes to.
    static std::int32_t drawDistance();
    static Rasteriser3D* rasteriser();
    // Clamps to 25..90, publishes it, passes it to the rasteriser and
    // rebuilds the visibility maps when they were configured.
    static void setDrawDistance(std::int32_t tiles);

    // Drops every tile, occluder and per-frame entity.
    void clear();
    // Creates an empty tile wherever the plane has none.
    void initPlane(std::int32_t plane);

    std::shared_ptr<SceneTile> getTile(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    std::shared_ptr<SceneTile> getOrCreateTile(std::int32_t plane, std::int32_t x, std::int32_t y);

    // Floors and the region build.
    void addTile(const TileFloor& floor) override;
    void setTileVisibleLevel(std::int32_t plane, std::int32_t x, std::int32_t y,
                             std::int32_t level) override;
    void setTileHighlight(std::int32_t plane, std::int32_t x, std::int32_t y,
                          const SceneHighlight& highlight);
    // Merges the normals of neighbouring location models and lights every
    // decoded model (Scene_Models.cpp).
    void buildModels() override;
    void setBridge(std::int32_t x, std::int32_t y) override;
    // Beyond 500 on a plane the occluder is refused (logged once until the
    // next clear): occluders only save drawing.
    void addOccluder(std::int32_t plane, std::int32_t type, std::int32_t minX, std::int32_t maxX,
                     std::int32_t minY, std::int32_t maxY, std::int32_t top,
                     std::int32_t bottom) override;
    std::int32_t occluderCount(std::int32_t plane) const;
    const Occluder& occluder(std::int32_t plane, std::int32_t index) const;

    // Locations and item piles (Scene_Locations.cpp).
    bool addWallObject(const ScenePlacement& at, std::shared_ptr<Renderable> a,
                       std::shared_ptr<Renderable> b, std::int32_t orientationA,
                       std::int32_t orientationB) override;
    bool addWallDecoration(const ScenePlacement& at, std::shared_ptr<Renderable> a,
                           std::shared_ptr<Renderable> b, std::int32_t orientationA,
                           std::int32_t orientationB, std::int32_t offsetX,
                           std::int32_t offsetY) override;
    bool addGroundDecoration(const ScenePlacement& at,
                             std::shared_ptr<Renderable> renderable) override;
    // The orientation is in 2048ths of a turn (256 a diagonal wall).
    bool addGameObject(const ScenePlacement& at, std::int32_t sizeX, std::int32_t sizeY,
                       std::shared_ptr<Renderable> renderable, std::int32_t orientation) override;
    // Always placed; the pile keeps the tile's tallest item-bearing object
    // height of this moment.
    void addItemPile(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t height,
                     std::shared_ptr<Renderable> first, std::uint64_t tag,
                     std::shared_ptr<Renderable> second, std::shared_ptr<Renderable> third,
                     const SceneHighlight& highlight);
    void scaleWallDecorationOffset(std::int32_t plane, std::int32_t x, std::int32_t y,
                                   std::int32_t factor) override;
    void removeWallObject(std::int32_t plane, std::int32_t x, std::int32_t y);
    void removeWallDecoration(std::int32_t plane, std::int32_t x, std::int32_t y);
    void removeGroundDecoration(std::int32_t plane, std::int32_t x, std::int32_t y);
    void removeItemPile(std::int32_t plane, std::int32_t x, std::int32_t y);
    // The first location object whose south-west tile is (x, y).
    void removeGameObject(std::int32_t plane, std::int32_t x, std::int32_t y);

    // Game objects and per-frame entities (Scene_Objects.cpp). The common
    // step: false, nothing changed, when a tile of the span is outside the
    // grid or already holds five objects on the object's plane.
    bool addObject(std::int32_t plane, std::int32_t minTileX, std::int32_t minTileY,
                   std::int32_t sizeX, std::int32_t sizeY, std::int32_t worldX, std::int32_t worldY,
                   std::int32_t height, std::shared_ptr<Renderable> renderable,
                   std::int32_t orientation, bool isEntity, std::uint64_t tag,
                   std::int32_t placement, const SceneHighlight& highlight,
                   const SceneAnchor& anchor);
    // An entity of half size 60 that is never picked.
    bool addEntity(std::int32_t plane, std::int32_t fineX, std::int32_t fineY, std::int32_t height,
                   std::shared_ptr<Renderable> renderable, std::int32_t yaw);
    // A lean widens the span by a tile toward where the yaw faces.
    bool addEntitySized(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                        std::int32_t height, std::int32_t halfSize,
                        std::shared_ptr<Renderable> renderable, std::int32_t yaw, std::uint64_t tag,
                        bool lean, const SceneHighlight& highlight, const SceneAnchor& anchor);
    bool addEntityWithBounds(std::int32_t plane, std::int32_t fineX, std::int32_t fineY,
                             std::int32_t height, std::shared_ptr<Renderable> renderable,
                             std::int32_t yaw, std::uint64_t tag, std::int32_t minTileX,
                             std::int32_t minTileY, std::int32_t maxTileX, std::int32_t maxTileY,
                             const SceneHighlight& highlight, const SceneAnchor& anchor);
    // Unlinks the object from every tile of its span.
    void removeObject(const SceneGameObject& object);
    // Removes every per-frame entity; the list grows as needed, so every
    // entity of a frame leaves here.
    void clearEntities();
    std::int32_t entityCount() const { return static_cast<std::int32_t>(m_entities.size()); }
    // Steps at every change of the tiles, locations, item piles, bridges,
    // occluders, highlights and visibility maps: what a frame draws of the
    // scene changed. The entities each frame adds and clears do not count.
    std::uint64_t changes() const { return m_changes; }

    // Queries: empty, 0 or no result when there is no tile or record.
    std::shared_ptr<WallObject> getWallObject(std::int32_t plane, std::int32_t x,
                                              std::int32_t y) const;
    std::shared_ptr<WallDecoration> getWallDecoration(std::int32_t plane, std::int32_t x,
                                                      std::int32_t y) const;
    std::shared_ptr<GroundDecoration> getGroundDecoration(std::int32_t plane, std::int32_t x,
                                                          std::int32_t y) const;
    std::shared_ptr<GroundDecoration> findGroundDecoration(std::int32_t plane, std::int32_t x,
                                                           std::int32_t y) const {
        return getGroundDecoration(plane, x, y);
    }
    std::shared_ptr<ItemPile> getItemPile(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    // The first location object whose south-west tile is (x, y).
    std::shared_ptr<SceneGameObject> getGameObject(std::int32_t plane, std::int32_t x,
                                                   std::int32_t y) const;
    std::uint64_t getWallTag(std::int32_t plane, std::int32_t x, std::int32_t y) const override;
    std::uint64_t getWallDecorationTag(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    std::uint64_t getGroundDecorationTag(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    std::uint64_t getGameObjectTag(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    // The placement of the first record carrying the tag: wall, wall
    // decoration, ground decoration, then every game object; -1 when none.
    std::int32_t getObjectPlacement(std::int32_t plane, std::int32_t x, std::int32_t y,
                                    std::uint64_t tag) const;
    // The layer (1 wall decoration, 0 wall, 3 ground decoration, 2 game
    // object, asked in that order) of the first record whose tag id is id.
    std::optional<std::int32_t> findLocationLayer(std::int32_t plane, std::int32_t x,
                                                  std::int32_t y, std::uint32_t id) const;
    std::optional<SceneHighlight> getTileMarker(std::int32_t plane, std::int32_t x,
                                                std::int32_t y) const;
    // The greatest model height among the tile's lit models that items
    // stand on; 0 when none.
    std::int32_t getTallestObjectHeight(std::int32_t plane, std::int32_t x, std::int32_t y) const;

    // Paints one size x size block of the minimap image from the tile's
    // floor, row i at first + i x stride. Nothing when the block does not
    // lie inside pixels. Always inline, with PaintMinimapFloor's fixed
    // loops for each size the minimap draws at: the minimap's render calls
    // it for every tile it paints, and with its size a constant there only
    // that size's loops and the checks remain. A loop that also reads
    // minimapTile of each tile finds its look-up and grid checks done.
    [[gnu::always_inline]] void drawTileMinimap(std::span<std::uint32_t> pixels,
                                                std::int32_t first, std::int32_t stride,
                                                std::int32_t size, std::int32_t plane,
                                                std::int32_t x, std::int32_t y) const {
        if (!inMinimapGrid(plane, x, y) || size <= 0 || first < 0 || stride < 0) return;
        const std::int64_t last =
            std::int64_t{first} + std::int64_t{size - 1} * stride + (size - 1);
        if (last >= static_cast<std::int64_t>(pixels.size())) return;
        const SceneMinimapTile* const entries = m_minimapTiles.data();
        PaintMinimapFloor(entries[minimapIndex(plane, x, y)], pixels.data() + first, stride,
                          size);
    }
    // What the minimap reads of a tile: an empty entry outside the grid.
    [[gnu::always_inline]] const SceneMinimapTile& minimapTile(std::int32_t plane, std::int32_t x,
                                                               std::int32_t y) const {
        const SceneMinimapTile* const entries = m_minimapTiles.data();
        return inMinimapGrid(plane, x, y) ? entries[minimapIndex(plane, x, y)] : NoMinimapTile;
    }
    // Whether any tile of the plane has an active highlight (getTileMarker).
    bool hasTileMarkers(std::int32_t plane) const {
        return plane >= 0 && plane < m_planes && m_markedTiles[static_cast<std::size_t>(plane)] > 0;
    }
    // What the minimap reads of every tile of a plane, indexed as the tiles
    // (x × height + y); empty outside the planes. Kept by the adders, the
    // removers, setBridge and clear: a record's highlight changed in place
    // is not seen here.
    std::span<const SceneMinimapTile> minimapTiles(std::int32_t plane) const {
        if (plane < 0 || plane >= m_planes) return {};
        const std::size_t count =
            static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
        return {m_minimapTiles.data() + static_cast<std::size_t>(plane) * count, count};
    }

    // The process-wide tile click (Scene.cpp): a click on the game view asks
    // the next draw to find the tile under it; the tile drawers resolve it
    // and the logged-in cycle walks there. A request lasts one draw; a
    // resolved walk click lasts until it is cleared. Also the tile under
    // the picking mouse, rewritten by every draw. Written and read on the
    // thread that draws the scene; unlocked.
    //
    // Answers hasClickedTile() as it was. A walk already resolved is kept
    // when this request is not a walk; otherwise the request replaces it.
    static bool setClickPosition(std::int32_t viewportX, std::int32_t viewportY, bool walk);
    static void requestWalkClick();
    [[nodiscard]] static bool hasClickedTile();
    static void clearClickedTile();
    // For the tile drawers; draw ends the request.
    [[nodiscard]] static bool isClickRequested();
    [[nodiscard]] static std::int32_t getClickX();
    [[nodiscard]] static std::int32_t getClickY();
    static void resolveClickedTile(std::int32_t x, std::int32_t y, std::int32_t plane);
    static void endClickRequest();
    [[nodiscard]] static TileRef getClickedTile();
    static void setHoveredTile(std::int32_t x, std::int32_t y, std::int32_t plane);
    [[nodiscard]] static TileRef getHoveredTile();

    SceneNodeQueue& drawQueue() { return m_drawQueue; }
    const PlaneMap<std::int32_t>& heightMap() const { return *m_heights; }

    // Visibility, occlusion and the frame (Scene_Visibility.cpp). The maps
    // are process-wide, like the draw distance they are built for.
    static_assert(MaxDrawDistance == VisibilityMaps::MaxDrawDistance);
    static constexpr std::int32_t MaxActiveOccluders = 500;
    void resetVisibilityMaps(const VisibilityParameters& parameters);
    // Another corner height map (the caller's, outliving the scene).
    void setHeightMap(const PlaneMap<std::int32_t>& heights) { m_heights = &heights; }
    void prepareDraw(std::int32_t x, std::int32_t height, std::int32_t y, std::int32_t pitch,
                     std::int32_t yaw, std::int32_t plane);
    const SceneFrameState& frame() const { return m_frame; }
    void setPlayerPlane(std::int32_t plane) { m_frame.playerPlane = plane; }
    bool isTileVisible(std::int32_t a, std::int32_t b) const;
    void updateOccluders();
    const std::vector<ActiveOccluder>& activeOccluders() const { return m_activeOccluders; }
    bool isPointOccluded(std::int32_t x, std::int32_t height, std::int32_t z) const;
    bool isTileOccluded(std::int32_t plane, std::int32_t x, std::int32_t y);
    bool isWallOccluded(std::int32_t plane, std::int32_t x, std::int32_t y,
                        std::int32_t orientation);
    bool isWallDecorationOccluded(std::int32_t plane, std::int32_t x, std::int32_t y,
                                  std::int32_t modelHeight);
    bool isGameObjectOccluded(std::int32_t plane, std::int32_t minX, std::int32_t maxX,
                              std::int32_t minY, std::int32_t maxY, std::int32_t modelHeight);
    // Terrain height under a fine position, -1 outside the grid.
    std::int32_t getInterpolatedHeight(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    std::uint64_t pointOcclusionTests() const { return m_pointOcclusionTests; }
    // What the frame drew, in drawing order; emptied by prepareDraw.
    static constexpr std::size_t DrawnTagsReserved = 10000;
    const std::vector<SceneTagValue>& drawnTags() const { return m_drawnTags; }

    // The floor drawers' view: corner heights (0 outside the height map),
    // heights under fine positions and the camera of the prepared frame.
    std::int32_t cornerHeight(std::int32_t plane, std::int32_t x, std::int32_t y) const override;
    std::int32_t interpolatedHeight(std::int32_t plane, std::int32_t fineX,
                                    std::int32_t fineY) const override {
        return getInterpolatedHeight(plane, fineX, fineY);
    }
    SceneCamera camera() const override {
        return SceneCamera{m_frame.cameraX, m_frame.cameraY, m_frame.cameraHeight};
    }

    // Drawing (Scene_Draw.cpp), after prepareDraw: every tile of the window
    // that may be seen, far to near, through the renderer; tiles whose
    // visible level is above maxPlane stay out. The cycle goes to the model
    // renderer. Ends the frame's tile click request.
    void draw(SceneRenderer& renderer, std::int32_t cameraHeight, std::int32_t maxPlane,
              std::int32_t cycle);
    // The tile and every tile that becomes ready through it; with
    // checkFirst false the tile itself does not wait for its neighbours.
    void drawTile(const std::shared_ptr<SceneTile>& tile, bool checkFirst, std::int32_t cycle);
    // (x, height, y) from the camera. A highlight drawn after the scene
    // queues its outline for drawDeferred.
    void drawRenderable(const std::shared_ptr<Renderable>& renderable, std::int32_t orientation,
                        std::int32_t sinPitch, std::int32_t cosPitch, std::int32_t sinYaw,
                        std::int32_t cosYaw, std::int32_t x, std::int32_t height, std::int32_t y,
                        SceneTagValue tag, std::int32_t cycle, const SceneHighlight& highlight);
    // Draws and drops the highlights queued by the last draw, in order.
    void drawDeferred(std::int32_t cycle);
    std::size_t deferredCount() const { return m_deferred.size(); }

private:
    // Inline: the drawing asks for every tile and neighbour of the window.
    bool inGrid(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        return plane >= 0 && plane < m_planes && x >= 0 && x < m_width && y >= 0 && y < m_height;
    }
    // inGrid and tileIndex from m_minimapGrid, for the minimap's loop.
    // Every bound read, not short-circuited: a loop that asks for every
    // tile then reads them outside it.
    bool inMinimapGrid(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        return (static_cast<std::uint32_t>(plane) < m_minimapGrid.planes) &
               (static_cast<std::uint32_t>(x) < m_minimapGrid.width) &
               (static_cast<std::uint32_t>(y) < m_minimapGrid.height);
    }
    std::size_t minimapIndex(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        return (static_cast<std::size_t>(plane) * m_minimapGrid.width +
                static_cast<std::size_t>(x)) *
                   m_minimapGrid.height +
               static_cast<std::size_t>(y);
    }
    std::size_t tileIndex(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        return (static_cast<std::size_t>(plane) * static_cast<std::size_t>(m_width) +
                static_cast<std::size_t>(x)) *
                   static_cast<std::size_t>(m_height) +
               static_cast<std::size_t>(y);
    }
    // The tile without a reference taken: the drawing, the minimap's render
    // and the per-tile getters ask for every tile of the region. Null when
    // none.
    SceneTile* tileAt(std::int32_t plane, std::int32_t x, std::int32_t y) const {
        return inGrid(plane, x, y) ? m_tiles[tileIndex(plane, x, y)].get() : nullptr;
    }
    // The first location object whose south-west tile is (x, y); null when
    // none.
    const SceneGameObject* firstLocationObject(std::int32_t plane, std::int32_t x,
                                               std::int32_t y) const;
    void createTilesDownFrom(std::int32_t plane, std::int32_t x, std::int32_t y);
    // Works the tile's minimap entry out again after a change to it.
    void refreshMinimapTile(std::int32_t plane, std::int32_t x, std::int32_t y);
    // Normal merging (Scene_Models.cpp).
    void mergeObject(ModelData& model, std::int32_t plane, std::int32_t x0, std::int32_t y0,
                     std::int32_t sizeX, std::int32_t sizeY);
    void mergeGroundDecoration(ModelData& model, std::int32_t plane, std::int32_t x,
                               std::int32_t y);
    std::int32_t cornerHeightSum(std::int32_t plane, std::int32_t x, std::int32_t y) const;

    std::int32_t m_planes;
    std::int32_t m_width;
    std::int32_t m_height;
    std::int32_t m_minimumPlane = 0;
    const PlaneMap<std::int32_t>* m_heights;
    std::vector<std::shared_ptr<SceneTile>> m_tiles;
    std::vector<SceneMinimapTile> m_minimapTiles;  // indexed as m_tiles
    std::vector<std::int32_t> m_markedTiles;       // per plane, entries with Highlighted
    // The grid's extent again for drawTileMinimap, as std::size_t: the
    // minimap image's 32-bit stores cannot alias these, so that through a
    // render's loop they stay in registers.
    struct MinimapGrid {
        std::size_t planes;
        std::size_t width;
        std::size_t height;
    };
    MinimapGrid m_minimapGrid;
    std::array<std::vector<Occluder>, 4> m_occluders;

    // Visibility, occlusion and the frame.
    bool areTilePointsOccluded(std::int32_t plane, std::int32_t x, std::int32_t y,
                               std::int32_t raise);
    std::int32_t* occlusionStamp(std::int32_t plane, std::int32_t x, std::int32_t y);
    SceneFrameState m_frame;
    std::vector<ActiveOccluder> m_activeOccluders;
    // Per corner: the frame counter when found occluded, its negation when
    // found visible.
    std::vector<std::int32_t> m_occlusionStamps;
    std::vector<SceneTagValue> m_drawnTags;
    mutable std::uint64_t m_pointOcclusionTests = 0;
    bool m_occluderRefusalLogged = false;
    // Steps at every change of what the scene holds besides the entities
    // of a frame (see changes()).
    std::uint64_t m_changes = 0;
    std::vector<std::shared_ptr<SceneGameObject>> m_entities;
    SceneNodeQueue m_drawQueue;

    // Drawing.
    static constexpr std::size_t DeferredReserved = 1024;
    SceneRenderer::CameraAngles angles() const;
    void pushIfPending(std::int32_t plane, std::int32_t x, std::int32_t y);
    bool heldBackByNeighbour(const SceneTile& tile, bool pendingOnly) const;
    void drawWalk(bool checkFirst, std::int32_t cycle);
    void drawFloorPhase(SceneTile& tile, std::int32_t cycle);
    void drawBridgeBelow(const SceneTile& bridge, std::int32_t cycle);
    void drawNearWalls(SceneTile& tile, std::int32_t near, std::int32_t cycle);
    void drawWallDecoration(const SceneTile& tile, std::int32_t flags, bool finish,
                            std::int32_t cycle);
    void drawItemPile(const ItemPile& pile, std::int32_t raise, std::int32_t cycle);
    void drawObjects(SceneTile& tile, std::int32_t cycle);
    void markObject(const SceneGameObject& object, std::int32_t renderPlane);
    void drawFinishPhase(SceneTile& tile, std::int32_t cycle);
    void drawAt(const std::shared_ptr<Renderable>& renderable, std::int32_t orientation,
                std::int32_t worldX, std::int32_t height, std::int32_t worldY, SceneTagValue tag,
                std::int32_t cycle, const SceneHighlight& highlight);
    SceneRenderer* m_renderer = nullptr;
    ModelRenderer* m_models = nullptr;
    std::vector<std::unique_ptr<DeferredHighlight>> m_deferred;
};

}  // namespace mrth::tarnwick
