/*
 * Checks the route finder against a table of known routes, against a plain search that serves as
 * reference, and against freshly made finders. The tests draw collision maps, run a search through
 * findWith and compare the turning points it returns. The reference comparison also reads the
 * distances and end tile that the finder keeps from its last search, so it has to follow that
 * search directly. The last test reuses one finder over two maps to show that nothing from an
 * earlier search leaks into a later one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "routetest/PlainRouteSearch.h"
#include "routetest/RouteTestMaps.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/CollisionMap.h"
#include "tarnwick/morvith3/world/RouteFinder.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick {
namespace {

using Tile = std::pair<std::int32_t, std::int32_t>;

// A count of -1 means no route was found. A count of 0 means the best reachable tile is the source
// itself, which the finder still writes as entry 0.
struct Route {
    std::int32_t count = -1;
    std::vector<Tile> entries;  // entry 0 alone when the count is 0

    bool operator==(const Route&) const = default;
};

Route findWith(RouteFinder& finder, const CollisionMap& map, Tile source, std::int32_t size,
               Tile destination) {
    std::array<std::int32_t, RouteFinder::RouteBufferLength> bufferX{};
    std::array<std::int32_t, RouteFinder::RouteBufferLength> bufferY{};
    const TileRouteStrategy strategy =
        Client::makeTileStrategy(destination.first, destination.second);
    Route route;
    route.count =
        finder.findRoute(source.first, source.second, size, strategy, map, bufferX, bufferY);
    // A count of 0 still reads one entry, and a count of -1 reads none because the loop does not
    // run.
    const std::int32_t entries = route.count == 0 ? 1 : route.count;
    for (std::int32_t i = 0; i < entries; ++i) route.entries.emplace_back(bufferX[i], bufferY[i]);
    return route;
}

// Fills the map with objects inside the border: routes run where tiles are
// carved out again.
void fillSolid(CollisionMap& map) {
    test::makeOpenMap(map);
    // Covers tiles 1 to 98 on both axes.
    map.addObject(1, 1, 98, 98, false);
}

void carve(CollisionMap& map, std::int32_t x, std::int32_t y) {
    map.removeObject(x, y, 1, 1, 0, false);
}

// A column of objects at x = 55 open only at y = 50.
void columnWithGap(CollisionMap& map) {
    // The two objects cover y 1 to 49 and 51 to 98, so a mover wider than one tile cannot pass.
    map.addObject(55, 1, 1, 49, false);
    map.addObject(55, 51, 1, 48, false);
}

// A one-tile staircase from (10, 10): east, north, east, north ... with
// every corner closed, so each tile of it is a turn.
constexpr std::int32_t StairSteps = 40;
void staircase(CollisionMap& map) {
    fillSolid(map);
    // Each turn opens the diagonal tile and the one east of it, leaving the tile north of it
    // solid. Tile (10, 10) opens with (11, 10), then (11, 11) with (12, 11), and the last tile
    // (50, 50) is opened after the loop.
    for (std::int32_t i = 0; i < StairSteps; ++i) {
        carve(map, 10 + i, 10 + i);
        carve(map, 11 + i, 10 + i);
    }
    carve(map, 10 + StairSteps, 10 + StairSteps);
}

std::vector<Tile> staircaseTurns() {
    std::vector<Tile> turns;
    // The first entries are (11, 10), (11, 11) and (12, 11), and entry 49 is (35, 35). The full
    // staircase has 80 steps, each one a turn or the end, so these are the 50 nearest the source.
    for (std::int32_t j = 0; j < 50; ++j) {
        turns.emplace_back(11 + j / 2, 10 + j / 2 + j % 2);
    }
    return turns;
}

TEST(RouteFinder, FindsTheRoutesOfTheTable) {
    struct Case {
        const char* name;
        std::function<void(CollisionMap&)> draw;
        Tile source;
        std::int32_t size;
        Tile destination;
        Route expected;
    };
    // The drawing's top left corner is one tile west and north of the centre, so the ring
    // surrounds (x, y) and leaves that tile itself open.
    const auto ringAt = [](std::int32_t x, std::int32_t y) {
        return [x, y](CollisionMap& map) {
            ASSERT_TRUE(test::drawMap(map, x - 1, y + 1, {"###", "#.#", "###"}));
        };
    };
    const auto open = [](CollisionMap&) {};
    // Straight steps come first: (50, 50) to (53, 52) goes one tile east and then two diagonally.
    // When the destination cannot be reached, the route ends on the nearest reached tile. At the
    // column gap a size 2 mover stops at x = 53, covering 53 and 54 beside the column at 55, and
    // size 3 stops at 52. A ringed source 8 tiles away counts as nearest and gives 0, but from 30
    // tiles away there is no route.
    const Case cases[] = {
        {"already there", open, {50, 50}, 1, {50, 50}, {0, {{50, 50}}}},
        {"straight east", open, {50, 50}, 1, {55, 50}, {1, {{55, 50}}}},
        {"straight before diagonal", open, {50, 50}, 1, {53, 52}, {2, {{51, 50}, {53, 52}}}},
        {"south-west", open, {50, 50}, 1, {45, 47}, {2, {{48, 50}, {45, 47}}}},
        {"far diagonal", open, {50, 50}, 1, {90, 90}, {1, {{90, 90}}}},
        {"size 3 open", open, {50, 50}, 3, {40, 55}, {2, {{45, 50}, {40, 55}}}},
        {"ringed destination", ringAt(60, 50), {50, 50}, 1, {60, 50}, {1, {{58, 50}}}},
        {"ringed destination, shorter route wins the tie",
         ringAt(60, 50),
         {60, 30},
         1,
         {60, 50},
         {1, {{60, 48}}}},
        {"ringed source, nothing near", ringAt(50, 50), {50, 50}, 1, {80, 50}, {-1, {}}},
        {"ringed source is nearest", ringAt(50, 50), {50, 50}, 1, {58, 50}, {0, {{50, 50}}}},
        {"north-east corner refuses the diagonal",
         [](CollisionMap& map) { map.addFlag(49, 49, CollisionMap::WallNorthEast); },
         {50, 50},
         1,
         {49, 49},
         {2, {{49, 50}, {49, 49}}}},
        {"column gap, size 1", columnWithGap, {50, 50}, 1, {60, 50}, {1, {{60, 50}}}},
        {"column gap, size 2", columnWithGap, {50, 50}, 2, {60, 50}, {1, {{53, 50}}}},
        {"column gap, size 3", columnWithGap, {50, 50}, 3, {60, 50}, {1, {{52, 50}}}},
        {"more than 50 turns keeps the first 50",
         staircase,
         {10, 10},
         1,
         {10 + StairSteps, 10 + StairSteps},
         {50, staircaseTurns()}},
        {"on the caller's bounds", open, {1, 1}, 1, {2, 2}, {1, {{2, 2}}}},
        {"off the map", open, {-1, 50}, 1, {5, 50}, {-1, {}}},
        {"reaching past the map", open, {103, 50}, 2, {95, 50}, {-1, {}}},
        {"no size", open, {50, 50}, 0, {55, 50}, {-1, {}}},
        {"destination far outside", open, {50, 50}, 1, {-2147483647, 2147483647}, {-1, {}}},
    };
    // One finder serves the whole table, so a case also runs over what the searches before it left
    // behind.
    auto finder = std::make_unique<RouteFinder>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case draws on a new map, since the drawing functions change it.
        CollisionMap map;
        test::makeOpenMap(map);
        c.draw(map);
        const Route route = findWith(*finder, map, c.source, c.size, c.destination);
        EXPECT_EQ(route.count, c.expected.count);
        EXPECT_EQ(route.entries, c.expected.entries);
    }
}

// Uses the free findRoute function and the maps a new client owns. Those begin as border at the
// edge and not loaded inside, so a map must be opened before routes can run on it.
TEST(RouteFinder, TheProcessFinderAndTheClientsMaps) {
    ErrorReporter reporter;
    auto client = std::make_unique<Client>(reporter);
    for (const CollisionMap& map : client->collisionMaps()) {
        EXPECT_EQ(map.flagAt(0, 50), CollisionMap::Border);
        EXPECT_EQ(map.flagAt(50, 50), CollisionMap::NotLoaded);
    }
    CollisionMap& map = client->collisionMaps()[2];
    test::makeOpenMap(map);
    std::array<std::int32_t, RouteFinder::RouteBufferLength> bufferX{};
    std::array<std::int32_t, RouteFinder::RouteBufferLength> bufferY{};
    const TileRouteStrategy strategy = Client::makeTileStrategy(53, 52);
    EXPECT_EQ(strategy.destSizeX(), 1);
    EXPECT_EQ(strategy.destSizeY(), 1);
    // The same route as the table's straight before diagonal case, so entry 0 is (51, 50) and
    // entry 1 is (53, 52).
    EXPECT_EQ(findRoute(50, 50, 1, strategy, map, bufferX, bufferY), 2);
    EXPECT_EQ(bufferX[0], 51);
    EXPECT_EQ(bufferY[1], 52);
    // Not loaded terrain blocks the same route.
    EXPECT_EQ(findRoute(50, 50, 1, strategy, client->collisionMaps()[0], bufferX, bufferY), 0);
}

// The route a finder gave, checked against the plain search: the same end,
// the same number of steps, the same reached tiles, and turning points that
// walk from the source in legal steps.
void expectSameAsPlain(RouteFinder& finder, const CollisionMap& map, Tile source, std::int32_t size,
                       Tile destination, const test::PlainRouteSearch& plain) {
    const Route route = findWith(finder, map, source, size, destination);
    const test::PlainRoute expected =
        plain.find(map, source.first, source.second, destination.first, destination.second);
    ASSERT_EQ(route.count >= 0, expected.found);
    // The distances cover a window of 128 by 128 tiles with the source at (64, 64), stored column
    // by column. Comparing them all shows that both searches reached the same tiles at the same
    // cost, even where no route was found.
    for (std::int32_t x = source.first - 64; x < source.first + 64; ++x) {
        for (std::int32_t y = source.second - 64; y < source.second + 64; ++y) {
            const std::size_t index = static_cast<std::size_t>(x - source.first + 64) * 128 +
                                      static_cast<std::size_t>(y - source.second + 64);
            ASSERT_EQ(finder.distanceTo(x, y), expected.distance[index]) << x << "," << y;
        }
    }
    if (!expected.found) return;
    ASSERT_EQ(finder.routeEndX(), expected.endX);
    ASSERT_EQ(finder.routeEndY(), expected.endY);
    ASSERT_EQ(finder.distanceTo(expected.endX, expected.endY), expected.steps);
    if (route.count == 0) {
        EXPECT_EQ(route.entries.front(), source);
        EXPECT_EQ(expected.steps, 0);
        return;
    }
    Tile at = source;
    std::int32_t steps = 0;
    std::int32_t lastStep = -1;
    for (const Tile& point : route.entries) {
        const std::int32_t dx = point.first - at.first;
        const std::int32_t dy = point.second - at.second;
        const std::int32_t length = std::max(std::abs(dx), std::abs(dy));
        // A zero length would repeat a tile and would also divide by zero below.
        ASSERT_GT(length, 0);
        // A leg must be straight or exactly diagonal: each axis either does not move or moves the
        // full length. Dividing by the length then gives a unit step, which ends the table search
        // below.
        ASSERT_TRUE((dx == 0 || std::abs(dx) == length) && (dy == 0 || std::abs(dy) == length));
        std::int32_t step = 0;
        while (test::PlainRouteSearch::StepX[step] != dx / length ||
               test::PlainRouteSearch::StepY[step] != dy / length) {
            ++step;
        }
        // Two legs in a row with the same direction should have been one, so the finder must
        // return only real turns. Starting lastStep at -1 lets the first leg pass.
        ASSERT_NE(step, lastStep) << "a turning point that does not turn";
        lastStep = step;
        for (std::int32_t i = 0; i < length; ++i) {
            // The leg is walked tile by tile, since its end point alone would not show a wall
            // crossed on the way. The plain search was built for the mover's size, so the whole
            // footprint is tested.
            ASSERT_TRUE(plain.canStep(map, at.first, at.second, static_cast<std::size_t>(step)))
                << at.first << "," << at.second << " step " << step;
            at.first += dx / length;
            at.second += dy / length;
        }
        steps += length;
    }
    // A full buffer may hold only the first 50 turns of a longer route, so the end tile and step
    // total are compared only when the count is below that.
    if (route.count < static_cast<std::int32_t>(RouteFinder::RouteBufferLength)) {
        EXPECT_EQ(at, Tile(expected.endX, expected.endY));
        EXPECT_EQ(steps, expected.steps);
    }
}

TEST(RouteFinder, MatchesAPlainSearchOnRandomMaps) {
    auto finder = std::make_unique<RouteFinder>();
    for (const std::int32_t size : {1, 2, 3}) {
        const test::PlainRouteSearch plain(size);
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            for (const std::int32_t density : {2, 6, 12}) {
                CollisionMap map;
                // The densities are less than 31 apart, so each pair of seed and density gives its
                // own map seed: seed 1 with density 2 gives 33, and seed 8 with density 12 gives
                // 260.
                test::makeRandomMap(map, seed * 31 + static_cast<std::uint32_t>(density), density);
                std::mt19937 random(seed);
                auto pick = [&random](std::int32_t low, std::int32_t high) {
                    return std::uniform_int_distribution<std::int32_t>(low, high)(random);
                };
                for (int i = 0; i < 6; ++i) {
                    // The upper bound keeps the mover's footprint off the map's last row and
                    // column: its far tile is at most 103 - size + size - 1 = 102. Braces also fix
                    // the order of the draws, x before y.
                    const Tile source{pick(size, 103 - size), pick(size, 103 - size)};
                    const Tile destination{pick(0, 103), pick(0, 103)};
                    SCOPED_TRACE(testing::Message()
                                 << "size " << size << " seed " << seed << " density " << density
                                 << " from " << source.first << "," << source.second << " to "
                                 << destination.first << "," << destination.second);
                    expectSameAsPlain(*finder, map, source, size, destination, plain);
                }
            }
        }
    }
}

TEST(RouteFinder, MatchesAPlainSearchThroughAnHTreeMaze) {
    CollisionMap map;
    test::makeHTreeMaze(map);
    auto finder = std::make_unique<RouteFinder>();
    const Tile source{test::HTreeSourceX, test::HTreeSourceY};
    const test::PlainRouteSearch plain(1);
    // Towards a border tile: the whole maze is searched. Far more tiles
    // enter the queue than a queue of 4096 holds, and thousands wait in it
    // at once when the rooms are found.
    const test::PlainRoute all = plain.find(map, source.first, source.second, 99, 99);
    EXPECT_GT(all.discovered, 7000u);
    EXPECT_GT(all.peakFront, 3900u);
    // Written to the test report, so the real sizes can be read there when the maze or its limits
    // are changed.
    RecordProperty("discovered", static_cast<int>(all.discovered));
    RecordProperty("peakFront", static_cast<int>(all.peakFront));
    // Rooms in the far corners of both halves, a corridor end, tiles off the
    // corridors (solid) and the border.
    const Tile destinations[] = {{1, 2},   {3, 96},  {63, 2},  {67, 96}, {97, 2},
                                 {98, 25}, {50, 50}, {64, 20}, {99, 99}, {65, 49}};
    for (const Tile& destination : destinations) {
        SCOPED_TRACE(testing::Message() << destination.first << "," << destination.second);
        expectSameAsPlain(*finder, map, source, 1, destination, plain);
        // The second start lies near the maze's low corner, so the same destinations are searched
        // for from an end as well as from the middle.
        expectSameAsPlain(*finder, map, {2, 3}, 1, destination, plain);
    }
}

// The finder marks visited tiles with a generation number instead of clearing its tables before
// each search. The same calls run four times on one finder, and each result must equal that of a
// finder which has never searched.
TEST(RouteFinder, StampsGiveTheResultsOfAFreshFinder) {
    CollisionMap first;
    CollisionMap second;
    test::makeRandomMap(first, 3, 8);
    test::makeHTreeMaze(second);
    struct Call {
        const CollisionMap* map;
        Tile source;
        std::int32_t size;
        Tile destination;
    };
    // Whole searches on one map leave stamps over tiles that the other
    // map's searches must see as unvisited.
    const Call calls[] = {
        {&first, {50, 50}, 1, {97, 97}}, {&second, {65, 49}, 1, {3, 96}},
        {&first, {30, 60}, 2, {70, 20}}, {&second, {2, 3}, 1, {97, 2}},
        {&first, {50, 50}, 1, {51, 50}}, {&second, {65, 49}, 1, {99, 99}},
        {&first, {90, 10}, 3, {10, 90}}, {&second, {65, 49}, 1, {65, 49}},
    };
    auto reused = std::make_unique<RouteFinder>();
    auto fresh = [](const Call& call) {
        // A new finder for each call has no earlier stamps, so its result is the one to match.
        auto finder = std::make_unique<RouteFinder>();
        return findWith(*finder, *call.map, call.source, call.size, call.destination);
    };
    auto runAll = [&](const char* phase) {
        for (std::size_t i = 0; i < std::size(calls); ++i) {
            SCOPED_TRACE(testing::Message() << phase << " call " << i);
            const Call& call = calls[i];
            EXPECT_EQ(findWith(*reused, *call.map, call.source, call.size, call.destination),
                      fresh(call));
        }
    };
    runAll("first");
    // A second round starts with stamps from both maps and all three sizes already in the tables.
    runAll("again");
    // Through the wrap: the counter comes back to the generations the first
    // calls stamped, so those stamps must have been cleared.
    reused->setGeneration(65533);
    // Eight searches starting from 65533 go past 65535, the largest 16-bit value, so the counter
    // starts over partway through this round.
    runAll("wrapping");
    // A low value above 0 proves that the wrap really happened, so the round did not pass merely
    // by staying below the limit.
    EXPECT_LT(reused->generation(), 20);
    EXPECT_GT(reused->generation(), 0);
    // These searches go on with low generations, which the first round had used for other sources
    // and maps.
    runAll("after the wrap");
}

}  // namespace
}  // namespace mrth::tarnwick
