// Seeds of fuzz_cache_store (selectors in CacheStoreFuzzer.cpp): stores as a
// finished download leaves them, and steered window operations.
#include "cachebuilder/ByteWriter.h"
#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/SampleStore.h"
#include "cachebuilder/SeededRandom.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet CacheStoreSeeds() {
    SeedSet seeds;
    SeededRandom random(44);
    // 0: one archive of groups of one to three sectors; its entries serve
    // both index files.
    for (const std::size_t groups : {std::size_t{1}, std::size_t{4}}) {
        StoreImage store;
        for (std::size_t group = 0; group < groups; ++group) {
            const std::vector<std::uint8_t> container =
                BuildContainer(Compression::None, random.payload(100 + 500 * group));
            store.add(3, static_cast<std::int32_t>(group), container);
        }
        const std::vector<std::uint8_t> index = store.indexFile(3);
        ByteWriter body;
        body.u16(static_cast<std::uint32_t>(index.size()));
        body.bytes(index);
        body.bytes(store.dataFile());
        seeds.Add(0, body.data());
        // 2: the last group's chain, straight from the data file.
        const std::size_t at = (groups - 1) * 6;
        ByteWriter chain;
        chain.u8(3);
        chain.u16(static_cast<std::uint32_t>(groups - 1));
        chain.u16(std::uint32_t{index[at + 1]} << 8 | index[at + 2]);
        chain.bytes(std::span(index).subspan(at + 3, 3));
        chain.bytes(store.dataFile());
        seeds.Add(2, chain.data());
    }
    // 1: window operations over a small file: block size, count, then
    // (offset / 3, length with the write bit) pairs.
    for (const std::uint8_t blocks : {0, 1, 4}) {
        std::vector<std::uint8_t> body{16, blocks, 0,    10, 2, 21, 0xFF, 4,
                                       40, 33,     0xFE, 2,  1, 64, 5,    6};
        const std::vector<std::uint8_t> content = random.payload(200);
        body.insert(body.end(), content.begin(), content.end());
        seeds.Add(1, body);
    }
    return seeds;
}

}  // namespace mrth::test
