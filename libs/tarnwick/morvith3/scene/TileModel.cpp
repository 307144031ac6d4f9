/*
 * Builds the mesh of a part-covered tile from constant tables. Corner vertices keep their slots
 * and places at each rotation and the triangles' indices turn instead, while the extra points in
 * slots 4 and 5 keep their slots and have their codes turned. Both turns go clockwise, with x to
 * the right and y up, and must agree with each other and with the remap that turns the minimap
 * mask. Positions, heights and colours all come from one point table, which names the tile corners
 * each point draws on.
 */
#include "tarnwick/morvith3/scene/TileModel.h"

namespace mrth::tarnwick {
namespace {

// Corners SW, SE, NE, NW as 0..3; a point between two corners takes the
// mean of both.
struct VertexPoint {
    // Fine units from the tile's south-west corner, 0 to 128.
    std::int32_t x;
    std::int32_t y;
    // Equal corners give that corner's own value, so the inner points 13 to 16 copy their nearest
    // corner instead of blending.
    std::int32_t cornerA;
    std::int32_t cornerB;
};

// Indexed by vertex code. Codes 1 to 8 walk the rim counter-clockwise from the south-west, and 9
// to 12 and 13 to 16 each walk an inner ring the same way. rotateVertexCode steps back through
// these runs, so their order matters.
constexpr std::array<VertexPoint, 17> VertexPoints = {{
    {0, 0, 0, 0},  // unused code 0
    {0, 0, 0, 0},
    {64, 0, 0, 1},
    {128, 0, 1, 1},
    {128, 64, 1, 2},
    {128, 128, 2, 2},
    {64, 128, 2, 3},
    {0, 128, 3, 3},
    {0, 64, 0, 3},
    {64, 32, 0, 1},
    {96, 64, 1, 2},
    {64, 96, 2, 3},
    {32, 64, 0, 3},
    {32, 32, 0, 0},
    {96, 32, 1, 1},
    {96, 96, 2, 2},
    {32, 96, 3, 3},
}};

struct ShapeTriangle {
    // Non-zero takes the overlay's colours and texture. a, b and c are slots in the shape's vertex
    // list, not vertex codes.
    std::uint8_t overlay;
    std::uint8_t a;
    std::uint8_t b;
    std::uint8_t c;
};

// Only the first vertexCount codes and triangleCount triangles of a row count; the rest are zero
// filler.
struct Shape {
    std::uint8_t vertexCount;
    std::array<std::uint8_t, 6> codes;
    std::uint8_t triangleCount;
    std::array<ShapeTriangle, 6> triangles;
};

// Every row starts with codes 1, 3, 5, 7, which puts the corners in slots 0 to 3 as
// rotateTriangleIndex requires. The triangles wind counter-clockwise with x to the right and y up,
// and turning keeps that.
constexpr std::array<Shape, TileModel::ShapeCount> Shapes = {{
    {4, {1, 3, 5, 7}, 2, {{{0, 1, 2, 3}, {0, 0, 1, 3}}}},
    {4, {1, 3, 5, 7}, 2, {{{1, 1, 2, 3}, {1, 0, 1, 3}}}},
    {4, {1, 3, 5, 7}, 2, {{{0, 1, 2, 3}, {1, 0, 1, 3}}}},
    {5, {1, 3, 5, 7, 6}, 3, {{{0, 0, 1, 2}, {0, 0, 2, 4}, {1, 0, 4, 3}}}},
    {5, {1, 3, 5, 7, 6}, 3, {{{0, 0, 1, 4}, {0, 0, 4, 3}, {1, 1, 2, 4}}}},
    {5, {1, 3, 5, 7, 6}, 3, {{{0, 0, 4, 3}, {1, 0, 1, 2}, {1, 0, 2, 4}}}},
    {5, {1, 3, 5, 7, 6}, 3, {{{0, 1, 2, 4}, {1, 0, 1, 4}, {1, 0, 4, 3}}}},
    {6, {1, 3, 5, 7, 2, 6}, 4, {{{0, 4, 1, 2}, {0, 4, 2, 5}, {1, 0, 4, 5}, {1, 0, 5, 3}}}},
    {6, {1, 3, 5, 7, 2, 8}, 4, {{{0, 4, 1, 2}, {0, 4, 2, 3}, {0, 4, 3, 5}, {1, 0, 4, 5}}}},
    {6, {1, 3, 5, 7, 2, 8}, 4, {{{0, 0, 4, 5}, {1, 4, 1, 2}, {1, 4, 2, 3}, {1, 4, 3, 5}}}},
    {6,
     {1, 3, 5, 7, 11, 12},
     6,
     {{{0, 0, 1, 5}, {0, 1, 4, 5}, {0, 1, 2, 4}, {1, 0, 5, 3}, {1, 5, 4, 3}, {1, 4, 2, 3}}}},
    {6,
     {1, 3, 5, 7, 11, 12},
     6,
     {{{1, 0, 1, 5}, {1, 1, 4, 5}, {1, 1, 2, 4}, {0, 0, 5, 3}, {0, 5, 4, 3}, {0, 4, 2, 3}}}},
    {6,
     {1, 3, 5, 7, 13, 14},
     6,
     {{{1, 0, 5, 4}, {1, 0, 1, 5}, {0, 0, 4, 3}, {0, 4, 5, 3}, {0, 5, 2, 3}, {0, 1, 2, 5}}}},
}};

// Row-major 4 x 4 masks, bit 15 the first cell.
constexpr std::array<std::uint16_t, TileModel::ShapeCount> Masks = {
    0b0000'0000'0000'0000, 0b1111'1111'1111'1111, 0b1000'1100'1110'1111, 0b1100'1100'1000'1000,
    0b0011'0011'0001'0001, 0b0111'0111'1111'1111, 0b1110'1110'1111'1111, 0b1100'1100'1100'1100,
    0b0000'0000'1000'1100, 0b1111'1111'0111'0011, 0b1111'1100'1000'1000, 0b0000'0011'0111'0111,
    0b0000'0000'0110'1111,
};

// Row r turns the mask clockwise by r quarter turns: at rotation 1, cell 0 reads mask cell 12, so
// the bottom left moves to the top left.
constexpr std::array<std::array<std::uint8_t, 16>, TileModel::RotationCount> CellRemap = {{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {12, 8, 4, 0, 13, 9, 5, 1, 14, 10, 6, 2, 15, 11, 7, 3},
    {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
    {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12},
}};

bool validShape(std::int32_t shape) {
    return shape >= 0 && shape < TileModel::ShapeCount;
}

// The mean of two corner values by arithmetic shift, summed wide.
std::int32_t cornerMean(const std::int32_t (&values)[4], const VertexPoint& point) {
    const std::int64_t sum = static_cast<std::int64_t>(values[point.cornerA]) +
                             static_cast<std::int64_t>(values[point.cornerB]);
    return static_cast<std::int32_t>(sum >> 1);
}

}  // namespace

std::int32_t TileModel::rotateVertexCode(std::int32_t code, std::int32_t rotation) {
    const std::int32_t r = rotation & 3;
    // Edge midpoints move two codes back per quarter turn: code 6 at rotation 1 gives (3 & 7) + 1
    // = 4, north to east. The mask wraps negatives too, so code 2 becomes 8.
    if (code >= 1 && code <= 8 && (code & 1) == 0) return ((code - 2 * r - 1) & 7) + 1;
    // An inner ring has four codes, so one step is a quarter turn: code 9 at rotation 1 gives (7 &
    // 3) + 9 = 12.
    if (code >= 9 && code <= 12) return ((code - r - 1) & 3) + 9;
    if (code >= 13 && code <= 16) return ((code - r - 1) & 3) + 13;
    return code;
}

std::int32_t TileModel::rotateTriangleIndex(std::int32_t index, std::int32_t rotation) {
    // One slot back is the same clockwise quarter turn: corner 2, north-east, becomes 1,
    // south-east, and 0 wraps to 3.
    return index < 4 ? (index - (rotation & 3)) & 3 : index;
}

std::int32_t TileModel::shapeVertexCount(std::int32_t shape) {
    return validShape(shape) ? Shapes[static_cast<std::size_t>(shape)].vertexCount : 0;
}

std::int32_t TileModel::shapeTriangleCount(std::int32_t shape) {
    return validShape(shape) ? Shapes[static_cast<std::size_t>(shape)].triangleCount : 0;
}

std::int32_t TileModel::shapeVertexCode(std::int32_t shape, std::int32_t vertex) {
    if (!validShape(shape) || vertex < 0 || vertex >= shapeVertexCount(shape)) return 0;
    return Shapes[static_cast<std::size_t>(shape)].codes[static_cast<std::size_t>(vertex)];
}

bool TileModel::maskCell(std::int32_t shape, std::int32_t cell) {
    if (!validShape(shape) || cell < 0 || cell > 15) return false;
    // For shape 2, cell 5 shifts 0b1000110011101111 right by 10 and finds 1.
    return (Masks[static_cast<std::size_t>(shape)] >> (15 - cell) & 1) != 0;
}

std::int32_t TileModel::remapCell(std::int32_t rotation, std::int32_t cell) {
    return CellRemap[static_cast<std::size_t>(rotation & 3)][static_cast<std::size_t>(cell & 15)];
}

TileModel::TileModel(const TileFloor& floor)
    : m_flat(floor.heights[0] == floor.heights[1] && floor.heights[0] == floor.heights[2] &&
             floor.heights[0] == floor.heights[3]),
      m_underlayArgb(floor.underlayMinimap),
      m_overlayArgb(floor.overlayMinimap),
      m_shape(floor.shape),
      m_rotation(floor.rotation) {
    // A bad shape leaves the arrays empty and the minimap cells clear, though the colours, m_flat
    // and the raw shape and rotation are already stored.
    if (!validShape(floor.shape)) return;
    for (std::int32_t cell = 0; cell < 16; ++cell) {
        // Cell 0 goes to bit 0 here, the reverse of the order in Masks.
        if (maskCell(floor.shape, remapCell(floor.rotation, cell)))
            m_minimapCells = static_cast<std::uint16_t>(m_minimapCells | 1u << cell);
    }
    const Shape& shape = Shapes[static_cast<std::size_t>(floor.shape)];
    const std::int32_t rotation = floor.rotation & 3;
    const std::size_t vertices = shape.vertexCount;
    m_vertexX.resize(vertices);
    m_vertexHeight.resize(vertices);
    m_vertexZ.resize(vertices);
    std::array<std::int32_t, 6> underlay{};
    std::array<std::int32_t, 6> overlay{};
    const std::int32_t baseX = floor.x * 128;
    const std::int32_t baseZ = floor.y * 128;
    for (std::size_t v = 0; v < vertices; ++v) {
        // For shape 3 at rotation 1, vertex 4 turns from code 6 to 4: it lies at (128, 64) and
        // averages the south-east and north-east corners, so heights 20 and 40 give 30.
        const std::int32_t code = rotateVertexCode(shape.codes[v], rotation);
        const VertexPoint& point = VertexPoints[static_cast<std::size_t>(code)];
        m_vertexX[v] = baseX + point.x;
        m_vertexZ[v] = baseZ + point.y;
        m_vertexHeight[v] = cornerMean(floor.heights, point);
        underlay[v] = cornerMean(floor.underlayColours, point);
        overlay[v] = cornerMean(floor.overlayColours, point);
    }
    const std::size_t triangles = shape.triangleCount;
    m_triangleA.resize(triangles);
    m_triangleB.resize(triangles);
    m_triangleC.resize(triangles);
    m_colourA.resize(triangles);
    m_colourB.resize(triangles);
    m_colourC.resize(triangles);
    // Left empty without a texture, because hasTextures and the loop below test for emptiness.
    if (floor.texture != -1) m_triangleTexture.resize(triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        const ShapeTriangle& triangle = shape.triangles[t];
        const std::int32_t a = rotateTriangleIndex(triangle.a, rotation);
        const std::int32_t b = rotateTriangleIndex(triangle.b, rotation);
        const std::int32_t c = rotateTriangleIndex(triangle.c, rotation);
        m_triangleA[t] = a;
        m_triangleB[t] = b;
        m_triangleC[t] = c;
        // Each vertex has both colours, so triangles on either side of the overlay's border can
        // differ at a shared point and the border stays sharp.
        const std::array<std::int32_t, 6>& colours = triangle.overlay != 0 ? overlay : underlay;
        m_colourA[t] = colours[static_cast<std::size_t>(a)];
        m_colourB[t] = colours[static_cast<std::size_t>(b)];
        m_colourC[t] = colours[static_cast<std::size_t>(c)];
        if (!m_triangleTexture.empty())
            m_triangleTexture[t] = triangle.overlay != 0 ? floor.texture : -1;
    }
}

}  // namespace mrth::tarnwick
