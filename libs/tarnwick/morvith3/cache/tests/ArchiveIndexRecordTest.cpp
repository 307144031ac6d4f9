/*
 * Checks ArchiveIndex as decoded from the worker's index format and as filled directly by
 * makeSingle. Most tests describe an index as a plan of groups, encode it to bytes, decode those
 * bytes into a record and query the result. The refusal test keeps one good record and decodes bad
 * data into it again and again, so it also shows that a failed decode changes neither the highest
 * group nor the revision.
 */
#include <gtest/gtest.h>

#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/WorkerIndexBuilder.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

using test::WorkerIndexGroup;
using test::WorkerIndexPlan;

// Values follow from the id, so a wrong one points at the group it came from: id 3 gives CRC
// 0xA0000003, version 103, size 1003 and name hash 22.
WorkerIndexGroup WorkerGroup(std::uint32_t id, std::vector<std::uint32_t> files) {
    WorkerIndexGroup group;
    group.id = id;
    group.crc = 0xA0000000u + id;
    group.version = static_cast<std::int32_t>(100 + id);
    group.fileIds = std::move(files);
    group.nameHash = id * 7 + 1;
    group.digest.fill(static_cast<std::uint8_t>(id));
    group.size = 1000 + id;
    return group;
}

// Decodes into the caller's record rather than a new one, so a test can see what a refused decode
// leaves behind.
bool DecodeIndex(ArchiveIndex& index, const std::vector<std::uint8_t>& data,
                 bool checkRevision = false, const CacheLimits& limits = {}) {
    const auto buffer = test::MakeBuffer(data);
    return index.decode(*buffer, checkRevision, limits);
}

TEST(ArchiveIndexRecord, FileIdsWithGapsGiveCountsPresenceAndOrdinals) {
    WorkerIndexPlan plan;
    plan.revision = 9;
    plan.groups = {WorkerGroup(1, {0, 1}), WorkerGroup(3, {0, 2, 5}), WorkerGroup(4, {2, 3})};
    ArchiveIndex index;
    ASSERT_TRUE(DecodeIndex(index, test::EncodeWorkerIndex(plan)));

    EXPECT_EQ(index.revision(), 9);
    EXPECT_EQ(index.maxGroup(), 4);
    EXPECT_EQ(index.listedCount(), 3u);
    // getFileCount spans the gaps: highest file id 5 plus one gives 6, while listedFileCount below
    // gives the 3 files really listed. fileOrdinal is the place among the listed files, so file 5
    // has ordinal 2.
    EXPECT_EQ(index.getFileCount(3), 6u);
    const bool present[] = {true, false, true, false, false, true, false};
    for (std::int32_t file = 0; file < 7; ++file) {
        SCOPED_TRACE(file);
        EXPECT_EQ(index.hasFile(3, file), present[file]);
    }
    EXPECT_EQ(index.fileOrdinal(3, 5), 2u);
    EXPECT_EQ(index.fileOrdinal(3, 2), 1u);
    // Missing ids before the first listed one count as gaps too.
    EXPECT_FALSE(index.hasFile(4, 0));
    EXPECT_TRUE(index.hasFile(4, 3));
    EXPECT_EQ(index.fileOrdinal(4, 3), 1u);
    // Unlisted and out-of-range groups.
    EXPECT_FALSE(index.hasFile(2, 0));
    // Group 2 is a gap below the highest id and group 9 lies past it; both must answer -1.
    EXPECT_EQ(index.groupVersion(2), -1);
    EXPECT_EQ(index.groupVersion(9), -1);
    EXPECT_EQ(index.groupCrc(9), -1);
    EXPECT_EQ(index.getFileCount(9), 0u);
    EXPECT_EQ(index.groupVersion(3), 103);
    EXPECT_EQ(static_cast<std::uint32_t>(index.groupCrc(3)), 0xA0000003u);
    EXPECT_EQ(index.listedFileCount(3), 3u);
}

