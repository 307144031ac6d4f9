#pragma once
// Collision maps for route tests: open ground as the terrain decoder leaves
// it, obstacles drawn from rows of text, seeded random maps and an H-tree
// maze.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "tarnwick/morvith3/world/CollisionMap.h"

namespace mrth::test {

// Reset, then terrain loaded on every tile whose x and y lie in 1..102.
void makeOpenMap(tarnwick::CollisionMap& map);

// Rows of text, the first the northernmost, with its first character on
// region tile (x, topY). '.' and ' ' leave a tile as it is; '#' a 1 x 1
// object; '~' a floor decoration; 'X' a blocked floor; '?' terrain not
// loaded. False (the map half drawn) on any other character.
[[nodiscard]] bool drawMap(tarnwick::CollisionMap& map, std::int32_t x, std::int32_t topY,
                           std::initializer_list<std::string_view> rows);

// An open map with, spread by the seed over tiles 2..100: walls of every
// shape and rotation (some blocking projectiles), objects of 1..3 x 1..3
// tiles, floor decorations, corner posts and blocked floors. More clutter
// for a higher density (1..10).
void makeRandomMap(tarnwick::CollisionMap& map, std::uint32_t seed, std::int32_t density);

// Rows of objects across the map at y = 6, 11, 16 ... 96, each open for
// three tiles at alternately its east and west end: one corridor four
// tiles wide winding from (2, 2) up to the top, about 1,800 steps long.
void makeSerpentineMaze(tarnwick::CollisionMap& map);

// A maze built to keep the search front as wide as a 104 x 104 map allows:
// an H-tree of one-tile corridors, separated by walls, whose 384 ends each
// open onto two rooms of 3 x 2 tiles, all 110 steps from the source. Found
// from the source, some 7,700 tiles enter the queue and nearly 4,000 of
// them (every room tile, and the free tiles beyond the bars' ends) wait in
// it at once.
void makeHTreeMaze(tarnwick::CollisionMap& map);
inline constexpr std::int32_t HTreeSourceX = 65;
inline constexpr std::int32_t HTreeSourceY = 49;

}  // namespace mrth::test
