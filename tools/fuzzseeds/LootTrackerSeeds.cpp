// Seeds of fuzz_loot_tracker: tracker files the tracker writes (empty, and
// with sources, loot and ignore patterns), one cut in half, hostile ones (a
// view in place of a table, a trigger on one), and files that are no
// database.
#include <fstream>
#include <iterator>
#include <string>

#include "fuzzseeds/SeedSet.h"
#include "tarnwick/morvith3/script/LootTrackerDb.h"
#include "testsupport/HostileDatabase.h"
#include "testsupport/TempDir.h"

namespace mrth::test {
namespace {

using tarnwick::LootTrackerDb;

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A tracker written with the given number of sources, each with loot.
std::vector<std::uint8_t> WrittenTracker(int sources) {
    const TempDir folder;
    const std::string path = folder / LootTrackerDb::FileName;
    {
        LootTrackerDb tracker;
        if (!tracker.open(path)) return {};
        for (int i = 0; i < sources; ++i) {
            const std::string name = "Source " + std::to_string(i);
            tracker.runNameStatement(LootTrackerDb::NameStatement::AddSource, name);
            tracker.runNameStatement(LootTrackerDb::NameStatement::CountSource, name);
            tracker.addLoot(100 + i, 5 * i + 1, name);
            tracker.addLoot(995, 1000, name);
        }
        if (sources > 0)
            tracker.runNameStatement(LootTrackerDb::NameStatement::AddIgnorePattern, "*ashes*");
    }
    return FileBytes(path);
}

}  // namespace

SeedSet LootTrackerSeeds() {
    SeedSet seeds;
    const std::vector<std::uint8_t> written = WrittenTracker(3);
    seeds.AddRaw(WrittenTracker(0));
    seeds.AddRaw(written);
    seeds.AddRaw(std::vector<std::uint8_t>(written.begin(),
                                           written.begin() + static_cast<std::ptrdiff_t>(written.size() / 2)));
    AddHostileDatabaseSeeds(seeds, LootTrackerTables);
    seeds.AddRaw(std::vector<std::uint8_t>(4096, 'x'));
    seeds.AddRaw({});
    return seeds;
}

}  // namespace mrth::test
