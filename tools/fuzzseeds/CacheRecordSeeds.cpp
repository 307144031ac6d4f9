// Seeds of fuzz_cache_records (selectors in CacheRecordsFuzzer.cpp).
#include "cachebuilder/ByteWriter.h"
#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/SeededRandom.h"
#include "cachebuilder/SignedMasterIndex.h"
#include "cachebuilder/WorkerIndexBuilder.h"
#include "fuzzseeds/SeedSet.h"
#include "pngfixture/PngFixture.h"
#include "tarnwick/morvith3/cache/StoredGroupForm.h"

namespace mrth::test {
namespace {

// Builds the seeds of selectors 0 to 6, mostly by handing small random records to the cache
// builder's encoders. One generator, started at 40, feeds the blocks in turn, so adding, dropping
// or moving a draw changes the bytes of the random seeds after it. The two helpers add framing the
// encoders leave out: a file count before group data, and counts and lengths around PNG images.
std::vector<std::uint8_t> FileCountAnd(std::uint32_t files, std::span<const std::uint8_t> data) {
    ByteWriter out;
    out.u16(files);
    out.bytes(data);
    return out.take();
}

// Writes the image count, then for each image its level count and a length-prefixed PNG per level.
// The side halves from 4, so three levels give 4, 2 and 1; a fourth would have a side of 0, so
// callers stay at three or fewer.
std::vector<std::uint8_t> ImageGroup(std::uint32_t images, std::uint32_t levels) {
    ByteWriter out;
    out.u8(images);
    for (std::uint32_t image = 0; image < images; ++image) {
        out.u8(levels);
        for (std::uint32_t level = 0; level < levels; ++level) {
            const std::uint32_t side = 4u >> level;
            // One byte value fills all four channels and tells the images apart: 0x40 for image 0,
            // 0x41 for image 1.
            const std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4, 0x40 + image);
            const std::vector<std::uint8_t> png = BuildRgbaPng(side, side, rgba);
            out.u32(static_cast<std::uint32_t>(png.size()));
            out.bytes(png);
        }
    }
    return out.take();
}

}  // namespace

SeedSet CacheRecordSeeds() {
    SeedSet seeds;
    SeededRandom random(40);

    // 0: worker indexes, with each optional block.
    for (const std::uint8_t flags : {0, 1, 2, 4, 8, 15}) {
        WorkerIndexPlan plan;
        plan.revision = 5;
        plan.flags = flags;
        std::uint32_t id = 0;
        for (std::uint32_t g = 0; g < 3; ++g) {
            WorkerIndexGroup& group = plan.groups.emplace_back();
            // The id carries over from group to group and grows by at least 1, so ids rise without
            // repeats but may leave gaps: steps of 2, 1 and 2 give 2, 3 and 5.
            group.id = id += random.between(1, 3);
            group.nameHash = static_cast<std::uint32_t>(random.next());
            group.crc = static_cast<std::uint32_t>(random.next());
            group.version = static_cast<std::int32_t>(random.below(50));
            for (std::uint32_t f = 0; f <= g; ++f) group.fileIds.push_back(f == 0 ? 0 : 2);
            group.size = random.below(1000);
            group.extra = random.below(1000);
        }
        seeds.Add(0, EncodeWorkerIndex(plan));
    }

    // 1: signed master indexes of a few archives.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        std::vector<SignedMasterEntry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            const std::vector<std::uint8_t> index =
                BuildContainer(Compression::None, random.payload(20 + i));
            entries.push_back(MasterEntryFor(index, static_cast<std::int32_t>(i), 10));
        }
        seeds.Add(1, BuildSignedMasterIndex(entries));
    }

    // 2: the older master table: five bytes, then CRC and version per archive.
    for (const std::uint32_t count : {0u, 2u, 5u}) {
        ByteWriter table;
        table.bytes(random.payload(5));
        for (std::uint32_t i = 0; i < count; ++i) {
            table.u32(static_cast<std::uint32_t>(random.next()));
            table.u32(i);
        }
        // Each row takes eight bytes, so a count of 5 makes 5 + 5 * 8 = 45 bytes, and a count of 0
        // leaves just the five leading ones.
        seeds.Add(2, table.take());
    }

    // 3: group data of several files to lay out as chunks.
    for (const std::uint32_t files : {2u, 3u, 6u}) {
        std::vector<std::vector<std::uint8_t>> contents;
        // A drawn length can be 0, so a group may hold empty files.
        for (std::uint32_t f = 0; f < files; ++f)
            contents.push_back(random.payload(random.below(40)));
        seeds.Add(
            3, FileCountAnd(files, BuildGroupData(contents, random.between(1, 3), random.next())));
    }

    // 4: stored rows, form 1 (deflated) and form 2 (a container), one file and several.
    for (const std::uint32_t files : {1u, 3u}) {
        std::vector<std::vector<std::uint8_t>> contents;
        for (std::uint32_t f = 0; f < files; ++f) contents.push_back(random.payload(30));
        // The deflated row and the three container rows share this data, so for one file count
        // they differ only in how it is stored.
        const std::vector<std::uint8_t> data = BuildGroupData(contents, 2, random.next());
        std::vector<std::uint8_t> deflated;
        // When deflating fails, the form 1 seed is left out and the form 2 seeds still follow.
        if (tarnwick::encodeDeflatedForm(data, deflated)) {
            ByteWriter out;
            out.u8(1);
            out.u16(files);
            out.bytes(deflated);
            seeds.Add(4, out.take());
        }
        for (const Compression type : {Compression::None, Compression::Gzip, Compression::Bzip2}) {
            ByteWriter out;
            out.u8(2);
            out.u16(files);
            out.bytes(BuildContainer(type, data));
            seeds.Add(4, out.take());
        }
    }

    // 5: graphics defaults: the value, the eleven sprite ids (one unset), an unknown opcode.
    {
        ByteWriter file;
        file.u8(1);
        file.u8(0x12);
        file.u16(0x3456);
        file.u8(2);
        for (int i = 0; i < 11; ++i) {
            if (i == 3) {
                file.u16(0x7FFF);
            } else if (i == 5) {
                // 70000 does not fit in 16 bits, so this id takes four bytes with the top bit set,
                // 0x80011170. Its neighbours, 104 and 106, take two bytes each.
                file.u32(0x80000000u | 70000);
            } else {
                file.u16(static_cast<std::uint32_t>(100 + i));
            }
        }
        file.u8(0);
        seeds.Add(5, file.data());
        // The 9 is the unknown opcode. The bytes behind it have the layout used above, opcode 1
        // with a three-byte value and a closing 0.
        std::vector<std::uint8_t> unknown{9, 1, 0, 0, 7, 0};
        seeds.Add(5, unknown);
    }

    // 6: image groups: one image of three levels, two images of two.
    seeds.Add(6, ImageGroup(1, 3));
    seeds.Add(6, ImageGroup(2, 2));
    return seeds;
}

}  // namespace mrth::test
