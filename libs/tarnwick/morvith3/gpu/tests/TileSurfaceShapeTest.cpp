// Tile surface shapes against a recording terrain builder.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "tarnwick/morvith3/gpu/TileSurfaceShape.h"

namespace mrth::tarnwick {
namespace {

// Records every sample; a corner vertex carries its grid position and
// material, the centre its direction in u, v.
class RecordingSampler final : public TerrainSampler {
public:
    // Material and tile values stay at their defaults here, so whatever the tests find in those
    // fields of a centre vertex was written by the shape. The flag value 1 marks a vertex as
    // coming from this call.
    TerrainVertex blendCentre(const TileSurface&, float dx, float dy,
                              const TileMaterial& dominant) override {
        centres.push_back({dx, dy});
        dominants.push_back(dominant.id);
        TerrainVertex v;
        v.u = dx;
        v.v = dy;
        v.flags = 1;
        return v;
    }
    // Echoes its arguments into the vertex. Corner calls are not stored in the sampler, so the
    // tests see them through the shape's own vertex list.
    TerrainVertex sampleCorner(const TileSurface&, std::int32_t gridX, std::int32_t gridY,
                               std::int32_t material,
                               const std::array<std::int32_t, 2>& tileValues) override {
        TerrainVertex v;
        v.gridX = gridX;
        v.gridY = gridY;
        v.material = material;
        v.tileValues = tileValues;
        return v;
    }

    // Both lists gain one entry per blendCentre call and are not cleared, so a sampler used for
    // several shapes holds their centres in call order.
    std::vector<std::array<float, 2>> centres;
    std::vector<std::int32_t> dominants;
};

// The overlay has the priority flag and the higher value, 3 against 0, so it is the dominant
// material unless a test changes it. The tile sits at (10, 20), which puts the opposite corner at
// (11, 21).
TileSurface Tile(std::int32_t rotation) {
    TileSurface tile;
    tile.x = 10;
    tile.y = 20;
    tile.rotation = rotation;
    tile.underlay = {5, true, false, 0};
    tile.overlay = {8, true, true, 3};
    tile.tileValues = {111, 222};
    return tile;
}

// The cast is unchecked, so kind must be one of the fan kinds, 2 to 5 or 9 and up. The result is
// the calling thread's shared handler, and its next emit replaces the edges and vertices read from
// it.
FanTileShape& Fan(std::int32_t kind) {
    return static_cast<FanTileShape&>(*TileSurfaceShape::ForThread(kind));
}

TEST(TileSurfaceShapeTest, KindsAndClasses) {
    for (std::int32_t kind = 0; kind < TileSurfaceShape::KindCount; ++kind) {
        TileSurfaceShape* shape = TileSurfaceShape::ForThread(kind);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->kind(), kind);
        // The kinds left over, 0, 1 and 6, belong to neither class and are the plain ones tested
        // further down.
        const bool fan = (kind >= 2 && kind <= 5) || kind >= 9;
        EXPECT_EQ(dynamic_cast<FanTileShape*>(shape) != nullptr, fan) << kind;
        EXPECT_EQ(dynamic_cast<DiagonalTileShape*>(shape) != nullptr, kind == 7 || kind == 8)
            << kind;
    }
    EXPECT_TRUE(static_cast<DiagonalTileShape*>(TileSurfaceShape::ForThread(7))->underlayFirst());
    EXPECT_FALSE(static_cast<DiagonalTileShape*>(TileSurfaceShape::ForThread(8))->underlayFirst());
    // A kind outside the range gives null and not a default handler.
    EXPECT_EQ(TileSurfaceShape::ForThread(12), nullptr);
    EXPECT_EQ(TileSurfaceShape::ForThread(-1), nullptr);
}

TEST(TileSurfaceShapeTest, RotationMovesRecordsAndTurnsDirection) {
    // Kind 2: selectors 1, 1, 0, 2 -> overlay, overlay, none, underlay.
    const std::array<std::array<std::int32_t, 4>, 4> materials{
        {{8, 8, -1, 5}, {8, -1, 5, 8}, {-1, 5, 8, 8}, {5, 8, 8, -1}}};
    // Each step turns (x, y) into (y, -x): (0, 1), (1, 0), (0, -1), (-1, 0). A negative zero from
    // the turn does no harm, because it compares equal to zero.
    const std::array<std::array<float, 2>, 4> turned{{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}};
    const std::array<std::array<float, 2>, 4> turned9{
        {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}}};
    for (std::int32_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        RecordingSampler sampler;
        FanTileShape& fan = Fan(2);
        fan.emitFan(Tile(r), sampler);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(fan.edges()[i].material, materials[static_cast<std::size_t>(r)][i]) << i;
        EXPECT_EQ(fan.turnedDirection(), turned[static_cast<std::size_t>(r)]);
        // Three edges have content, yet the centre is blended once and shared by their triangles.
        // This check has to come before the second fan, which adds its centre to the same sampler.
        ASSERT_EQ(sampler.centres.size(), 1u);
        EXPECT_EQ(sampler.centres[0], turned[static_cast<std::size_t>(r)]);

        FanTileShape& nine = Fan(9);
        nine.emitFan(Tile(r), sampler);
        EXPECT_EQ(nine.turnedDirection(), turned9[static_cast<std::size_t>(r)]);
    }
}

