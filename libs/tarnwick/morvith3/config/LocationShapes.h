#pragma once
// Location shapes (0..22): the scene layer each is placed in and its kind.
// Read by the location decoder, which places by them, and by the world
// map's squares, which paint walls and map scenes by them.

#include <cstdint>

namespace mrth::tarnwick {

inline constexpr std::int32_t LocationShapeCount = 23;

// Layers: 0 wall, 1 wall decoration, 2 game object, 3 ground decoration.
inline constexpr std::int32_t LayerWall = 0;
inline constexpr std::int32_t LayerWallDecoration = 1;
inline constexpr std::int32_t LayerGameObject = 2;
inline constexpr std::int32_t LayerGroundDecoration = 3;

// Kinds: 0 wall, 1 wall decoration, 2 and 3 one-tile objects, 4
// centrepiece, 5 ground decoration.
inline constexpr std::int32_t ShapeKindWall = 0;
inline constexpr std::int32_t ShapeKindCentrepiece = 4;
inline constexpr std::int32_t ShapeKindGroundDecoration = 5;

struct LocationShape {
    std::uint8_t layer;
    std::uint8_t kind;
};
inline constexpr LocationShape locationShapeTable[LocationShapeCount] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 0}, {2, 4}, {2, 4},
    {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 3}, {2, 3}, {2, 3}, {2, 3}, {3, 5},
};

// Shapes outside 0..22 have layer -1 and no kind.
constexpr std::int32_t getLocLayer(std::int32_t shape) {
    return shape >= 0 && shape < LocationShapeCount ? locationShapeTable[shape].layer : -1;
}
// Bit s: shape s is of the kind. The map's square painter asks for every
// location it paints: a shift and a mask, no table read.
constexpr std::uint32_t LocationShapesOfKind(std::int32_t kind) {
    std::uint32_t bits = 0;
    for (std::int32_t shape = 0; shape < LocationShapeCount; ++shape) {
        if (locationShapeTable[shape].kind == kind) bits |= 1u << shape;
    }
    return bits;
}
template <std::int32_t Kind>
inline constexpr std::uint32_t ShapesOfKind = LocationShapesOfKind(Kind);
constexpr bool isLocationShapeIn(std::int32_t shape, std::uint32_t shapes) {
    return static_cast<std::uint32_t>(shape) < LocationShapeCount && (shapes >> shape & 1u) != 0;
}
constexpr bool isWallShape(std::int32_t shape) {
    return isLocationShapeIn(shape, ShapesOfKind<ShapeKindWall>);
}
constexpr bool isCentrepieceShape(std::int32_t shape) {
    return isLocationShapeIn(shape, ShapesOfKind<ShapeKindCentrepiece>);
}
constexpr bool isGroundDecorationShape(std::int32_t shape) {
    return isLocationShapeIn(shape, ShapesOfKind<ShapeKindGroundDecoration>);
}

}  // namespace mrth::tarnwick
