/*
 * Checks how Archive decodes a container-wrapped index into its group and file tables, and how the
 * smaller readers, readGroupCount and ArchiveMasterTable, treat their bytes. The fixture encodes a
 * plan, wraps it in a container and decodes it with a newly made Archive, which the test then
 * queries. Valid plans cover the protocols, gaps, names and count forms. Damaged or oversized ones
 * must be refused with no groups left, and huge ids without large allocations.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/Corruptions.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "heap/AllocatorStack.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/ArchiveNameHash.h"
#include "tarnwick/morvith3/cache/ArchiveMasterTable.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "tarnwick/morvith3/net/tests/PingWorkers.h"
#include "testsupport/CountingAllocator.h"

namespace mrth::tarnwick {
namespace {

using test::Compression;
using test::IndexGroup;
using test::IndexPlan;

// Each value can be worked out from the id: group 5 has CRC 0xC0000005 and version 51. File hashes
// are offset from the group's hash, so with a group hash of 11 file 3 gets 15.
IndexGroup Group(std::uint32_t id, std::vector<std::uint32_t> files, std::uint32_t nameHash = 0) {
    IndexGroup group;
    group.id = id;
    group.nameHash = nameHash;
    group.crc = 0xC0000000u + id;
    group.version = static_cast<std::int32_t>(id * 10 + 1);
    for (const std::uint32_t file : files) group.files.push_back({file, nameHash + file + 1});
    return group;
}

class ArchiveIndexTest : public testing::Test {
protected:
    // Each call replaces m_archive, so tables from an earlier decode cannot satisfy a later check.
    // After a refusal the archive stays in place for the test to inspect.
    bool Decode(const std::vector<std::uint8_t>& container, const CacheLimits& limits = {}) {
        m_archive = std::make_unique<Archive>(m_provider, 7, ArchiveOptions{}, limits);
        auto buffer = test::MakeBuffer(container);
        return m_archive->decodeIndex(*buffer);
    }
    bool DecodePlan(const IndexPlan& plan, Compression type = Compression::None) {
        return Decode(test::BuildContainer(type, test::EncodeIndex(plan)));
    }

    // Declared before m_archive, which is built with it, so the archive is destroyed first.
    test::RecordingProvider m_provider;
    std::unique_ptr<Archive> m_archive;
};

TEST_F(ArchiveIndexTest, ProtocolsAndCountForms) {
    struct Case {
        const char* name;
        std::uint8_t protocol;
        test::CountForm form;
        std::uint32_t secondId;
    };
    // Ids are stored as steps from the one before, so the second id after group 0 is itself the
    // step. Protocols 5 and 6 hold 40000 in two bytes; protocol 7 has only 15 bits there, so
    // anything above 32767 needs four. 70000 does not fit 16 bits and is tried with protocol 7
    // only.
    const Case cases[] = {
        {"protocol 5", 5, test::CountForm::Shortest, 40000},
        {"protocol 6, delta 40000 in two bytes", 6, test::CountForm::Shortest, 40000},
        {"protocol 7, delta 40000 in four bytes", 7, test::CountForm::Shortest, 40000},
        {"protocol 7, small delta in two bytes", 7, test::CountForm::Shortest, 300},
        {"protocol 7, small delta in four bytes", 7, test::CountForm::Wide, 300},
        {"protocol 7, delta above 16 bits", 7, test::CountForm::Shortest, 70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexPlan plan;
        plan.protocol = c.protocol;
        plan.revision = 1234;
        plan.countForm = c.form;
        // The file ids step by 39999, so the file lists need a large count as well as the group
        // list.
        plan.groups = {Group(0, {0}), Group(c.secondId, {1, 40000})};
        ASSERT_TRUE(DecodePlan(plan, Compression::Gzip));
        EXPECT_EQ(m_archive->protocol(), c.protocol);
        // Protocol 5 carries no revision, so the planned 1234 is lost and 0 is read back.
        EXPECT_EQ(m_archive->revision(), c.protocol == 5 ? 0 : 1234);
        // groupCount counts slots, gaps included: a highest id of 40000 gives 40001, though only
        // two groups are listed.
        ASSERT_EQ(m_archive->groupCount(), c.secondId + 1u);
        EXPECT_EQ(m_archive->getGroupVersion(static_cast<std::int32_t>(c.secondId)),
                  static_cast<std::int32_t>(c.secondId * 10 + 1));
        EXPECT_EQ(m_archive->getGroupCrc(static_cast<std::int32_t>(c.secondId)),
                  0xC0000000u + c.secondId);
        std::vector<std::int32_t> ids;
        EXPECT_EQ(m_archive->getFileIds(ids, static_cast<std::int32_t>(c.secondId)),
                  CacheResult::Ready);
        EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 40000}));
    }
}

TEST_F(ArchiveIndexTest, UnlistedIdsAreAbsentSlots) {
    IndexPlan plan;
    plan.groups = {Group(0, {0}), Group(5, {2, 3}), Group(6, {})};
    ASSERT_TRUE(DecodePlan(plan));
    ASSERT_EQ(m_archive->groupCount(), 7u);
    for (std::int32_t id = 1; id <= 4; ++id) {
        SCOPED_TRACE(id);
        // The slot itself marks absence with version -1, but the getter turns that into 0. Code
        // that reads m_version directly must expect -1.
        EXPECT_EQ(m_archive->group(id)->m_version, -1);
        EXPECT_EQ(m_archive->getGroupVersion(id), 0);
    }
    std::vector<std::int32_t> ids;
    EXPECT_EQ(m_archive->getGroupIds(ids), CacheResult::Ready);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 5, 6}));
    // File slots 0 and 1 of group 5 are absent; group 6 is listed with no files.
    ASSERT_EQ(m_archive->group(5)->m_files.size(), 4u);
    EXPECT_EQ(m_archive->group(5)->m_files[1].m_start, -1);
    // A listed file starts at 0 after decoding, which keeps it distinct from the -1 of an absent
    // slot.
    EXPECT_EQ(m_archive->group(5)->m_files[2].m_start, 0);
    EXPECT_TRUE(m_archive->group(6)->m_files.empty());
    EXPECT_EQ(m_archive->getFileIds(ids, 6), CacheResult::Ready);
    EXPECT_TRUE(ids.empty());
}

TEST_F(ArchiveIndexTest, NoGroupsDecodes) {
    IndexPlan plan;
    plan.protocol = 7;
    ASSERT_TRUE(DecodePlan(plan));
    // An accepted index may have no groups, so a zero count alone does not mean refusal; the
    // protocol is checked too.
    EXPECT_EQ(m_archive->groupCount(), 0u);
    EXPECT_EQ(m_archive->protocol(), 7);
}

TEST_F(ArchiveIndexTest, NamesAndTheLaterOfTwoEqualHashes) {
    IndexPlan plan;
    plan.named = true;
    // Groups 1 and 3 share a name on purpose: the lookup must give 3, the later one. Lookups also
    // ignore case, as "WALLS" and "Gate" show.
    plan.groups = {Group(1, {0, 1}, archiveNameHash("walls")),
                   Group(2, {0}, archiveNameHash("floors")),
                   Group(3, {4}, archiveNameHash("walls"))};
    plan.groups[0].files[1].nameHash = archiveNameHash("gate");
    ASSERT_TRUE(DecodePlan(plan, Compression::Bzip2));
    EXPECT_EQ(m_archive->getGroupId("walls"), 3);
    EXPECT_EQ(m_archive->getGroupId("WALLS"), 3);
    EXPECT_EQ(m_archive->getGroupId("floors"), 2);
    EXPECT_EQ(m_archive->getGroupId("roofs"), -1);
    EXPECT_EQ(m_archive->getFileId(1, "Gate"), 1);
    EXPECT_EQ(m_archive->getFileId(1, "door"), -1);
    // An unknown group gives -1, just like an unknown file name.
    EXPECT_EQ(m_archive->getFileId(99, "gate"), -1);
    EXPECT_EQ(m_archive->group(2)->m_nameHash, archiveNameHash("floors"));
}

TEST_F(ArchiveIndexTest, IndexCrcCoversTheWholeContainer) {
    IndexPlan plan;
    plan.groups = {Group(0, {0})};
    const auto container = test::BuildContainer(Compression::Lzma, test::EncodeIndex(plan));
    ASSERT_TRUE(Decode(container));
    // The CRC is taken over the container as it arrived, still compressed and with its header, not
    // over the unpacked index.
    EXPECT_EQ(m_archive->indexCrc(),
              crc32(0, container.data(), static_cast<uInt>(container.size())));
}

TEST_F(ArchiveIndexTest, RefusedIndexesLeaveTheTablesEmpty) {
    IndexPlan valid;
    // Protocol 6 fixes the layout the cases patch: byte 0 is the protocol, and the flags follow
    // the revision at byte 5.
    valid.protocol = 6;
    valid.groups = {Group(0, {0}), Group(3, {1, 2})};
    const auto index = test::EncodeIndex(valid);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> container;
        std::int32_t protocol;  // afterwards
    };
    // The protocol left behind tells the refusals apart: one value for a container that does not
    // decode, another for unknown flags, and 0 for an unsupported protocol or an empty index.
    const Case cases[] = {
        {"container does not decode",
         test::WithContainerType(test::BuildContainer(Compression::None, index), 9),
         Archive::UndecodableIndex},
        {"protocol 4", test::BuildContainer(Compression::None, test::WithByte(index, 0, 4)), 0},
        {"protocol 8", test::BuildContainer(Compression::None, test::WithByte(index, 0, 8)), 0},
        {"flags 2", test::BuildContainer(Compression::None, test::WithByte(index, 5, 2)),
         Archive::UnknownIndexFlags},
        {"empty index", test::BuildContainer(Compression::None, {}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Decode(c.container));
        EXPECT_EQ(m_archive->protocol(), c.protocol);
        EXPECT_EQ(m_archive->groupCount(), 0u);
    }
}

TEST_F(ArchiveIndexTest, EveryPrefixOfAValidIndexIsRefused) {
    for (const std::uint8_t protocol : {5, 6, 7}) {
        IndexPlan plan;
        plan.protocol = protocol;
        plan.named = true;
        plan.countForm = test::CountForm::Wide;  // four-byte counts in protocol 7
        // Names, gaps and a group without files put every kind of table into the index, so the
        // cuts fall inside each of them.
        plan.groups = {Group(2, {0, 3}, 11), Group(9, {}, 12), Group(10, {5}, 13)};
        const auto index = test::EncodeIndex(plan);
        for (std::size_t length = 0; length < index.size(); ++length) {
            SCOPED_TRACE(testing::Message()
                         << "protocol " << int(protocol) << ", " << length << " bytes");
            // Exactly sized data: ASan catches any read past them.
            EXPECT_FALSE(
                Decode(test::BuildContainer(Compression::None, test::Truncated(index, length))));
            EXPECT_EQ(m_archive->groupCount(), 0u);
        }
        // The uncut index must decode, or the refusals above would prove nothing about the cuts.
        EXPECT_TRUE(Decode(test::BuildContainer(Compression::None, index)));
    }
}

TEST_F(ArchiveIndexTest, IdsMustIncreaseAndStayWithinTheCaps) {
    CacheLimits small;
    small.maxGroupsPerArchive = 100;
    small.maxFilesPerGroup = 50;
    small.maxFileSlotsPerArchive = 120;
    struct Case {
        const char* name;
        std::vector<IndexGroup> groups;
        bool ok;
    };
    // Caps are exclusive: group 99 passes a cap of 100 and file 49 a cap of 50. File slots count
    // gaps, so a highest file id of 49 costs 50 slots; two such groups take 100 of the 120
    // allowed, and three would take 150.
    const Case cases[] = {
        {"within the caps", {Group(0, {0, 49}), Group(99, {0, 49})}, true},
        {"group id at the cap", {Group(100, {0})}, false},
        {"group id repeated", {Group(3, {0}), Group(3, {0})}, false},
        {"group ids decreasing", {Group(5, {0}), Group(4, {0})}, false},
        {"file id at the cap", {Group(0, {50})}, false},
        {"file id repeated", {Group(0, {1, 1})}, false},
        {"file tables above the archive's total",
         {Group(0, {49}), Group(1, {49}), Group(2, {49})},
         false},
        {"group id wrapping past 2^32", {Group(5, {0}), Group(1, {0})}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexPlan plan;
        plan.protocol = 7;
        plan.groups = c.groups;
        EXPECT_EQ(Decode(test::BuildContainer(Compression::None, test::EncodeIndex(plan)), small),
                  c.ok);
        EXPECT_EQ(m_archive->groupCount() != 0, c.ok);
    }
}

TEST_F(ArchiveIndexTest, HugeIdsAllocateNothingLarge) {
    // Creates the buffer pool ahead of the measurement, so that its own allocation is not counted
    // as the decoder's.
    MakeBufferPoolNow();
    // One id near 2^31 must be refused before any table is sized from it.
    for (const std::uint32_t id : {0x7FFFFFFFu, 1u << 20}) {
        SCOPED_TRACE(id);
        IndexPlan plan;
        plan.protocol = 7;
        plan.groups = {Group(id, {0})};
        const auto container = test::BuildContainer(Compression::None, test::EncodeIndex(plan));
        // Workers left from earlier work must end first, or their allocations could mix with the
        // ones being counted.
        ASSERT_TRUE(mrth::test::WaitForPingWorkersToEnd());
        test::CountingAllocator counting;
        {
            ScopedAllocator scope(counting);
            EXPECT_FALSE(Decode(container));
        }
        // Even one byte per slot would need 1 MiB for id 2^20, so staying under 4096 shows that no
        // table was sized from the id.
        EXPECT_LT(counting.LargestRequest(), 4096u);
    }
    IndexPlan files;
    files.protocol = 7;
    // The first id alone would need 65536 file slots, so the same bound shows that the file table
    // is not allocated before the list is refused.
    files.groups = {Group(0, {0xFFFF, 0x7FFFFFFE})};
    ASSERT_TRUE(mrth::test::WaitForPingWorkersToEnd());
    test::CountingAllocator counting;
    {
        ScopedAllocator scope(counting);
        EXPECT_FALSE(Decode(test::BuildContainer(Compression::None, test::EncodeIndex(files))));
    }
    EXPECT_LT(counting.LargestRequest(), 4096u);
}

TEST(ReadGroupCount, TwoOrFourBytesByProtocol) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::int32_t protocol;
        std::uint32_t value;
        std::uint64_t position;
    };
    // In protocol 7 a set top bit in the first byte selects four bytes and is then cleared: 80 00
    // 9C 40 gives 0x9C40, or 40000. In protocols 5 and 6 that bit is part of the value, so 9C 40
    // is 40000 already. The spare zero bytes let the position reveal a read that is too long.
    const Case cases[] = {
        {{0x9C, 0x40, 0, 0}, 6, 40000, 2},       {{0x9C, 0x40, 0, 0}, 5, 40000, 2},
        {{0x80, 0x00, 0x9C, 0x40}, 7, 40000, 4}, {{0xFF, 0xFF, 0xFF, 0xFF}, 7, 0x7FFFFFFF, 4},
        {{0x7F, 0xFF, 0, 0}, 7, 0x7FFF, 2},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto buffer = test::MakeBuffer(cases[i].bytes);
        EXPECT_EQ(readGroupCount(*buffer, cases[i].protocol), cases[i].value);
        EXPECT_EQ(buffer->position(), cases[i].position);
        EXPECT_FALSE(buffer->hasOverrun());
    }
    // The top bit asks for four bytes but only three are there: the result is 0, and the overrun
    // mark is what tells this from a real zero.
    auto cut = test::MakeBuffer({0x80, 0x00, 0x01});
    EXPECT_EQ(readGroupCount(*cut, 7), 0u);
    EXPECT_TRUE(cut->hasOverrun());
}

TEST(ArchiveMasterTable, EntriesWhollyWithinTheData) {
    const auto master = test::BuildMasterIndex(
        {{0x11111111, 1}, {0x22222222, 2}, {0x33333333, 3}, {0x44444444, 4}});
    // Cut in the middle of archive 3's entry: archives 0 to 2 only.
    const auto cut = test::Truncated(master, master.size() - 3);
    EXPECT_EQ(ArchiveMasterTable::entryCount(cut), 3u);
    ArchiveMasterEntry entry;
    ASSERT_TRUE(ArchiveMasterTable::readEntry(cut, 2, entry));
    EXPECT_EQ(entry.crc, 0x33333333u);
    EXPECT_EQ(entry.version, 3u);
    // Entry 3 is only partly present, so it is refused outright rather than read in part; a
    // negative archive is refused as well.
    EXPECT_FALSE(ArchiveMasterTable::readEntry(cut, 3, entry));
    EXPECT_FALSE(ArchiveMasterTable::readEntry(cut, -1, entry));
    // Four bytes cannot hold even the first entry, which needs a CRC and a version.
    EXPECT_FALSE(ArchiveMasterTable::readEntry(test::Truncated(master, 4), 0, entry));
}

}  // namespace
}  // namespace mrth::tarnwick
