#pragma once
// What placing locations hands to the scene: walls, wall decorations,
// ground decorations and game objects with their tag and placement word,
// and the two reads placement needs. The Scene records them; tests put
// recording targets in its place.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Renderable;

// Where and as what a location goes: its tile, height, tag and placement
// word (rotation x 64 + shape, + 256 when it supports items).
struct ScenePlacement {
    std::int32_t plane = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t height = 0;
    std::uint64_t tag = 0;
    std::int32_t placement = 0;
};

class SceneLocationTarget {
public:
    // An orientation of 256 marks a diagonal wall decoration.
    static constexpr std::int32_t DiagonalDecoration = 256;

    virtual ~SceneLocationTarget() = default;
    // False, nothing placed, when both renderables are empty.
    virtual bool addWallObject(const ScenePlacement& at, std::shared_ptr<Renderable> a,
                               std::shared_ptr<Renderable> b, std::int32_t orientationA,
                               std::int32_t orientationB) = 0;
    // False when renderable a is empty.
    virtual bool addWallDecoration(const ScenePlacement& at, std::shared_ptr<Renderable> a,
                                   std::shared_ptr<Renderable> b, std::int32_t orientationA,
                                   std::int32_t orientationB, std::int32_t offsetX,
                                   std::int32_t offsetY) = 0;
    virtual bool addGroundDecoration(const ScenePlacement& at,
                                     std::shared_ptr<Renderable> renderable) = 0;
    // True without placing when the renderable is empty; false when a tile
    // of the span is outside or full.
    virtual bool addGameObject(const ScenePlacement& at, std::int32_t sizeX, std::int32_t sizeY,
                               std::shared_ptr<Renderable> renderable,
                               std::int32_t orientation) = 0;
    // Multiplies the offsets of the tile's wall decoration by factor / 16.
    virtual void scaleWallDecorationOffset(std::int32_t plane, std::int32_t x, std::int32_t y,
                                           std::int32_t factor) = 0;
    // 0 when the tile has no wall.
    virtual std::uint64_t getWallTag(std::int32_t plane, std::int32_t x, std::int32_t y) const = 0;
};

}  // namespace mrth::tarnwick
