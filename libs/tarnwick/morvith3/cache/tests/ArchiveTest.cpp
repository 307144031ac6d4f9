/*
 * Tests how an archive turns its index and delivered group containers into files, and when it
 * answers Ready, Pending or NotFound. A test opens an archive, loads the index, then delivers
 * containers by hand or lets the provider do so, and reads files back. The provider records what
 * the archive asks for, so the tests can also check that nothing is requested twice or needlessly.
 * Delivery by hand goes straight to the archive and leaves no request behind. The provider
 * outlives a reopened archive, and its recorded requests carry over.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/Corruptions.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/SeededRandom.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "testsupport/CapturedLog.h"

namespace mrth::tarnwick {
namespace {

using test::Compression;
using Bytes = std::vector<std::uint8_t>;

// The expected log lines spell this id out as "Archive 4", so the two must change together.
constexpr std::int32_t ArchiveId = 4;

// An archive of three groups: 0 holds one file, 2 holds files 0, 1 and 3
// (in 2 chunks), 3 is listed without files. Group 1 is not listed.
class ArchiveTest : public testing::Test {
protected:
    void SetUp() override {
        test::SeededRandom random(11);
        m_single = random.payload(300);
        // Positions here are not file ids: group 2 lists the ids 0, 1 and 3, so file 3 is the
        // entry at position 2. The middle payload has length 0, which covers an empty file between
        // two filled ones.
        m_files = {random.payload(40), random.payload(0), random.payload(900)};
        m_containers[0] = test::BuildContainer(Compression::None, m_single);
        m_containers[2] =
            test::BuildContainer(Compression::Gzip, test::BuildGroupData(m_files, 2, 5));
        m_containers[3] = test::BuildContainer(Compression::None, {});
        m_index.protocol = 6;
        m_index.named = true;
        // The third and fourth values of a group are its crc and version. They are arbitrary here
        // and not computed from the containers; the tests look for them in the recorded requests.
        m_index.groups = {{0, 100, 0xAAAA0000, 5, {{0, 0}}},
                          {2, 200, 0xAAAA0002, 7, {{0, 1}, {1, 2}, {3, 3}}},
                          {3, 300, 0xAAAA0003, 9, {}}};
    }

    // Replaces any earlier archive, so index and groups start empty again. The provider has to be
    // attached to the new object each time, or it would go on holding the old one.
    void Open(const ArchiveOptions& options = {}) {
        m_archive = std::make_unique<Archive>(m_provider, ArchiveId, options);
        m_provider.attach(*m_archive);
    }
    void LoadIndex() {
        auto index =
            test::MakeBuffer(test::BuildContainer(Compression::Gzip, test::EncodeIndex(m_index)));
        ASSERT_TRUE(m_archive->decodeIndex(*index));
    }
    // Hands over the container as if a download had finished, without going through the provider.
    // The archive must have its index first, since that is where its groups are listed.
    void Deliver(std::int32_t group) {
        m_archive->setGroupData(group, test::MakeBuffer(m_containers[group]));
    }

    // The result lands in m_out, which the next call overwrites; a test that compares two buffers
    // has to copy the pointer first.
    const CacheResult& Get(std::int32_t group, std::int32_t file, bool keep = true) {
        return m_archive->getFile(m_out, group, file, nullptr, keep);
    }

    test::RecordingProvider m_provider;
    std::unique_ptr<Archive> m_archive;
    test::IndexPlan m_index;
    std::map<std::int32_t, Bytes> m_containers;
    Bytes m_single;
    std::vector<Bytes> m_files;
    std::shared_ptr<Buffer> m_out;
};

TEST_F(ArchiveTest, BeforeTheIndexFilesAreNotFoundAndListsArePending) {
    Open();
    std::vector<std::int32_t> ids;
    EXPECT_EQ(Get(0, 0), CacheResult::NotFound);
    EXPECT_EQ(m_archive->getGroupIds(ids), CacheResult::Pending);
    EXPECT_EQ(m_archive->getFileIds(ids, 0), CacheResult::Pending);
    EXPECT_EQ(m_archive->getFileFlat(m_out, 0, true), CacheResult::Pending);
    EXPECT_EQ(m_archive->requestAll(), CacheResult::NotFound);
    EXPECT_EQ(m_archive->percent(), 0);
    // While no index is loaded, its progress is whatever the provider reports.
    m_provider.indexPercentAnswer = 42;
    EXPECT_EQ(m_archive->indexPercent(), 42);
    EXPECT_FALSE(m_archive->isIndexReady());
    EXPECT_TRUE(m_provider.requests.empty());
}

TEST_F(ArchiveTest, FailedIndexAnswersByOptionality) {
    for (const bool optional : {false, true}) {
        SCOPED_TRACE(optional ? "optional" : "required");
        ArchiveOptions options;
        options.optional = optional;
        Open(options);
        auto broken = test::MakeBuffer(test::WithContainerType(m_containers[0], 7));
        EXPECT_FALSE(m_archive->decodeIndex(*broken));
        // Starts with an entry so that the check for an empty list proves the call clears it, even
        // when the answer is NotFound.
        std::vector<std::int32_t> ids{1};
        const CacheResult& expected = optional ? CacheResult::Ready : CacheResult::NotFound;
        EXPECT_EQ(m_archive->getGroupIds(ids), expected);
        EXPECT_TRUE(ids.empty());
        EXPECT_EQ(m_archive->getFileIds(ids, 0), expected);
        EXPECT_EQ(m_archive->getFileFlat(m_out, 0, true), CacheResult::NotFound);
        // An optional archive with a failed index counts as finished, at 100, while a required one
        // still passes on the provider's 7.
        m_provider.indexPercentAnswer = 7;
        EXPECT_EQ(m_archive->indexPercent(), optional ? 100 : 7);
        // A failed index is "loaded" (its protocol is set) but has no groups.
        EXPECT_EQ(m_archive->isIndexReady(), optional);
    }
    Open({.optional = true});
    EXPECT_FALSE(m_archive->isIndexReady());
    // Setting this protocol is enough to make an optional archive ready, with no index decoded at
    // all.
    m_archive->setProtocol(Archive::MissingFromMaster);
    EXPECT_EQ(m_archive->indexPercent(), 100);
    EXPECT_TRUE(m_archive->isIndexReady());
}

TEST_F(ArchiveTest, MissingGroupIsRequestedThenReady) {
    Open();
    LoadIndex();
    // The first ask both sends the request and answers Pending; the crc and version sent along
    // come from the index entry of group 2.
    EXPECT_EQ(Get(2, 3), CacheResult::Pending);
    ASSERT_EQ(m_provider.requests.size(), 1u);
    EXPECT_EQ(m_provider.requests[0].archive, ArchiveId);
    EXPECT_EQ(m_provider.requests[0].group, 2);
    EXPECT_EQ(m_provider.requests[0].request.kind, ArchiveProvider::Urgent);
    EXPECT_EQ(m_provider.requests[0].request.crc, 0xAAAA0002u);
    EXPECT_EQ(m_provider.requests[0].request.version, 7u);

    Deliver(2);
    // One delivery serves all three files, so the request count below must stay at 1.
    for (std::int32_t file : {0, 1, 3}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(Get(2, file), CacheResult::Ready);
        EXPECT_EQ(m_out->position(), 0u);
        EXPECT_EQ(BytesFrom(m_out), m_files[file == 3 ? 2 : file]);
    }
    EXPECT_EQ(m_provider.requests.size(), 1u);
    // Id 2 is a gap inside the file table, 4 lies just past its end and -1 before its start. The
    // group ids that follow test the same three edges: 1 is a gap, -5 is negative and 1000 is past
    // the end.
    EXPECT_EQ(Get(2, 2), CacheResult::NotFound);
    EXPECT_EQ(Get(2, 4), CacheResult::NotFound);
    EXPECT_EQ(Get(2, -1), CacheResult::NotFound);
    EXPECT_EQ(Get(1, 0), CacheResult::NotFound);
    EXPECT_EQ(Get(-5, 0), CacheResult::NotFound);
    EXPECT_EQ(Get(1000, 0), CacheResult::NotFound);
}

TEST_F(ArchiveTest, OneFileOfAPlainContainerIsTheStoredBytes) {
    Open();
    LoadIndex();
    Deliver(0);
    ASSERT_EQ(Get(0, 0), CacheResult::Ready);
    EXPECT_EQ(m_out->position(), 0u);
    // A group with one file has no chunk table after the data, so the readable part must cover the
    // whole payload of 300 bytes.
    EXPECT_EQ(m_out->readableEnd(), m_single.size());
    EXPECT_EQ(BytesFrom(m_out), m_single);
}

TEST_F(ArchiveTest, LocalDeliveryDuringTheRequestAnswersReadyAtOnce) {
    Open();
    LoadIndex();
    // The provider delivers inside the request call, so getFile has to look at the group again
    // after requesting instead of answering Pending straight away.
    m_provider.storeLocally(ArchiveId, 0, m_containers[0]);
    ASSERT_EQ(Get(0, 0), CacheResult::Ready);
    EXPECT_EQ(BytesFrom(m_out), m_single);
    EXPECT_EQ(m_provider.requests.size(), 1u);
}

TEST_F(ArchiveTest, MovingOutDecodesAgainOrRequestsAgain) {
    Open({.discardUnpacked = true});
    LoadIndex();
    Deliver(2);
    ASSERT_EQ(Get(2, 0, false), CacheResult::Ready);
    // Holding on to the first buffer keeps its memory in use, so a different pointer after the
    // second call proves a fresh decode. It also lets the test check that the second decode left
    // the first bytes alone.
    const std::shared_ptr<Buffer> first = m_out;
    EXPECT_FALSE(m_archive->group(2)->m_files[0].m_buffer);
    // The packed data are still there: the group decodes again.
    ASSERT_EQ(Get(2, 0, false), CacheResult::Ready);
    EXPECT_NE(m_out, first);
    EXPECT_EQ(BytesFrom(first), m_files[0]);
    EXPECT_EQ(BytesFrom(m_out), m_files[0]);
    // keep = true shares the buffer instead.
    ASSERT_EQ(Get(2, 3, true), CacheResult::Ready);
    EXPECT_EQ(m_out, m_archive->group(2)->m_files[3].m_buffer);
    EXPECT_TRUE(m_provider.requests.empty());

    // With the packed data dropped after decoding, a file that was moved out can come back only
    // through a new request. Nothing was requested in the first half, so the count of 1 below
    // belongs to this archive.
    Open({.discardPacked = true, .discardUnpacked = true});
    LoadIndex();
    Deliver(2);
    ASSERT_EQ(Get(2, 0, false), CacheResult::Ready);
    EXPECT_FALSE(m_archive->group(2)->m_packed);
    EXPECT_EQ(Get(2, 0, false), CacheResult::Pending);
    ASSERT_EQ(m_provider.requests.size(), 1u);
    EXPECT_EQ(m_provider.requests[0].group, 2);
    // Files still in memory are served without the packed data.
    EXPECT_EQ(Get(2, 1, true), CacheResult::Ready);
}

// Delivered data that do not decode are a failure, not a wait: a caller
// that got Pending would ask for ever.
TEST_F(ArchiveTest, UndecodableGroupIsNotFoundAndIsNotRequestedAgain) {
    Open();
    LoadIndex();
    const auto log = test::CapturedLog::Attach();
    m_archive->setGroupData(2, test::MakeBuffer(test::WithByte(m_containers[2], 9, 0)));
    // Asking three times checks that the failure is remembered: each answer is NotFound, and the
    // log line below still appears once.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Get(2, 0), CacheResult::NotFound);
    EXPECT_TRUE(m_provider.requests.empty());
    EXPECT_TRUE(m_archive->group(2)->m_packed);
    // Ready here means that the packed data have arrived, not that they can be decoded, so a
    // caller must still check the result of getFile.
    EXPECT_EQ(m_archive->requestGroup(2), CacheResult::Ready);  // packed data are present
    // Said once, not at every ask; again for data delivered anew.
    EXPECT_EQ(log->Count("Archive 4: group 2 cannot be unpacked"), 1u);
    // New data clear the remembered failure, so the group is tried again and the message is logged
    // a second time.
    m_archive->setGroupData(2, test::MakeBuffer(test::WithByte(m_containers[2], 9, 0)));
    EXPECT_EQ(Get(2, 1), CacheResult::NotFound);
    EXPECT_EQ(log->Count("Archive 4: group 2 cannot be unpacked"), 2u);
    test::CapturedLog::Detach(log);
}

TEST_F(ArchiveTest, SplitFailureLeavesTheGroupUndecoded) {
    Open();
    LoadIndex();
    Bytes bad = test::BuildGroupData(m_files, 2, 5);
    bad[bad.size() - 2] = 0xFF;  // the last chunk value runs past the data area
    m_archive->setGroupData(2, test::MakeBuffer(test::BuildContainer(Compression::Bzip2, bad)));
    EXPECT_EQ(Get(2, 0), CacheResult::NotFound);
    // The container itself unpacks and the fault shows up only while splitting, yet no file may
    // keep a buffer, not even one that comes before the bad chunk value.
    for (const ArchiveFile& file : m_archive->group(2)->m_files) EXPECT_FALSE(file.m_buffer);
}

TEST_F(ArchiveTest, FlatFilesAndIdLists) {
    Open();
    LoadIndex();
    Deliver(0);
    // With several groups the flat id is a group id, and the group must hold exactly one file.
    // That is why 0 works and 2, with three files, does not.
    EXPECT_EQ(m_archive->getFileFlat(m_out, 0, true), CacheResult::Ready);
    EXPECT_EQ(BytesFrom(m_out), m_single);
    EXPECT_TRUE(m_archive->isFileFlatReady(0));
    EXPECT_EQ(m_archive->getFileFlat(m_out, 2, true), CacheResult::NotFound);  // three files
    EXPECT_EQ(m_archive->getFileFlat(m_out, 1, true), CacheResult::NotFound);  // absent
    EXPECT_EQ(m_archive->getFileFlat(m_out, 3, true), CacheResult::NotFound);  // no files
    EXPECT_FALSE(m_archive->isFileFlatReady(2));

    std::vector<std::int32_t> ids;
    EXPECT_EQ(m_archive->getGroupIds(ids), CacheResult::Ready);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 2, 3}));
    EXPECT_EQ(m_archive->getFileIds(ids, 2), CacheResult::Ready);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 1, 3}));
    EXPECT_EQ(m_archive->getFileIds(ids, 1), CacheResult::NotFound);

    // An archive of a single group addresses its files by file id.
    m_index.groups = {{0, 100, 1, 1, {{0, 0}, {1, 0}, {3, 0}}}};
    m_containers[0] = test::BuildContainer(Compression::Lzma, test::BuildGroupData(m_files, 1, 9));
    Open();
    LoadIndex();
    Deliver(0);
    // Flat id 3 now means file 3 of group 0, stored at position 2 of the payloads; id 2 is again a
    // gap in the table.
    EXPECT_EQ(m_archive->getFileFlat(m_out, 3, true), CacheResult::Ready);
    EXPECT_EQ(BytesFrom(m_out), m_files[2]);
    EXPECT_EQ(m_archive->getFileFlat(m_out, 2, true), CacheResult::NotFound);
}

TEST_F(ArchiveTest, RequestsAndProgress) {
    Open();
    LoadIndex();
    m_provider.groupPercentAnswer = 50;
    EXPECT_EQ(m_archive->groupPercent(2), 50);
    EXPECT_EQ(m_archive->groupPercent(1), 0);
    // Tables of 1 and 4 slots: (500 + 2000) * 100 / (1 + 5000).
    EXPECT_EQ(m_archive->percent(), 49);

    EXPECT_EQ(m_archive->requestGroup(3), CacheResult::Ready);  // no files
    EXPECT_EQ(m_archive->requestGroup(1), CacheResult::NotFound);
    // Requests go out for groups 0 and 2 alone: group 3 has nothing to fetch, and the ask for the
    // unlisted group 1 above left no request.
    EXPECT_EQ(m_archive->requestAll(), CacheResult::Pending);
    ASSERT_EQ(m_provider.requests.size(), 2u);
    EXPECT_EQ(m_provider.requests[0].group, 0);
    EXPECT_EQ(m_provider.requests[1].group, 2);

    m_archive->prioritiseGroup(2);
    ASSERT_EQ(m_provider.prioritised.size(), 1u);
    EXPECT_EQ(m_provider.prioritised[0], std::make_pair(ArchiveId, 2));

    Deliver(0);
    Deliver(2);
    EXPECT_EQ(m_archive->groupPercent(2), 100);
    // Full delivery gives (1000 + 4000) * 100 / 5001 = 99.98, cut down to 99. Completion must
    // therefore be read from requestAll, not from a percentage of 100.
    EXPECT_EQ(m_archive->percent(), 99);
    EXPECT_EQ(m_archive->requestAll(), CacheResult::Ready);
    EXPECT_EQ(m_archive->indexPercent(), 100);
}

}  // namespace
}  // namespace mrth::tarnwick
