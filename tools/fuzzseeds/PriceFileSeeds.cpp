// Seeds of fuzz_price_file: price tables the table writes (empty, and with
// prices), one cut in half, hostile ones (a view in place of a table, a
// trigger on one), and files that are no database.
#include <fstream>
#include <iterator>
#include <string>

#include "fuzzseeds/SeedSet.h"
#include "tarnwick/morvith3/social/PriceDatabase.h"
#include "testsupport/HostileDatabase.h"
#include "testsupport/TempDir.h"

namespace mrth::test {
// Named: the seed builders share unity batches.
namespace pricefileseeds {

using tarnwick::PriceDatabase;

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> WrittenTable(bool withPrices) {
    const TempDir folder;
    const std::string path = folder / PriceDatabase::FileName;
    {
        const std::unique_ptr<PriceDatabase> table = PriceDatabase::create(
            "http://127.0.0.1/prices.csv", path, [] { return std::int64_t{1'700'000'000}; });
        if (!table || !table->isOpen()) return {};
        if (withPrices) static_cast<void>(table->importCsv("id,price\n4,520\n6,31\n65534,1\n"));
    }
    return FileBytes(path);
}

}  // namespace pricefileseeds

SeedSet PriceFileSeeds() {
    using namespace pricefileseeds;
    SeedSet seeds;
    const std::vector<std::uint8_t> written = WrittenTable(true);
    seeds.AddRaw(WrittenTable(false));
    seeds.AddRaw(written);
    seeds.AddRaw(std::vector<std::uint8_t>(
        written.begin(), written.begin() + static_cast<std::ptrdiff_t>(written.size() / 2)));
    AddHostileDatabaseSeeds(seeds, PriceListTables);
    seeds.AddRaw(std::vector<std::uint8_t>(4096, 'x'));
    seeds.AddRaw({});
    return seeds;
}

}  // namespace mrth::test
