/*
 * Turns hostile database cases for the given tables into raw seeds, by building each one on disk
 * in a temporary folder and reading the file back as bytes.
 */
#include <fstream>
#include <iterator>
#include <string>

#include "fuzzseeds/SeedSet.h"
#include "testsupport/HostileDatabase.h"
#include "testsupport/TempDir.h"

namespace mrth::test {

void AddHostileDatabaseSeeds(SeedSet& seeds, std::span<const OwnedTable> tables) {
    int n = 0;
    const TempDir folder;
    for (const HostileCase& hostile : HostileCases(tables)) {
        // Cases of this kind are left out before a file is made.
        if (hostile.hostility == Hostility::ManyTables) continue;
        const std::string path = folder / ("seed-" + std::to_string(++n));
        std::string error;
        // A case that can't be built is skipped without a message, so the corpus may hold fewer
        // seeds than there are cases.
        if (!MakeHostileDatabase(path, tables, hostile, error)) continue;
        std::ifstream in(path, std::ios::binary);
        seeds.AddRaw({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
}

}  // namespace mrth::test
