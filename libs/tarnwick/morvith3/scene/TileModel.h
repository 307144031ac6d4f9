#pragma once
// The shaped floor of a tile whose overlay covers only part of it: one of
// 13 shapes turned by one of four rotations, as vertices (fine x, height,
// fine y) and triangles with a colour at each corner. Shapes 0 and 1 keep
// their rows but the scene draws them as flat paint.

#include <array>
#include <cstdint>
#include <vector>

#include "tarnwick/morvith3/scene/SceneBuildTarget.h"

namespace mrth::tarnwick {

class TileModel {
public:
    static constexpr std::int32_t ShapeCount = 13;
    static constexpr std::int32_t RotationCount = 4;

    // Shape and rotation from the floor; a shape outside 0..12 builds no
    // vertices and the rotation is taken modulo 4.
    explicit TileModel(const TileFloor& floor);

    // A vertex code 1..16 turned by the rotation (corner codes stay).
    static std::int32_t rotateVertexCode(std::int32_t code, std::int32_t rotation);
    // A triangle's vertex index turned: the four corners turn, 4 and 5 stay.
    static std::int32_t rotateTriangleIndex(std::int32_t index, std::int32_t rotation);
    // The shape's vertex codes and triangles before turning.
    static std::int32_t shapeVertexCount(std::int32_t shape);
    static std::int32_t shapeTriangleCount(std::int32_t shape);
    static std::int32_t shapeVertexCode(std::int32_t shape, std::int32_t vertex);
    // 1 when the cell (row-major 0..15) of the 4 x 4 minimap mask shows the
    // overlay.
    static bool maskCell(std::int32_t shape, std::int32_t cell);
    // Which mask cell minimap cell k shows at the rotation.
    static std::int32_t remapCell(std::int32_t rotation, std::int32_t cell);

    std::int32_t vertexCount() const { return static_cast<std::int32_t>(m_vertexX.size()); }
    std::int32_t triangleCount() const { return static_cast<std::int32_t>(m_triangleA.size()); }
    bool hasTextures() const { return !m_triangleTexture.empty(); }

    std::vector<std::int32_t> m_vertexX;
    std::vector<std::int32_t> m_vertexHeight;
    std::vector<std::int32_t> m_vertexZ;
    std::vector<std::int32_t> m_triangleA;
    std::vector<std::int32_t> m_triangleB;
    std::vector<std::int32_t> m_triangleC;
    std::vector<std::int32_t> m_colourA;
    std::vector<std::int32_t> m_colourB;
    std::vector<std::int32_t> m_colourC;
    // Empty without a texture; else the texture on overlay triangles and -1
    // on underlay ones.
    std::vector<std::int32_t> m_triangleTexture;
    bool m_flat = false;
    std::uint32_t m_underlayArgb = 0;
    std::uint32_t m_overlayArgb = 0;
    std::int32_t m_shape = 0;
    std::int32_t m_rotation = 0;
    // Bit k set when minimap cell k (row-major 0..15) shows the overlay at
    // this shape and rotation.
    std::uint16_t m_minimapCells = 0;
};

}  // namespace mrth::tarnwick
