// Shaped floors: the vertex and triangle tables under rotation, colours
// and textures per triangle, and the minimap block each floor paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "tarnwick/morvith3/scene/Scene.h"
#include "tarnwick/morvith3/scene/TileModel.h"

namespace mrth::tarnwick {
namespace {

// The corner values are all different, so a vertex taking the wrong corner changes the result.
// Index i runs SW, SE, NE, NW, and tile (3, 5) spans x 384 to 512 and z 640 to 768 at 128 units
// per tile. A texture of -1 means none.
TileFloor shapedFloor(std::int32_t shape, std::int32_t rotation, std::int32_t texture = -1) {
    TileFloor floor;
    floor.x = 3;
    floor.y = 5;
    floor.shape = shape;
    floor.rotation = rotation;
    floor.texture = texture;
    const std::int32_t heights[4] = {-8, -16, -32, -64};
    for (int i = 0; i < 4; ++i) {
        floor.heights[i] = heights[i];
        floor.underlayColours[i] = 1000 + 100 * i;
        floor.overlayColours[i] = 5000 + 100 * i;
    }
    floor.underlayMinimap = 0xFF102030;
    floor.overlayMinimap = 0xFFA0B0C0;
    return floor;
}

// The model keeps its triangles in three parallel arrays; joining them makes the order of
// triangles and of their corners comparable in one go.
std::vector<std::array<std::int32_t, 3>> trianglesOf(const TileModel& model) {
    std::vector<std::array<std::int32_t, 3>> out;
    for (std::int32_t t = 0; t < model.triangleCount(); ++t) {
        const auto i = static_cast<std::size_t>(t);
        out.push_back({model.m_triangleA[i], model.m_triangleB[i], model.m_triangleC[i]});
    }
    return out;
}

TEST(TileModel, CountsForEveryShapeAndRotation) {
    // Both tables are indexed by shape and hold 13 entries, so ShapeCount can't grow without
    // extending them. Rotation moves vertices but never changes the counts.
    const std::int32_t vertices[13] = {4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6};
    const std::int32_t triangles[13] = {2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 6, 6, 6};
    for (std::int32_t shape = 0; shape < TileModel::ShapeCount; ++shape) {
        for (std::int32_t rotation = 0; rotation < 4; ++rotation) {
            const TileModel model(shapedFloor(shape, rotation));
            EXPECT_EQ(model.vertexCount(), vertices[shape]) << shape << "/" << rotation;
            EXPECT_EQ(model.triangleCount(), triangles[shape]) << shape << "/" << rotation;
            for (std::int32_t v = 0; v < model.vertexCount(); ++v) {
                const auto i = static_cast<std::size_t>(v);
                // Every vertex lies on the tile.
                EXPECT_GE(model.m_vertexX[i], 384);
                EXPECT_LE(model.m_vertexX[i], 512);
                EXPECT_GE(model.m_vertexZ[i], 640);
                EXPECT_LE(model.m_vertexZ[i], 768);
            }
            for (const auto& triangle : trianglesOf(model)) {
                for (std::int32_t index : triangle) {
                    EXPECT_GE(index, 0);
                    EXPECT_LT(index, model.vertexCount());
                }
            }
        }
    }
    // 13 is the first shape past the tables; it gives an empty model and not a read beyond them.
    const TileModel unknown(shapedFloor(13, 0));
    EXPECT_EQ(unknown.vertexCount(), 0);
    EXPECT_EQ(unknown.triangleCount(), 0);
}

TEST(TileModel, RotationOfTrianglesCodesAndColours) {
    const TileModel upright(shapedFloor(2, 0));
    EXPECT_EQ(trianglesOf(upright),
              (std::vector<std::array<std::int32_t, 3>>{{1, 2, 3}, {0, 1, 3}}));
    // Corners SW, SE, NE, NW with their heights.
    EXPECT_EQ(upright.m_vertexX, (std::vector<std::int32_t>{384, 512, 512, 384}));
    EXPECT_EQ(upright.m_vertexZ, (std::vector<std::int32_t>{640, 640, 768, 768}));
    EXPECT_EQ(upright.m_vertexHeight, (std::vector<std::int32_t>{-8, -16, -32, -64}));
    // Underlay triangle first, overlay second.
    EXPECT_EQ(upright.m_colourA[0], 1100);
    // Colours go by corner: the underlay triangle {1, 2, 3} ends at corner 3, hence 1000 + 100 *
    // 3. The overlay triangle starts at corner 0, hence 5000.
    EXPECT_EQ(upright.m_colourC[0], 1300);
    EXPECT_EQ(upright.m_colourA[1], 5000);
    // The four heights differ, so the tile can't be flat.
    EXPECT_FALSE(upright.m_flat);

    // One turn lowers each corner index by one, wrapping from 0 to 3: {1, 2, 3} becomes {0, 1, 2}
    // and {0, 1, 3} becomes {3, 0, 2}.
    const TileModel turned(shapedFloor(2, 1));
    EXPECT_EQ(trianglesOf(turned),
              (std::vector<std::array<std::int32_t, 3>>{{0, 1, 2}, {3, 0, 2}}));

    struct CodeCase {
        std::int32_t code, rotation, turned;
    };
    // Codes turn within their own group. The edge mid-points drop by 2 a turn and wrap within 2 to
    // 8, so 2 becomes 8. Codes 9 to 12 and 13 to 16 drop by 1 and wrap inside their four, so 14
    // turned three times gives 15. Corner code 1 stays, because for corners the triangle indices
    // turn instead, as shown above.
    for (const CodeCase& c : {CodeCase{2, 1, 8}, CodeCase{6, 1, 4}, CodeCase{2, 2, 6},
                              CodeCase{8, 3, 2}, CodeCase{1, 3, 1}, CodeCase{9, 1, 12},
                              CodeCase{11, 2, 9}, CodeCase{13, 1, 16}, CodeCase{14, 3, 15}}) {
        EXPECT_EQ(TileModel::rotateVertexCode(c.code, c.rotation), c.turned)
            << c.code << " by " << c.rotation;
    }
    // Shape 7 at rotation 1: codes 2 and 6 become 8 and 4, the mid-points
    // of the west and east edges, with the mean height of their corners.
    const TileModel seven(shapedFloor(7, 1));
    // Slots 0 to 3 are the corners, so the first extra vertex is slot 4. Its z is halfway between
    // 640 and 768, and its height is the mean of SW and NW, -36.
    EXPECT_EQ(seven.m_vertexX[4], 384);
    EXPECT_EQ(seven.m_vertexZ[4], 704);
    EXPECT_EQ(seven.m_vertexHeight[4], (-8 + -64) >> 1);
    EXPECT_EQ(seven.m_vertexX[5], 512);
    EXPECT_EQ(seven.m_vertexZ[5], 704);
    // The mean of the SE and NE heights, -24.
    EXPECT_EQ(seven.m_vertexHeight[5], (-16 + -32) >> 1);
}

TEST(TileModel, TexturesOnlyWhenTheTileHasOne) {
    const TileModel plain(shapedFloor(10, 0));
    EXPECT_FALSE(plain.hasTextures());
    const TileModel textured(shapedFloor(10, 2, 7));
    ASSERT_TRUE(textured.hasTextures());
    // One entry per triangle: shape 10 has three underlay triangles, which stay at -1, and three
    // overlay triangles, which carry the tile's texture.
    EXPECT_EQ(textured.m_triangleTexture, (std::vector<std::int32_t>{-1, -1, -1, 7, 7, 7}));
}

// An independent model of the minimap: the mask as drawn in rows, turned
// geometrically, sampled by integer cell arithmetic.
const char* const MaskRows[13] = {
    "0000000000000000", "1111111111111111", "1000110011101111", "1100110010001000",
    "0011001100010001", "0111011111111111", "1110111011111111", "1100110011001100",
    "0000000010001100", "1111111101110011", "1111110010001000", "0000001101110111",
    "0000000001101111",
};

// Looks up where the cell came from before the turn. At rotation 1 the top left cell reads index 4
// * 3 + 0 = 12, the bottom left of the mask, so the picture turns clockwise; rotation 3 reads
// index 3, the top right, and turns the other way.
bool referenceCell(std::int32_t shape, std::int32_t rotation, std::int32_t row,
                   std::int32_t column) {
    std::int32_t r = row;
    std::int32_t c = column;
    switch (rotation) {
        case 1:
            return MaskRows[shape][4 * (3 - c) + r] == '1';
        case 2:
            return MaskRows[shape][4 * (3 - r) + (3 - c)] == '1';
        case 3:
            return MaskRows[shape][4 * c + (3 - r)] == '1';
        default:
            return MaskRows[shape][4 * r + c] == '1';
    }
}

// The cell pixel (i, j) of a size x size block shows, worked in single
// precision as the minimap's painting works it.
std::int32_t referenceCellIndex(std::int32_t size, std::int32_t i, std::int32_t j) {
    // Cells per pixel. At size 8 this is 0.5, so two pixels share a cell; above size 4 cells
    // repeat and below it some are skipped.
    const float step = 4.0f / static_cast<float>(size);
    // The row is floored before it is multiplied by 4; otherwise its fraction would leak into the
    // column. At size 8, row 5 gives 2.5, then 2, then 8.
    const float rowCells = std::floor(static_cast<float>(i) * step) * 4.0f;
    // The column's fraction is cut only after the sum: at size 8, column 7 adds 3.5 to 8 and gives
    // cell 11. The limit of 15 keeps the index inside the 16 cells.
    return std::min(static_cast<std::int32_t>(rowCells + static_cast<float>(j) * step), 15);
}

// Every size the minimap paints at (2 to 8), each with its own fixed loops,
// and sizes beyond them.
TEST(TileMinimap, EveryShapeAndRotationAtEveryBlockSize) {
    constexpr std::uint32_t Background = 0x12345678;
    for (std::int32_t size = 1; size <= 10; ++size) {
        // Starts at 2 because shapes 0 and 1 are a single colour throughout; they are painted in
        // PaintsAndItsRefusals.
        for (std::int32_t shape = 2; shape < TileModel::ShapeCount; ++shape) {
            for (std::int32_t rotation = 0; rotation < 4; ++rotation) {
                for (bool withUnderlay : {true, false}) {
                    Scene scene(4, 104, 104, 25);
                    TileFloor floor = shapedFloor(shape, rotation);
                    // An opaque black underlay counts as no underlay, so those cells are expected
                    // to keep the background.
                    if (!withUnderlay) floor.underlayMinimap = 0xFF000000;
                    scene.addTile(floor);
                    // The image is wider and higher than the block, leaving one column on the
                    // left, two on the right and one row above and below. A write outside the
                    // block therefore shows as a changed background pixel.
                    const std::int32_t stride = size + 3;
                    std::vector<std::uint32_t> image(static_cast<std::size_t>(stride * (size + 2)),
                                                     Background);
                    // Row 1, column 1 of the image, the top left pixel of the block.
                    const std::int32_t first = stride + 1;
                    scene.drawTileMinimap(image, first, stride, size, 0, 3, 5);
                    for (std::int32_t i = 0; i < size + 2; ++i) {
                        for (std::int32_t j = 0; j < stride; ++j) {
                            const bool inside = i >= 1 && i <= size && j >= 1 && j <= size;
                            std::uint32_t want = Background;
                            if (inside) {
                                // Removes the one-pixel border, since the reference counts from
                                // the block's own corner. The cell then splits into row cell / 4
                                // and column cell % 4.
                                const std::int32_t cell = referenceCellIndex(size, i - 1, j - 1);
                                const bool over =
                                    referenceCell(shape, rotation, cell / 4, cell % 4);
                                if (over) {
                                    want = floor.overlayMinimap;
                                } else if (withUnderlay) {
                                    want = floor.underlayMinimap;
                                }
                            }
                            ASSERT_EQ(image[static_cast<std::size_t>(i * stride + j)], want)
                                << "size " << size << " shape " << shape << " rotation " << rotation
                                << " underlay " << withUnderlay << " at " << i << "," << j;
                        }
                    }
                }
            }
        }
    }
}

// Compares two forms of one table: the cell number for each pixel, and the same cell as a single
// set bit. Cell 10, for example, must appear as 1 << 10.
TEST(TileMinimap, TheFixedCellBitsOfEachSizeAreTheTables) {
    // The size arrives as a type, because S has to be a compile-time constant to serve as a
    // template argument. That is also why the calls below are written out and not looped.
    const auto check = [](auto size) {
        constexpr std::int32_t S = decltype(size)::value;
        const std::uint8_t* const cells = MinimapCellsOfSize(S);
        for (std::int32_t i = 0; i < S; ++i) {
            for (std::int32_t j = 0; j < S; ++j) {
                EXPECT_EQ(MinimapCellBits<S>[static_cast<std::size_t>(i * S + j)],
                          1u << cells[i * S + j])
                    << S << ": " << i << "," << j;
            }
        }
    };
    check(std::integral_constant<std::int32_t, 1>{});
    check(std::integral_constant<std::int32_t, 2>{});
    check(std::integral_constant<std::int32_t, 3>{});
    check(std::integral_constant<std::int32_t, 4>{});
    check(std::integral_constant<std::int32_t, 5>{});
    check(std::integral_constant<std::int32_t, 6>{});
    check(std::integral_constant<std::int32_t, 7>{});
    check(std::integral_constant<std::int32_t, 8>{});
}

TEST(TileMinimap, PaintsAndItsRefusals) {
    Scene scene(4, 104, 104, 25);
    TileFloor flat = shapedFloor(0, 0);
    flat.x = 1;
    scene.addTile(flat);
    // Shape 1 is overlay throughout, so with an overlay colour of 0 there is nothing left to
    // paint.
    TileFloor clear = shapedFloor(1, 0);
    clear.x = 2;
    clear.overlayMinimap = 0;
    scene.addTile(clear);
    std::vector<std::uint32_t> image(16, 7);
    scene.drawTileMinimap(image, 0, 4, 4, 0, 1, 5);
    // Shape 0 is underlay throughout, so the whole 4x4 block takes one colour.
    EXPECT_EQ(image, std::vector<std::uint32_t>(16, 0xFF102030));
    // Back to a value no floor uses, so a single comparison after the four calls shows whether any
    // of them wrote.
    std::fill(image.begin(), image.end(), 7u);
    scene.drawTileMinimap(image, 0, 4, 4, 0, 2, 5);  // ARGB 0 draws nothing
    scene.drawTileMinimap(image, 0, 4, 4, 0, 9, 9);  // no tile
    // Starting at 1, the last pixel would be 1 + 3 * 4 + 3 = 16, one past the end. The whole block
    // is refused, not just the pixel that doesn't fit.
    scene.drawTileMinimap(image, 1, 4, 4, 0, 1, 5);  // past the image's end
    scene.drawTileMinimap(image, 0, 4, 0, 0, 1, 5);  // no size
    EXPECT_EQ(image, std::vector<std::uint32_t>(16, 7u));

    // A 4-pixel block: pixel (i, j) shows cell 4i + j (shape 2 upright).
    scene.addTile(shapedFloor(2, 0));
    scene.drawTileMinimap(image, 0, 4, 4, 0, 3, 5);
    constexpr std::uint32_t O = 0xFFA0B0C0;
    constexpr std::uint32_t U = 0xFF102030;
    // Read in rows of four this is the mask of shape 2: one overlay cell in the first row, then
    // two, three and four.
    EXPECT_EQ(image, (std::vector<std::uint32_t>{O, U, U, U, O, O, U, U, O, O, O, U, O, O, O, O}));
}

}  // namespace
}  // namespace mrth::tarnwick