TEST(ArchiveIndexRecord, FlagBlocksAreReadOrSkipped) {
    WorkerIndexPlan plan;
    // Sets all four flag bits the decoder accepts; 0x10 is refused as unknown in the next test.
    plan.flags = 0x0F;
    plan.groups = {WorkerGroup(0, {0}), WorkerGroup(2, {0, 1})};
    plan.groups[1].nameHash = archiveNameHash("main");
    ArchiveIndex index;
    ASSERT_TRUE(DecodeIndex(index, test::EncodeWorkerIndex(plan)));
    EXPECT_EQ(index.totalSize(), 1000 + 1002);
    // Digests are indexed by group id, so ids 0 to 2 need three slots although group 1 is not
    // listed.
    ASSERT_EQ(index.groupDigests().size(), 3u);
    EXPECT_EQ(index.groupDigests()[2][63], 2);
    EXPECT_EQ(index.groupVersion(2), 102);
    EXPECT_EQ(index.mainGroup(), 2);

    std::int32_t id = -1;
    EXPECT_EQ(index.getGroupIdByHash(id, static_cast<std::int32_t>(archiveNameHash("main"))),
              CacheResult::Ready);
    EXPECT_EQ(id, 2);
    // Hash 1 is what WorkerGroup gave group 0: 0 * 7 + 1.
    EXPECT_EQ(index.getGroupIdByHash(id, 1), CacheResult::Ready);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(index.getGroupIdByHash(id, 12345), CacheResult::NotFound);
}

TEST(ArchiveIndexRecord, RevisionCheckAndRefusedDataLeaveTheRecord) {
    WorkerIndexPlan plan;
    plan.revision = 5;
    plan.groups = {WorkerGroup(1, {0})};
    ArchiveIndex index = [&] {
        const auto buffer = test::MakeBuffer(test::EncodeWorkerIndex(plan));
        return ArchiveIndex::fromData(0x1234, {}, *buffer);
    }();
    ASSERT_EQ(index.revision(), 5);
    EXPECT_EQ(index.crc(), 0x1234u);

    WorkerIndexPlan other = plan;
    other.revision = 6;
    other.groups = {WorkerGroup(1, {0}), WorkerGroup(8, {0})};
    // With the revision check on, revision 6 is refused by a record at revision 5. Had it been
    // taken, the highest group would be 8.
    EXPECT_FALSE(DecodeIndex(index, test::EncodeWorkerIndex(other), true));
    EXPECT_EQ(index.maxGroup(), 1);

    auto protocol6 = test::EncodeWorkerIndex(plan);
    protocol6[0] = 6;
    const std::vector<std::uint8_t> full = test::EncodeWorkerIndex(other);
    WorkerIndexPlan decreasing = other;
    decreasing.groups = {WorkerGroup(5, {0}), WorkerGroup(3, {0})};
    WorkerIndexPlan repeatedFile = other;
    repeatedFile.groups = {WorkerGroup(1, {0, 0})};
    WorkerIndexPlan tooManyGroups = other;
    tooManyGroups.groups = {WorkerGroup(100, {0})};
    WorkerIndexPlan unknownFlag = other;
    unknownFlag.flags = 0x10;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    CacheLimits limits;
    // The other cases use group ids of 8 or less, so this limit can refuse only group 100.
    limits.maxGroupsPerArchive = 50;
    const Case cases[] = {
        {"protocol 6", protocol6},
        {"cut short", std::vector<std::uint8_t>(full.begin(), full.end() - 1)},
        {"decreasing group ids", test::EncodeWorkerIndex(decreasing)},
        {"repeated file id", test::EncodeWorkerIndex(repeatedFile)},
        {"group id past the limit", test::EncodeWorkerIndex(tooManyGroups)},
        {"unknown flag bit", test::EncodeWorkerIndex(unknownFlag)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The revision check is off here, so the differing revision 6 cannot be what refuses a
        // case.
        EXPECT_FALSE(DecodeIndex(index, c.data, false, limits));
        EXPECT_EQ(index.maxGroup(), 1);
        EXPECT_EQ(index.revision(), 5);
    }
}

TEST(ArchiveIndexRecord, SingleRecordStandsForOneGroup) {
    ArchiveIndex index;
    EXPECT_TRUE(index.empty());
    index.makeSingle(0xFFFFFFFFu, 12);
    EXPECT_FALSE(index.empty());
    EXPECT_EQ(index.groupVersion(77), 12);
    // The CRC 0xFFFFFFFF reads as -1 when signed, the same answer an unlisted group gives; the
    // version and file count show that group 77 is covered.
    EXPECT_EQ(index.groupCrc(77), -1);
    EXPECT_EQ(index.listedFileCount(77), 1u);
}

}  // namespace
}  // namespace mrth::tarnwick
