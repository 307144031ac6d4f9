// Any bytes as an account's LootTracker.db: the tracker opens it (a
// damaged one is kept aside and made anew) and every operation the
// tracker's scripts use runs over what it holds. Nothing may crash, and
// an open tracker must answer its statements.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "tarnwick/morvith3/script/LootTrackerDb.h"
#include "testsupport/TempDir.h"

using mrth::tarnwick::LootTrackerDb;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Each run writes, opens and syncs a file.
    mrth::test::TempDir::PreferMemoryBacked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const mrth::test::TempDir folder;
    const std::string path = folder / LootTrackerDb::FileName;
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    LootTrackerDb tracker;
    if (!tracker.open(path)) return 0;
    using Name = LootTrackerDb::NameStatement;
    const std::int32_t sources = tracker.countSources();
    for (std::int32_t id = 0; id <= 3; ++id) {
        const std::string name = tracker.getSourceName(id);
        (void)tracker.getSourceCount(name);
        const std::int32_t objects = tracker.countLootObjects(id);
        for (std::int32_t position = 1; position <= objects && position <= 4; ++position)
            (void)tracker.getLootEntry(id, position);
        (void)tracker.getIgnorePattern(id);
    }
    tracker.runNameStatement(Name::AddSource, "Goblin");
    tracker.runNameStatement(Name::CountSource, "Goblin");
    tracker.addLoot(995, 3, "Goblin");
    tracker.runNameStatement(Name::AddIgnorePattern, "*bones*");
    (void)tracker.countIgnorePatterns();
    tracker.runNameStatement(Name::DeleteSourceLoot, "Goblin");
    tracker.runNameStatement(Name::DeleteSource, "Goblin");
    if (sources < -1) __builtin_trap();
    return 0;
}