TEST(TileSurfaceShapeTest, FanEmitsThreeVerticesPerEdgeWithContentInEdgeOrder) {
    RecordingSampler sampler;
    FanTileShape& fan = Fan(2);
    TileSurface tile = Tile(1);  // edges: overlay, none, underlay, overlay
    fan.emitFan(tile, sampler);
    const std::vector<TerrainVertex>& out = fan.vertices();
    // Three of the four edges have a material, and each gives a triangle of centre, start corner
    // and end corner. Edge 1 is skipped and leaves no gap in the list.
    ASSERT_EQ(out.size(), 9u);
    struct Expect {
        std::int32_t edge;
        std::int32_t material;
    };
    const Expect edges[] = {{0, 8}, {2, 5}, {3, 8}};
    constexpr std::array<std::array<std::int32_t, 2>, 4> Corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (std::size_t t = 0; t < 3; ++t) {
        const TerrainVertex& centre = out[t * 3];
        const TerrainVertex& a = out[t * 3 + 1];
        const TerrainVertex& b = out[t * 3 + 2];
        const auto from = Corners[static_cast<std::size_t>(edges[t].edge)];
        // Edge e runs from corner e to the next one, wrapping at the end: edge 3 goes from (0, 1)
        // back to (0, 0), or from (10, 21) to (10, 20) on the grid.
        const auto to = Corners[static_cast<std::size_t>((edges[t].edge + 1) % 4)];
        EXPECT_EQ(centre.flags, 1);  // the blended centre
        // The overlay is the dominant material: its records take the blend.
        EXPECT_EQ(centre.material, edges[t].material);
        EXPECT_EQ(centre.tileValues, (std::array<std::int32_t, 2>{111, 222}));
        EXPECT_EQ(a.gridX, 10 + from[0]);
        EXPECT_EQ(a.gridY, 20 + from[1]);
        EXPECT_EQ(b.gridX, 10 + to[0]);
        EXPECT_EQ(b.gridY, 20 + to[1]);
        EXPECT_EQ(a.material, edges[t].material);
        EXPECT_EQ(b.tileValues, (std::array<std::int32_t, 2>{111, 222}));
    }
    // A disabled material's edges emit nothing.
    tile.underlay.enabled = false;
    fan.emitFan(tile, sampler);
    // Edge 2 was the one with the underlay, so two overlay triangles remain. Six vertices, not
    // fifteen, also show that each emit starts with an empty list.
    EXPECT_EQ(fan.vertices().size(), 6u);
    EXPECT_EQ(fan.edges()[2].tileValues,
              (std::array<std::int32_t, 2>{0, 0}));  // disabled: not copied
}

