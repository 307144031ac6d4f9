// Any bytes as the product's pricedigest.sql: the price table opens it (a
// damaged or hostile one is kept aside and made anew), reads prices, and
// imports a short list. Nothing may crash or hang, and an open table must
// answer its queries.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "tarnwick/morvith3/social/PriceDatabase.h"
#include "testsupport/TempDir.h"

using mrth::tarnwick::PriceDatabase;

namespace {

constexpr std::int64_t FuzzNow = 1'700'000'000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Each run writes, opens and syncs a file.
    mrth::test::TempDir::PreferMemoryBacked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const mrth::test::TempDir folder;
    const std::string path = folder / PriceDatabase::FileName;
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::unique_ptr<PriceDatabase> prices =
        PriceDatabase::create("http://127.0.0.1/prices.csv", path, [] { return FuzzNow; });
    if (!prices || !prices->isOpen()) return 0;
    for (const std::int32_t item : {1, 4, PriceDatabase::LastItem}) {
        const PriceDatabase::Price price = prices->getPrice(item);
        if (price.status != PriceDatabase::PriceStatus::Found && price.price != -1)
            __builtin_trap();
    }
    if (!prices->importCsv("id,price\n4,520\n6,31\n")) return 0;
    if (prices->getPrice(4).price != 520) __builtin_trap();
    return 0;
}
