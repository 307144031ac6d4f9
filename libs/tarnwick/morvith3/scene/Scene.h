#pragma once
// The world model of the loaded map region, record side: a grid of tiles
// on four planes with their floors, visible levels and bridges, and the
// occluders of each plane. The drawing reads these records. Logic thread
// only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/scene/SceneBuildTarget.h"
#include "tarnwick/morvith3/scene/SceneFrame.h"
#include "tarnwick/morvith3/scene/SceneLocationTarget.h"
#include "tarnwick/morvith3/scene/SceneObjectTag.h"
#include "tarnwick/morvith3/scene/VisibilityMaps.h"
#include "tarnwick/morvith3/world/PlaneMap.h"

namespace mrth::tarnwick {

// A flat floor: four corner colours (16-bit HSL, or 12345678 hidden).
struct TilePaint {
    std::uint32_t minimapColour = 0;
    std::array<std::int32_t, 4> colours{};
    std::int32_t texture = -1;
    bool flat = false;
};

// A shaped floor, kept as the builder gave it until the tile models are
// made from it.
struct ShapedFloor {
    TileFloor floor;
};

// Walls, wall decorations and ground decorations: one of each per tile.
// World x and y are the tile centre in fine units.
struct SceneWall {
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::int32_t height = 0;
    std::shared_ptr<Renderable> renderableA;
    std::shared_ptr<Renderable> renderableB;
    std::int32_t orientationA = 0;
    std::int32_t orientationB = 0;
    std::uint64_t tag = 0;
    std::int32_t placement = 0;
};

struct SceneWallDecoration {
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::int32_t height = 0;
    std::shared_ptr<Renderable> renderableA;
    std::shared_ptr<Renderable> renderableB;
    std::int32_t orientationA = 0;
    std::int32_t orientationB = 0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::uint64_t tag = 0;
    std::int32_t placement = 0;
};

struct SceneGroundDecoration {
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::int32_t height = 0;
    std::shared_ptr<Renderable> renderable;
    std::uint64_t tag = 0;
    std::int32_t placement = 0;
};

// A game object spans minX..maxX, minY..maxY and is linked from each tile.
struct SceneGameObject {
    std::int32_t plane = 0;
    std::int32_t worldX = 0;
    std::int32_t worldY = 0;
    std::int32_t height = 0;
    std::shared_ptr<Renderable> renderable;
    std::int32_t orientation = 0;
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
    std::uint64_t tag = 0;
    std::int32_t placement = 0;
};

struct SceneTile {
    std::int32_t plane = 0;  // lowered by setBridge
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t renderPlane = 0;  // the plane whose heights it uses
    std::shared_ptr<TilePaint> paint;
    std::shared_ptr<ShapedFloor> shapedFloor;
    std::int32_t visibleLevel = 0;
    std::shared_ptr<SceneTile> bridgeBelow;
    std::shared_ptr<SceneWall> wall;
    std::shared_ptr<SceneWallDecoration> wallDecoration;
    std::shared_ptr<SceneGroundDecoration> groundDecoration;
    std::vector<std::shared_ptr<SceneGameObject>> objects;  // at most 5
};

struct Occluder {
    std::int32_t minTileX = 0;
    std::int32_t maxTileX = 0;
    std::int32_t minTileY = 0;
    std::int32_t maxTileY = 0;
    std::int32_t type = 0;
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

class Scene final : public SceneBuildTarget, public SceneLocationTarget {
public:
    static constexpr std::size_t MaxObjectsPerTile = 5;
    static constexpr std::int32_t MaxOccludersPerPlane = 500;
    static constexpr std::int32_t HiddenColour = 12345678;

    Scene(std::int32_t planes, std::int32_t width, std::int32_t height, std::int32_t drawDistance);

    std::int32_t planes() const { return m_planes; }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    std::int32_t drawDistance() const { return m_drawDistance; }
    std::int32_t minimumPlane() const { return m_minimumPlane; }

    // Drops every tile and every occluder.
    void clear();
    // Creates an empty tile wherever the plane has none.
    void initPlane(std::int32_t plane);

