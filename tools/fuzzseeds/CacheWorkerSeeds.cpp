// Seeds of fuzz_cache_worker (selectors in CacheWorkerFuzzer.cpp).
#include "cachebuilder/ByteWriter.h"
#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/SeededRandom.h"
#include "cachebuilder/SignedMasterIndex.h"
#include "cachebuilder/WorkerIndexBuilder.h"
#include "fuzzseeds/SeedSet.h"
#include "pngfixture/PngFixture.h"

namespace mrth::test {
namespace {

// Builds worker input for two targets. CacheWorkerSeeds makes one response per seed, an option
// byte followed by a container, and reuses a few containers under different options.
// CacheReplySeeds makes a single seed, a run of length-prefixed replies that go from the master
// index through an index and group data to a status and a text. Both take their index from
// WorkerIndex, so a change to it reaches the seeds of both targets.
std::vector<std::uint8_t> WorkerIndex(std::int32_t revision, std::uint32_t groups) {
    WorkerIndexPlan plan;
    plan.revision = revision;
    plan.flags = 2;  // digests
    for (std::uint32_t g = 0; g < groups; ++g) {
        WorkerIndexGroup& group = plan.groups.emplace_back();
        group.id = g;
        // CRC, version and digest come from the group's number and not from its content: group 3
        // gets 0x103, version 53 and a digest filled with 3.
        group.crc = 0x100 + g;
        group.version = static_cast<std::int32_t>(50 + g);
        group.fileIds = {0};
        group.digest.fill(static_cast<std::uint8_t>(g));
    }
    return EncodeWorkerIndex(plan);
}

// Appends a version as two bytes, high byte first. The 51 equals what WorkerIndex gives group 1
// (50 + 1), so a new base there needs the same change here to keep them equal.
std::vector<std::uint8_t> WithVersion(std::vector<std::uint8_t> container) {
    container.push_back(0);
    container.push_back(51);
    return container;
}

std::vector<std::uint8_t> Tagged(std::uint8_t options, std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> bytes{options};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Appends one reply behind its length, so the order of calls is the order of replies in the seed.
// The length has 16 bits, which limits a reply to 65535 bytes.
void Reply(ByteWriter& replies, const std::vector<std::uint8_t>& reply) {
    replies.u16(static_cast<std::uint32_t>(reply.size()));
    replies.bytes(reply);
}

}  // namespace

SeedSet CacheWorkerSeeds() {
    SeedSet seeds;
    SeededRandom random(42);

    // 0: index responses, with and without a digest.
    const std::vector<std::uint8_t> index = BuildContainer(Compression::Gzip, WorkerIndex(9, 4));
    // Both index seeds carry the same container and differ only in the option byte.
    seeds.Add(0, Tagged(0x01, index));
    seeds.Add(0, Tagged(0x04, index));

    // 1 and 2: group responses, by TCP (version behind) and by HTTP.
    const std::vector<std::uint8_t> single = BuildContainer(Compression::None, random.payload(40));
    const std::vector<std::uint8_t> pair =
        BuildContainer(Compression::Bzip2, LayoutGroup({{{1, 2, 3}, {4}}, {{5, 6}, {7, 8, 9}}}));
    // The two leading bytes are the image count and the level count, so the 2 has to match the
    // number of sides in the loop below.
    std::vector<std::uint8_t> images{1, 2};
    for (const std::uint32_t side : {4u, 2u}) {
        const std::vector<std::uint8_t> png =
            BuildRgbaPng(side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4, 0x80));
        ByteWriter level;
        level.u32(static_cast<std::uint32_t>(png.size()));
        level.bytes(png);
        const std::vector<std::uint8_t> bytes = level.take();
        images.insert(images.end(), bytes.begin(), bytes.end());
    }
    const std::vector<std::uint8_t> imageGroup = BuildContainer(Compression::Gzip, images);
    // Options: file count bits 0-1, kind bits 2-3, keep packed 0x10, digest 0x20, urgent 0x40.
    seeds.Add(1, Tagged(0x40, WithVersion(single)));
    // For the pair, 0x04 puts 1 in the kind bits and 0x01 puts 1 in the file count bits. The image
    // group's 0x0C puts 3 in the kind bits and leaves the file count bits at 0.
    seeds.Add(1, Tagged(0x20 | 0x04 | 0x01, WithVersion(pair)));
    seeds.Add(1, Tagged(0x40 | 0x10 | 0x04 | 0x01, WithVersion(pair)));
    seeds.Add(1, Tagged(0x40 | 0x0C, WithVersion(imageGroup)));
    seeds.Add(2, Tagged(0x40, single));
    seeds.Add(2, Tagged(0x40 | 0x0C | 0x20, imageGroup));
    // 0x05 is 0x04 | 0x01, the same kind and file count bits the pair has in the TCP seeds.
    seeds.Add(2, Tagged(0x80 | 0x05, pair));

    return seeds;
}

// Seeds of fuzz_cache_replies: a master index over both paths, an archive's
// index and its groups, a status and a text.
SeedSet CacheReplySeeds() {
    SeedSet seeds;
    SeededRandom random(43);
    {
        std::vector<SignedMasterEntry> entries(4);
        for (std::int32_t archive = 0; archive < 4; ++archive) {
            const std::vector<std::uint8_t> container =
                BuildContainer(Compression::None, WorkerIndex(9, 4));
            // The 9 is the revision WorkerIndex was given above. All four archives share the same
            // index content.
            entries[static_cast<std::size_t>(archive)] = MasterEntryFor(container, 9, 14);
        }
        const std::vector<std::uint8_t> master = BuildSignedMasterIndex(entries);
        ByteWriter replies;
        // The same master bytes go out twice, differing only in the type byte.
        for (const std::uint32_t type : {10u, 40u}) {
            ByteWriter reply;
            reply.u8(type);
            reply.u16(static_cast<std::uint32_t>(master.size()));
            reply.bytes(master);
            Reply(replies, reply.take());
        }
        {
            // This is the bare index, with the same content as the containers behind the master
            // entries but without a container around it.
            const std::vector<std::uint8_t> data = WorkerIndex(9, 4);
            ByteWriter reply;
            reply.u8(20);
            reply.u8(2);
            reply.u8(0);
            reply.u32(static_cast<std::uint32_t>(data.size()));
            reply.bytes(data);
            Reply(replies, reply.take());
        }
        for (const bool urgent : {false, true}) {
            const std::vector<std::uint8_t> data = random.payload(30);
            ByteWriter reply;
            reply.u8(30);
            reply.u8(2);
            reply.u32(1);
            reply.u8(urgent ? 1 : 0);
            reply.u8(0);
            reply.u32(static_cast<std::uint32_t>(data.size()));
            reply.bytes(data);
            // An urgent reply repeats its length and data, so it takes 8 + 2 * 34 = 76 bytes where
            // the other takes 8 + 34 = 42.
            if (urgent) {
                reply.u32(static_cast<std::uint32_t>(data.size()));
                reply.bytes(data);
            }
            Reply(replies, reply.take());
        }
        {
            ByteWriter reply;
            reply.u8(6);
            reply.u32(3);
            reply.u32(0);
            Reply(replies, reply.take());
        }
        Reply(replies, {1, 'h', 'i', 0});
        seeds.AddRaw(replies.take());
    }
    return seeds;
}

}  // namespace mrth::test
