// The minimap's image of the fixture region against its goldens at scales
// 3 and 4 (floors flat and shaped, walls of every shape, a door, diagonal
// walls, map scenes, a bridge, a hidden tile), and the pixels those goldens
// rest on: the line colours by scale, the black edge, a map scene the set
// does not hold. After an intended change, rewrite the goldens with
//   minimapcard libs/tarnwick/morvith3/worldmap/tests/golden
#include <gtest/gtest.h>

#include "MinimapTestSupport.h"
#include "minimapcard/MinimapCard.h"

namespace mrth::tarnwick::minimaptest {
namespace {

constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t FixtureGrass = 0xFF3C7A2E;

class MinimapRender : public MinimapRig {
protected:
    // Pixel (i, j) of tile (x, y)'s block.
    std::uint32_t at(std::int32_t x, std::int32_t y, std::int32_t i, std::int32_t j) const {
        const std::int32_t s = minimap.scale();
        const std::int32_t column = Minimap::Margin + x * s + i;
        const std::int32_t row = Minimap::Margin + (103 - y) * s + j;
        return minimap.image()[static_cast<std::size_t>(row * minimap.imageSide() + column)];
    }
    bool blockIs(std::int32_t x, std::int32_t y, std::uint32_t colour) const {
        for (std::int32_t j = 0; j < minimap.scale(); ++j) {
            for (std::int32_t i = 0; i < minimap.scale(); ++i) {
                if (at(x, y, i, j) != colour) return false;
            }
        }
        return true;
    }
};

TEST_F(MinimapRender, TheFixtureRegionEqualsItsGoldensAtScalesThreeAndFour) {
    for (const std::int32_t scale : {3, 4}) {
        SCOPED_TRACE(scale);
        const std::int32_t side = scale * 104 + 96;
        ExpectGolden("minimap-render-" + std::to_string(scale) + ".png", side, side,
                     test::MinimapRenderCard(scale));
    }
}

TEST_F(MinimapRender, LinesAreDimmerBelowScaleFourAndTheEdgeStaysBlack) {
    struct Case {
        std::int32_t scale;
        std::uint32_t wall;
        std::uint32_t door;
    };
    for (const Case c : {Case{3, 0xFFD8D8D8, 0xFFD80000}, Case{4, 0xFFFFFFFF, 0xFFFF0000}}) {
        SCOPED_TRACE(c.scale);
        minimap.setScale(c.scale);
        minimap.render(0, &scene);
        EXPECT_EQ(minimap.imageSide(), c.scale * 104 + 96);
        // The west side wall at (2, 6) and the door's north row at (2, 8).
        for (std::int32_t j = 0; j < c.scale; ++j) EXPECT_EQ(at(2, 6, 0, j), c.wall);
        for (std::int32_t i = 0; i < c.scale; ++i) EXPECT_EQ(at(2, 8, i, 0), c.door);
        // Every tile of the edge rows and columns has a floor; none shows.
        for (std::int32_t i = 40; i < 50; ++i) {
            EXPECT_TRUE(blockIs(0, i, Black));
            EXPECT_TRUE(blockIs(103, i, Black));
            EXPECT_TRUE(blockIs(i, 0, Black));
            EXPECT_TRUE(blockIs(i, 103, Black));
        }
        // Beside the grass of column 1, column 0's grass stays black too.
        EXPECT_TRUE(blockIs(0, 30, Black));
        EXPECT_TRUE(blockIs(1, 30, FixtureGrass));
    }
}

TEST_F(MinimapRender, AMapSceneTheSetDoesNotHoldDrawsNothing) {
    // The decoration at (18, 8) names map scene 9 of a set of three.
    for (std::int32_t x = 17; x <= 19; ++x) {
        for (std::int32_t y = 7; y <= 9; ++y) EXPECT_TRUE(blockIs(x, y, FixtureGrass)) << x << " " << y;
    }
    // Without a set at all, the scene wall keeps its tile clear too.
    minimap.loadSprites({}, test::MinimapFixtureSpriteArchive(), test::MinimapFixtureDefaults());
    minimap.render(0, &scene);
    EXPECT_TRUE(blockIs(10, 9, FixtureGrass));
}

TEST_F(MinimapRender, OneVisitATileWithoutMapScenesGivesTheTwoPassImage) {
    // A set of one empty entry draws no map scene either, but takes the
    // two passes.
    for (const std::int32_t scale : {2, 3, 8}) {
        SCOPED_TRACE(scale);
        minimap.setScale(scale);
        minimap.loadSprites({nullptr}, test::MinimapFixtureSpriteArchive(),
                            test::MinimapFixtureDefaults());
        minimap.render(0, &scene);
        const std::vector<std::uint32_t> twoPasses(minimap.image().begin(), minimap.image().end());
        minimap.loadSprites({}, test::MinimapFixtureSpriteArchive(), test::MinimapFixtureDefaults());
        minimap.render(0, &scene);
        EXPECT_TRUE(std::equal(twoPasses.begin(), twoPasses.end(), minimap.image().begin()));
    }
}

// Floors only, at every scale, against the tile by tile painting of the
// scene's drawTileMinimap into a black image: flat floors with and without
// a colour, every shape and rotation with and without an underlay, tiles
// hidden or seen from below, and bridge decks of each kind over each kind.
TEST(MinimapRenderFloors, EveryScaleEqualsTheTileByTilePainting) {
    Scene scene(4, 104, 104, Scene::MinDrawDistance);
    test::FixtureMinimapHost host;
    host.sceneHandle = &scene;
    std::uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (std::int32_t plane = 0; plane < 2; ++plane) {
        for (std::int32_t x = 0; x < 104; ++x) {
            for (std::int32_t y = 0; y < 104; ++y) {
                const std::uint32_t kind = next() % 8;
                if (kind == 0) continue;  // no floor
                TileFloor floor;
                floor.plane = plane;
                floor.x = x;
                floor.y = y;
                floor.shape = kind == 1   ? 0
                              : kind == 2 ? 1
                                          : static_cast<std::int32_t>(2 + next() % 11);
                floor.rotation = static_cast<std::int32_t>(next() % 4);
                floor.underlayMinimap = next() % 5 == 0 ? 0xFF000000u : 0xFF000000u | next();
                floor.overlayMinimap = next() % 5 == 0 ? 0 : 0xFF000000u | next();
                scene.addTile(floor);
                if (plane == 0 && next() % 10 == 0)
                    host.setFlags(0, x, y, next() % 2 == 0 ? 0x08 : 0x10);
                if (plane == 1 && next() % 6 == 0) host.setFlags(1, x, y, 0x08);
            }
        }
    }
    Minimap minimap(host);
    for (std::int32_t scale = Minimap::MinScale; scale <= Minimap::MaxScale; ++scale) {
        SCOPED_TRACE(scale);
        minimap.setScale(scale);
        minimap.render(0, &scene);
        const std::int32_t side = minimap.imageSide();
        std::vector<std::uint32_t> want(static_cast<std::size_t>(side) * side, Black);
        for (std::int32_t x = 1; x <= 102; ++x) {
            for (std::int32_t y = 1; y <= 102; ++y) {
                const std::int32_t first =
                    (Minimap::Margin + (103 - y) * scale) * side + Minimap::Margin + x * scale;
                if ((host.flags[static_cast<std::size_t>(x * 104 + y)] & 0x18) == 0)
                    scene.drawTileMinimap(want, first, side, scale, 0, x, y);
                if ((host.flags[static_cast<std::size_t>((104 + x) * 104 + y)] & 0x08) != 0)
                    scene.drawTileMinimap(want, first, side, scale, 1, x, y);
            }
        }
        ASSERT_TRUE(std::equal(want.begin(), want.end(), minimap.image().begin()));
    }
}

TEST_F(MinimapRender, WithoutASceneOrAValidLevelTheImageIsBlack) {
    minimap.render(0, nullptr);
    EXPECT_TRUE(blockIs(5, 5, Black));
    minimap.render(0, &scene);
    minimap.render(4, &scene);
    EXPECT_TRUE(blockIs(5, 5, Black));
}

}  // namespace
}  // namespace mrth::tarnwick::minimaptest