    std::shared_ptr<SceneTile> getTile(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    std::shared_ptr<SceneTile> getOrCreateTile(std::int32_t plane, std::int32_t x, std::int32_t y);

    void addTile(const TileFloor& floor) override;
    void setTileVisibleLevel(std::int32_t plane, std::int32_t x, std::int32_t y,
                             std::int32_t level) override;
    // The tile models come with the scene renderer.
    void buildModels() override {}
    void setBridge(std::int32_t x, std::int32_t y) override;
    // Beyond 500 on a plane the occluder is dropped: occluders only save
    // drawing.
    void addOccluder(std::int32_t plane, std::int32_t type, std::int32_t minX, std::int32_t maxX,
                     std::int32_t minY, std::int32_t maxY, std::int32_t top,
                     std::int32_t bottom) override;

    // Locations (Scene_Locations.cpp).
    bool addWallObject(const ScenePlacement& at, std::shared_ptr<Renderable> a,
                       std::shared_ptr<Renderable> b, std::int32_t orientationA,
                       std::int32_t orientationB) override;
    bool addWallDecoration(const ScenePlacement& at, std::shared_ptr<Renderable> a,
                           std::shared_ptr<Renderable> b, std::int32_t orientationA,
                           std::int32_t orientationB, std::int32_t offsetX,
                           std::int32_t offsetY) override;
    bool addGroundDecoration(const ScenePlacement& at,
                             std::shared_ptr<Renderable> renderable) override;
    bool addGameObject(const ScenePlacement& at, std::int32_t sizeX, std::int32_t sizeY,
                       std::shared_ptr<Renderable> renderable, std::int32_t orientation) override;
    void scaleWallDecorationOffset(std::int32_t plane, std::int32_t x, std::int32_t y,
                                   std::int32_t factor) override;
    std::uint64_t getWallTag(std::int32_t plane, std::int32_t x, std::int32_t y) const override;
    std::uint64_t getWallDecorationTag(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    std::uint64_t getGroundDecorationTag(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    // The first location object whose south-west tile is (x, y).
    std::shared_ptr<SceneGameObject> getGameObject(std::int32_t plane, std::int32_t x,
                                                   std::int32_t y) const;
    std::uint64_t getGameObjectTag(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    void removeWallObject(std::int32_t plane, std::int32_t x, std::int32_t y);
    void removeWallDecoration(std::int32_t plane, std::int32_t x, std::int32_t y);
    void removeGroundDecoration(std::int32_t plane, std::int32_t x, std::int32_t y);
    void removeGameObject(std::int32_t plane, std::int32_t x, std::int32_t y);

    std::int32_t occluderCount(std::int32_t plane) const;
    const Occluder& occluder(std::int32_t plane, std::int32_t index) const;

    // Visibility, occlusion and the frame (Scene_Visibility.cpp). The maps
    // are process-wide; the scene keeps the draw distance they were built
    // for.
    static constexpr std::int32_t MinDrawDistance = 25;
    static constexpr std::int32_t MaxDrawDistance = VisibilityMaps::MaxDrawDistance;
    static constexpr std::int32_t MaxActiveOccluders = 500;
    void resetVisibilityMaps(const VisibilityParameters& parameters);
    // Clamps to 25..90 and rebuilds the maps when they were configured.
    void setDrawDistance(std::int32_t tiles);
    // Corner heights; the client's height map unless set.
    void setHeightMap(const PlaneMap<std::int32_t>& heights) { m_heightMap = &heights; }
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

private:
    bool inGrid(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    std::size_t tileIndex(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    void createTilesDownFrom(std::int32_t plane, std::int32_t x, std::int32_t y);
    void removeObject(const SceneGameObject& object);

    std::int32_t m_planes;
    std::int32_t m_width;
    std::int32_t m_height;
    std::int32_t m_drawDistance;
    std::int32_t m_minimumPlane = 0;
    std::vector<std::shared_ptr<SceneTile>> m_tiles;
    std::array<std::vector<Occluder>, 4> m_occluders;

    // Visibility, occlusion and the frame.
    std::int32_t cornerHeight(std::int32_t plane, std::int32_t x, std::int32_t y) const;
    bool areTilePointsOccluded(std::int32_t plane, std::int32_t x, std::int32_t y,
                               std::int32_t raise);
    std::int32_t* occlusionStamp(std::int32_t plane, std::int32_t x, std::int32_t y);
    const PlaneMap<std::int32_t>* m_heightMap = nullptr;
    SceneFrameState m_frame;
    std::vector<ActiveOccluder> m_activeOccluders;
    // Per corner: the frame counter when found occluded, its negation when
    // found visible.
    std::vector<std::int32_t> m_occlusionStamps;
    std::vector<SceneTagValue> m_drawnTags;
    mutable std::uint64_t m_pointOcclusionTests = 0;
};

}  // namespace mrth::tarnwick
