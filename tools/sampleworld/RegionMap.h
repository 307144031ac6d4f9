#pragma once
// The sample region as data/region.txt draws it: one character a tile of
// the region's 104 x 104 tiles (the login's region, SampleRegion.h), north
// at the top, and a legend that names what each character stands for.
//
//   # a comment line
//   legend
//   . grass
//   T tree on grass
//   map
//   <104 rows of 104 characters, the first row y 103, the first column x 0>
//
// A floor kind (grass, path, sand, water, floor: a house's wooden floor)
// stands alone; a mark (tree, pine, rock, wall, door, fence, well, villager,
// coins, bread, log, start) names the floor under it. A well is drawn as
// 2 x 2 characters; a house is a rectangle of walls with doors in them
// around its floor.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mrth::test {

enum class RegionFloor : std::uint8_t { Grass, Path, Sand, Water, HouseFloor };

enum class RegionMark : std::uint8_t {
    None,
    Tree,
    Pine,
    Rock,
    Wall,
    Door,  // a gap in a house's wall
    Fence,
    Well,
    Villager,  // where the villager stands
    Coins,
    Bread,
    Log,
    Start,  // where the player enters
};

struct RegionTile {
    RegionFloor floor = RegionFloor::Grass;
    RegionMark mark = RegionMark::None;
};

struct RegionMap {
    static constexpr std::int32_t Side = 104;

    // A mark with its footprint, from its south-west tile.
    struct Placement {
        RegionMark mark = RegionMark::None;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t sizeX = 1;
        std::int32_t sizeY = 1;
    };
    // A house's rectangle, walls included.
    struct House {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t sizeX = 0;
        std::int32_t sizeY = 0;
    };

    std::vector<RegionTile> tiles = std::vector<RegionTile>(Side * Side);
    // Every mark once (a well once for its four tiles), west to east, then
    // south to north.
    std::vector<Placement> placements;
    std::vector<House> houses;

    RegionTile& at(std::int32_t x, std::int32_t y) {
        return tiles[static_cast<std::size_t>(x * Side + y)];
    }
    const RegionTile& at(std::int32_t x, std::int32_t y) const {
        return tiles[static_cast<std::size_t>(x * Side + y)];
    }
    static bool inside(std::int32_t x, std::int32_t y) {
        return x >= 0 && y >= 0 && x < Side && y < Side;
    }
    // The one placement of the mark; null when there is none.
    const Placement* first(RegionMark mark) const;
};

// The tiles a mark covers, x and y.
std::int32_t MarkSizeX(RegionMark mark);
std::int32_t MarkSizeY(RegionMark mark);
// Whether the mark stands in the way of a walker on its tiles.
bool MarkBlocks(RegionMark mark);

// False with "<name>:<line>:<column>: <what is wrong>" in error (line and
// column from 1) when the text is not a whole region.
[[nodiscard]] bool ParseRegionMap(std::string_view text, std::string_view name, RegionMap& map,
                                  std::string& error);

}  // namespace mrth::test
