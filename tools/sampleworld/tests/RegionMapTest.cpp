// region.txt as the sample world reads it: the village's map holds what the
// world is made of, and a text that does not make a region stops the
// builder with the file, line and column of its first fault.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sampleworld/RegionMap.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldData.h"
#include "zoneupdates/SampleNeighbours.h"

namespace mrth::test {
namespace {

std::map<RegionMark, std::size_t> CountMarks(const RegionMap& map) {
    std::map<RegionMark, std::size_t> counts;
    for (const RegionMap::Placement& placement : map.placements) ++counts[placement.mark];
    return counts;
}

TEST(SampleRegionMap, TheVillageHoldsEverythingOnce) {
    std::string error;
    const auto world = TheSampleWorld(error);
    ASSERT_NE(world, nullptr) << error;
    const RegionMap& map = world->map;
    // The player starts where the login stream puts it.
    const RegionMap::Placement* start = map.first(RegionMark::Start);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->x, tarnwick::test::SampleNeighbourIds::PlayerX);
    EXPECT_EQ(start->y, tarnwick::test::SampleNeighbourIds::PlayerY);
    EXPECT_EQ(map.at(start->x, start->y).floor, RegionFloor::Path);
    const auto counts = CountMarks(map);
    EXPECT_EQ(counts.at(RegionMark::Start), 1u);
    EXPECT_EQ(counts.at(RegionMark::Villager), 1u);
    EXPECT_EQ(counts.at(RegionMark::Well), 1u);
    EXPECT_GE(counts.at(RegionMark::Door), 1u);
    EXPECT_GE(counts.at(RegionMark::Coins), 2u) << "both stack looks show";
    EXPECT_GE(counts.at(RegionMark::Bread), 1u);
    EXPECT_GE(counts.at(RegionMark::Log), 1u);
    EXPECT_GE(counts.at(RegionMark::Fence), 12u);
    EXPECT_GE(counts.at(RegionMark::Tree) + counts.at(RegionMark::Pine), 24u);
    EXPECT_GE(counts.at(RegionMark::Rock), 6u);
    ASSERT_EQ(map.houses.size(), 1u);
    const RegionMap::House& house = map.houses[0];
    EXPECT_EQ(map.at(house.x, house.y).mark, RegionMark::Wall);
    EXPECT_EQ(map.at(house.x + 1, house.y + 1).floor, RegionFloor::HouseFloor);
    // The well's four tiles make one placement of 2 x 2.
    const RegionMap::Placement* well = map.first(RegionMark::Well);
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->sizeX, 2);
    EXPECT_EQ(well->sizeY, 2);
}

// A region of grass with a start in the middle: the legend on lines 1 to
// 7, the map's first row on line 9; a case may change it.
struct Grid {
    std::string legend =
        "legend\n. grass\n= path\n_ floor\n@ start on path\nW well on sand\nH wall on floor\n";
    std::vector<std::string> rows = std::vector<std::string>(RegionMap::Side, std::string(RegionMap::Side, '.'));
    Grid() { rows[51][52] = '@'; }
    // Row r from the top, column x.
    char& at(std::int32_t x, std::int32_t y) {
        return rows[static_cast<std::size_t>(RegionMap::Side - 1 - y)][static_cast<std::size_t>(x)];
    }
    std::string text() const {
        std::string out = legend + "map\n";
        for (const std::string& row : rows) out += row + "\n";
        return out;
    }
};
constexpr int FirstRowLine = 9;

TEST(SampleRegionMap, ABadRegionNamesTheLineAndColumnOfItsFault) {
    struct Case {
        const char* name;
        void (*change)(Grid&);
        std::string error;
    };
    const auto row = [](int y) { return std::to_string(FirstRowLine + RegionMap::Side - 1 - y); };
    const Case cases[] = {
        {"a character the legend lacks", [](Grid& g) { g.at(10, 100) = 'X'; },
         "region.txt:" + row(100) + ":11: 'X' is not in the legend"},
        {"a short row", [](Grid& g) { g.rows[5].pop_back(); },
         "region.txt:" + std::to_string(FirstRowLine + 5) + ":104: a map row has 104 characters"},
        {"a long row", [](Grid& g) { g.rows[5] += '.'; },
         "region.txt:" + std::to_string(FirstRowLine + 5) + ":105: a map row has 104 characters"},
        {"a missing row", [](Grid& g) { g.rows.pop_back(); },
         "region.txt:" + std::to_string(FirstRowLine + RegionMap::Side - 1) +
             ":1: the map has 103 rows, not 104"},
        {"an unknown kind", [](Grid& g) { g.legend += "~ lava\n"; },
         "region.txt:8:3: 'lava' is no kind of tile"},
        {"a mark without its floor", [](Grid& g) { g.legend += "T tree\n"; },
         "region.txt:8:3: a mark names its floor: 'tree on <floor>'"},
        {"a floor under a floor", [](Grid& g) { g.legend += "~ water on sand\n"; },
         "region.txt:8:3: a floor stands alone"},
        {"a character twice", [](Grid& g) { g.legend += ". path\n"; },
         "region.txt:8:1: '.' is in the legend twice"},
        {"two starts", [](Grid& g) { g.at(60, 60) = '@'; },
         "region.txt:" + row(60) + ":61: the player starts in two places"},
        {"no start", [](Grid& g) { g.at(52, 52) = '.'; }, "region.txt:1:1: the map has no start"},
        {"a well of one tile", [](Grid& g) { g.at(20, 20) = 'W'; },
         "region.txt:" + row(20) + ":21: this mark takes 2 x 2 tiles"},
        {"a house without floor", [](Grid& g) {
             for (int x = 30; x < 33; ++x)
                 for (int y = 30; y < 33; ++y) g.at(x, y) = 'H';
         },
         "region.txt:" + row(31) + ":32: a house is a rectangle of walls and doors around its floor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        c.change(grid);
        RegionMap map;
        std::string error;
        EXPECT_FALSE(ParseRegionMap(grid.text(), "region.txt", map, error));
        EXPECT_EQ(error, c.error);
    }
    // The same grid unchanged makes a region, and the builder stops at the
    // parse's fault.
    Grid grid;
    RegionMap map;
    std::string error;
    EXPECT_TRUE(ParseRegionMap(grid.text(), "region.txt", map, error)) << error;
    grid.at(0, 0) = '?';
    SampleWorld world;
    EXPECT_FALSE(BuildSampleWorld(grid.text(), "region.txt", world, error));
    EXPECT_EQ(error, "region.txt:" + row(0) + ":1: '?' is not in the legend");
}

}  // namespace
}  // namespace mrth::test
