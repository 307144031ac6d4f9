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

TEST_F(MinimapRender, WithoutASceneOrAValidLevelTheImageIsBlack) {
    minimap.render(0, nullptr);
    EXPECT_TRUE(blockIs(5, 5, Black));
    minimap.render(0, &scene);
    minimap.render(4, &scene);
    EXPECT_TRUE(blockIs(5, 5, Black));
}

}  // namespace
}  // namespace mrth::tarnwick::minimaptest