// The first enabled material is the starting choice. A later one replaces it only when it is
// enabled, has the priority flag and has a strictly higher value. In the fifth case 4 does not
// beat 5, and 99 does not count without the flag. With nothing enabled the result has id -1.
TEST(TileSurfaceShapeTest, DominantMaterialRule) {
    struct Case {
        TileMaterial a, b, c;
        std::int32_t expected;
    };
    const Case cases[] = {
        {{1, true, false, 0},
         {2, true, false, 9},
         {3, false, true, 9},
         1},  // no flag: the first stays
        {{1, true, false, 0}, {2, true, true, 9}, {3, true, true, 9}, 2},  // equal value: no change
        {{1, true, false, 0}, {2, true, true, 9}, {3, true, true, 10}, 3},  // strictly higher wins
        {{1, false, false, 0},
         {2, true, false, 0},
         {3, true, true, -1},
         2},  // the first enabled one
        {{1, true, true, 5}, {2, true, true, 4}, {3, true, false, 99}, 1},
        {{1, false, false, 0}, {2, false, true, 9}, {3, false, true, 9}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileSurfaceShape::Dominant({&c.a, &c.b, &c.c}).id, c.expected);
}

TEST(TileSurfaceShapeTest, SelectMaterialReadsTheNamedSelectors) {
    // Indices modulo 4 for kinds 4..7 at every rotation.
    for (std::int32_t r = 0; r < 4; ++r) {
        // In C++ the remainder of a negative number is negative, so 4 is added before the second
        // modulo. At rotation 0, r - 1 is -1 and becomes index 3.
        const auto m = [](std::int32_t v) { return ((v % 4) + 4) % 4; };
        EXPECT_EQ(TileSurfaceShape::SelectorIndices(4, r),
                  (std::array<std::int32_t, 2>{m(r), m(r - 1)}));
        EXPECT_EQ(TileSurfaceShape::SelectorIndices(5, r),
                  (std::array<std::int32_t, 2>{m(r - 2), m(r - 1)}));
        EXPECT_EQ(TileSurfaceShape::SelectorIndices(6, r),
                  (std::array<std::int32_t, 2>{m(r - 2), m(r + 1)}));
        EXPECT_EQ(TileSurfaceShape::SelectorIndices(7, r),
                  (std::array<std::int32_t, 2>{m(r), m(r + 1)}));
    }
    // Kind 2 names no pair of selectors, which shows as -1 in both places.
    EXPECT_EQ(TileSurfaceShape::SelectorIndices(2, 0), (std::array<std::int32_t, 2>{-1, -1}));

    // Kind 4: selectors 2, 2, 0, 1. Underlay with the higher priority flag so
    // a pick of it shows.
    TileSurface tile = Tile(0);
    tile.underlay = {5, true, true, 9};
    tile.overlay = {8, true, false, 0};
    // Only a pair of overlay picks gives the overlay: kind 4 at rotation 3
    // reads (s3, s2) = (1, 0), kind 5 at rotation 3 reads (s1, s2) = (1, 0).
    const std::int32_t kind4[] = {5, 5, 5, 8};
    const std::int32_t kind5[] = {5, 5, 5, 8};
    for (std::int32_t r = 0; r < 4; ++r) {
        tile.rotation = r;
        EXPECT_EQ(TileSurfaceShape::ForThread(4)->selectMaterial(tile).id, kind4[r]) << r;
        EXPECT_EQ(TileSurfaceShape::ForThread(5)->selectMaterial(tile).id, kind5[r]) << r;
    }
}

TEST(TileSurfaceShapeTest, DiagonalAndPlainCoverTheTile) {
    RecordingSampler sampler;
    TileSurface tile = Tile(2);
    auto& seven = static_cast<DiagonalTileShape&>(*TileSurfaceShape::ForThread(7));
    seven.emitDiagonal(tile, sampler);
    // Four triangles of three vertices each, with the centre first in each. One takes the underlay
    // and the other three the overlay.
    ASSERT_EQ(seven.vertices().size(), 12u);
    // Underlay first (kind 7): the triangle on the edge ending at corner 2.
    EXPECT_EQ(seven.vertices()[0].material, 5);
    EXPECT_EQ(seven.vertices()[1].gridX, 11);  // corner 1 = (x + 1, y)
    EXPECT_EQ(seven.vertices()[1].gridY, 20);
    EXPECT_EQ(seven.vertices()[2].gridY, 21);  // corner 2 = (x + 1, y + 1)
    for (std::size_t i = 3; i < 12; ++i) EXPECT_EQ(seven.vertices()[i].material, 8) << i;
    // The centre is blended for the overlay, the dominant material, although the first triangle
    // drawn belongs to the underlay.
    EXPECT_EQ(sampler.dominants.back(), 8);

    auto& eight = static_cast<DiagonalTileShape&>(*TileSurfaceShape::ForThread(8));
    eight.emitDiagonal(tile, sampler);
    // Kind 8 swaps the order on the same tile: the overlay triangle comes first and the underlay
    // starts at vertex 3.
    EXPECT_EQ(eight.vertices()[0].material, 8);
    EXPECT_EQ(eight.vertices()[3].material, 5);

    // Plain kinds emit two triangles in a single material. It is the overlay here because that is
    // the dominant one on this tile.
    for (const std::int32_t kind : {0, 1, 6}) {
        TileSurfaceShape& plain = *TileSurfaceShape::ForThread(kind);
        plain.emit(tile, sampler);
        ASSERT_EQ(plain.vertices().size(), 6u);
        for (const TerrainVertex& v : plain.vertices()) EXPECT_EQ(v.material, 8);
    }
}

// A handler keeps the edges and vertices of its last emit, so two threads sharing one would
// overwrite each other's results.
TEST(TileSurfaceShapeTest, EachThreadHasItsOwnHandlers) {
    std::array<const TileSurfaceShape*, TileSurfaceShape::KindCount> mine{};
    for (std::int32_t kind = 0; kind < TileSurfaceShape::KindCount; ++kind)
        mine[static_cast<std::size_t>(kind)] = TileSurfaceShape::ForThread(kind);
    std::array<const TileSurfaceShape*, TileSurfaceShape::KindCount> theirs{};
    std::thread other([&theirs] {
        for (std::int32_t kind = 0; kind < TileSurfaceShape::KindCount; ++kind)
            theirs[static_cast<std::size_t>(kind)] = TileSurfaceShape::ForThread(kind);
    });
    // The join makes the other thread's writes to the array visible here. Its pointers are
    // compared but never followed, since the handlers may have ended with their thread.
    other.join();
    for (std::size_t kind = 0; kind < mine.size(); ++kind) {
        EXPECT_NE(mine[kind], theirs[kind]) << kind;
        // Asking again on the same thread gives the same handler back.
        EXPECT_EQ(mine[kind], TileSurfaceShape::ForThread(static_cast<std::int32_t>(kind)));
    }
}

}  // namespace
}  // namespace mrth::tarnwick
