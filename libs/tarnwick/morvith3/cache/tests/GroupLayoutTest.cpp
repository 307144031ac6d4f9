/*
 * Tests how GroupLayout finds and joins the pieces of a group's files. A group is its piece data,
 * then one table row per chunk, then a last byte with the number of chunks. Row values are 32-bit
 * differences, summed along the row to give piece lengths. Split runs the two steps in order:
 * measure checks the table and totals each file, then gather copies the pieces into buffers of
 * those sizes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/SeededRandom.h"
#include "tarnwick/morvith3/cache/GroupLayout.h"

namespace mrth::tarnwick {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool Split(const Bytes& data, std::uint32_t fileCount, std::vector<Bytes>& files) {
    std::vector<std::uint64_t> lengths;
    // Must succeed before gather, which returns no result and gets no sizes for its destinations.
    // A refused table ends here, before its lengths are used to allocate anything.
    if (!GroupLayout::measure(data, fileCount, lengths)) return false;
    files.assign(fileCount, {});
    std::vector<std::uint8_t*> destinations;
    for (std::uint32_t i = 0; i < fileCount; ++i) {
        // Resize before taking the pointer, since growing the vector afterwards could move its
        // bytes. The outer list already has its full size, so it does not move either.
        files[i].resize(lengths[i]);
        destinations.push_back(files[i].data());
    }
    GroupLayout::gather(data, fileCount, destinations);
    return true;
}

TEST(GroupLayout, ThreeFilesInTwoChunks) {
    // Chunk values (2, 1, 0) and (1, 0, 3): pieces 2, 3, 3 then 1, 1, 4.
    const Bytes area = {'a', 'a', 'b', 'b', 'b', 'c', 'c', 'c', 'A', 'B', 'C', 'C', 'C', 'C'};
    const Bytes data = test::LayoutGroupRaw(area, {{2, 1, 0}, {1, 0, 3}});
    std::vector<Bytes> files;
    ASSERT_TRUE(Split(data, 3, files));
    // The first chunk takes 2 + 3 + 3 = 8 bytes, so the second part of file 0 is the single byte
    // at offset 8.
    EXPECT_EQ(files[0], (Bytes{'a', 'a', 'A'}));
    EXPECT_EQ(files[1], (Bytes{'b', 'b', 'b', 'B'}));
    EXPECT_EQ(files[2], (Bytes{'c', 'c', 'c', 'C', 'C', 'C', 'C'}));
}

TEST(GroupLayout, BuiltGroupsSplitBackIntoTheirFiles) {
    test::SeededRandom random(3);
    struct Case {
        std::uint32_t fileCount;
        std::uint32_t chunkCount;
        std::uint32_t maxFileBytes;
    };
    // 255 is the most chunks the one-byte count can hold; the last case has four chunks of nothing
    // but empty pieces.
    const Case cases[] = {{2, 1, 100}, {5, 3, 1000}, {40, 255, 300}, {300, 2, 50}, {3, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileCount << " files, " << c.chunkCount << " chunks");
        std::vector<Bytes> expected;
        for (std::uint32_t i = 0; i < c.fileCount; ++i)
            expected.push_back(random.payload(random.below(c.maxFileBytes + 1)));
        const Bytes data = test::BuildGroupData(expected, c.chunkCount, random.next());
        std::vector<Bytes> files;
        ASSERT_TRUE(Split(data, c.fileCount, files));
        EXPECT_EQ(files, expected);
    }
}

TEST(GroupLayout, MalformedTablesAreRefused) {
    // Ten bytes of data set the limit: row (4, 2) means pieces 4 and 6 and just fits, while (5, 1)
    // means 5 and 6, one byte too many. Using fewer is accepted, as the cases with no chunks or
    // empty pieces show.
    const Bytes area(10, 'q');
    struct Case {
        const char* name;
        Bytes data;
        std::uint32_t fileCount;
        bool ok;
    };
    const Case cases[] = {
        {"zero-length pieces", test::LayoutGroupRaw(area, {{0, 0}, {0, 0}}), 2, true},
        {"no chunks", test::LayoutGroupRaw(area, {}), 2, true},
        {"pieces fill the data area exactly", test::LayoutGroupRaw(area, {{4, 2}}), 2, true},
        {"a piece past the data area", test::LayoutGroupRaw(area, {{5, 1}}), 2, false},
        {"table larger than the buffer", Bytes{1, 2, 3, 4, 5, 6, 7, 1}, 2, false},
        {"K announces more rows than exist",
         [] {
             Bytes d = test::LayoutGroupRaw(Bytes(4, 'x'), {{1, 1}});
             // The last byte is the chunk count K. 200 rows of two 4-byte values need 1600 bytes,
             // but the whole buffer has 4 + 8 + 1 = 13.
             d.back() = 200;
             return d;
         }(),
         2, false},
        // 0x80000000 + 0x80000000 wraps to 0 in 32 bits; the total does not.
        {"file lengths whose 32-bit sum wraps",
         test::LayoutGroupRaw(area, {{0x80000000u, 0x80000000u}, {0, 0}}), 2, false},
        {"running sum that wraps to a small piece", test::LayoutGroupRaw(area, {{0xFFFFFFFFu, 2}}),
         2, false},
        {"empty data", Bytes{}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> files;
        EXPECT_EQ(Split(c.data, c.fileCount, files), c.ok);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
