// Seeds of fuzz_cache_stream (layout in CacheStreamFuzzer.cpp), framed by
// the test server's encoders.
#include "cachebuilder/ByteWriter.h"
#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/SeededRandom.h"
#include "dornserver/DornResponse.h"
#include "fuzzseeds/SeedSet.h"

namespace mrth::test {

SeedSet CacheStreamSeeds() {
    SeedSet seeds;
    SeededRandom random(45);
    const std::vector<std::uint8_t> small = BuildContainer(Compression::None, random.payload(40));
    const std::vector<std::uint8_t> large = BuildContainer(Compression::Gzip, random.payload(1500));

    // 0: the stream: requests (3, 7) with no trailing byte and (4, 300) with
    // one; their responses in slices, the second cut in two.
    {
        ByteWriter body;
        body.u8(2);
        body.u8(3);
        body.u16(7);
        body.u8(4);
        body.u16(300);
        body.bytes(EncodeStreamSlices(3, 7, small));
        std::vector<std::uint8_t> second = large;
        second.push_back(9);
        const std::span<const std::uint8_t> whole(second);
        body.bytes(EncodeStreamSlices(4, 300, whole.first(700)));
        body.bytes(EncodeStreamSlices(4, 300, whole.subspan(700)));
        seeds.Add(0, body.data());
    }
    // 1: the client: the handshake's acceptance, then a response of several
    // blocks and one of one block.
    {
        ByteWriter body;
        body.u8(2);
        body.u8(3);
        body.u16(7);
        body.u8(255);
        body.u16(3);
        body.u8(0);
        body.bytes(EncodeDornResponse(3, 7, large));
        body.bytes(EncodeDornResponse(255, 3, small));
        seeds.Add(1, body.data());
    }
    return seeds;
}

}  // namespace mrth::test
