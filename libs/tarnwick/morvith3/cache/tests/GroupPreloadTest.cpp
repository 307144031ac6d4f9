/*
 * Drives GroupPreloadSource through repeated poll() calls and checks which files it reads, which
 * entries it registers and when it reports completion. FakeWorker answers from an in-memory index
 * and returns two-byte files holding the group and file id, so FakeItem can record which file it
 * was given. FakeOwner hands out the items and logs accepted entries and finished groups. The sets
 * held, decodePending and refuse each stall one stage (read, decode, registration), and the tests
 * clear them between polls to let the work go on.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/DornWorkerThread.h"
#include "tarnwick/morvith3/cache/GroupPreloadSource.h"
#include "tarnwick/morvith3/cache/PreloadOwner.h"
#include "tarnwick/morvith3/cache/tests/CacheTestUtil.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

using GroupFile = std::pair<std::int32_t, std::int32_t>;

// A worker answering from an index built for the test; every listed file is
// Ready unless held. Each file read is logged.
class FakeWorker final : public DornWorkerThread {
public:
    explicit FakeWorker(const test::IndexPlan& plan) {
        auto data = test::MakeBuffer(test::EncodeIndex(plan));
        m_index = ArchiveIndex::fromData(0, {}, *data);
    }
    // The descriptor is ignored, so any archive asked for gets the same index. The pointer refers
    // to a member, so it is valid only as long as this worker lives.
    const CacheResult& getIndex(ArchiveIndex*& out, const ArchiveDescriptor&) override {
        out = &m_index;
        return CacheResult::Ready;
    }
    const CacheResult& getPreloadIndex(ArchiveIndex*& out, const ArchiveDescriptor& d) override {
        return getIndex(out, d);
    }
    const CacheResult& getFile(std::shared_ptr<Buffer>& out, const ArchiveDescriptor&,
                               std::int32_t group, std::int32_t file, std::int32_t priority,
                               bool urgent, bool take, bool waitForDisk) override {
        // Logged before the held check, so a read that ends Pending counts too. That is how the
        // tests tell a retry from a poll that only waited.
        reads.emplace_back(group, file);
        // The value comes from m_sourceArchive.priority, which the fixture sets to 1.
        EXPECT_EQ(priority, 1);
        EXPECT_TRUE(urgent);
        EXPECT_FALSE(take);
        EXPECT_FALSE(waitForDisk);
        if (held.count({group, file}) != 0) return CacheResult::Pending;
        // File 2 of group 47 holds the bytes {47, 2}. The casts keep one byte per id, so ids used
        // in these tests must stay below 256.
        out = test::MakeBuffer({static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(file)});
        return CacheResult::Ready;
    }

    std::vector<GroupFile> reads;
    std::set<GroupFile> held;

private:
    ArchiveIndex m_index;
};

class FakeItem final : public PreloadItem {
public:
    explicit FakeItem(const std::set<GroupFile>& pending) : m_pending(pending) {}
    const CacheResult& decode(Buffer& file) override {
        // Braced initialisers run left to right, so the first byte read becomes the group and the
        // second the file.
        const GroupFile id{file.readUnsignedByte(), file.readUnsignedByte()};
        decoded = id;
        return m_pending.count(id) != 0 ? CacheResult::Pending : CacheResult::Ready;
    }
    // Starts at a pair that two unsigned bytes cannot yield, so an item not yet decoded can be
    // told apart.
    GroupFile decoded{-1, -1};

private:
    // A reference to the owner's set, not a copy: clearing it there also affects items already
    // created. The owner must outlive its items.
    const std::set<GroupFile>& m_pending;
};

class FakeOwner final : public PreloadOwner {
public:
    std::shared_ptr<PreloadItem> createItem() override {
        return std::make_shared<FakeItem>(decodePending);
    }
    const CacheResult& registerItem(std::int32_t, std::int32_t index,
                                    const std::shared_ptr<PreloadItem>&) override {
        // A refused entry is not logged, so registered holds just the accepted ones, in order.
        if (refuse.count(index) != 0) return CacheResult::Pending;
        registered.push_back(index);
        return CacheResult::Ready;
    }
    void groupComplete(std::int32_t group) override { completed.push_back(group); }

    std::set<GroupFile> decodePending;
    // Holds entry indexes as passed to registerItem, not group and file pairs.
    std::set<std::int32_t> refuse;
    std::vector<std::int32_t> registered;
    std::vector<std::int32_t> completed;
};

// Group 47 lists files 0, 2 and 4 (5 ids); group 48 files 0 and 1.
test::IndexPlan Plan() {
    test::IndexPlan plan;
    plan.protocol = 7;
    // Ids 1 and 3 of group 47 are left out on purpose: the tests need gaps that count as entries
    // but cause no read.
    plan.groups = {{47, 0, 1, 1, {{0, 0}, {2, 0}, {4, 0}}}, {48, 0, 2, 1, {{0, 0}, {1, 0}}}};
    return plan;
}

class GroupPreloadTest : public testing::Test {
protected:
    GroupPreloadTest() : m_worker(Plan()), m_archive(m_provider, 2, {}) {
        m_sourceArchive.descriptor.archive = 2;
        m_sourceArchive.priority = 1;
        m_sourceArchive.hasPriority = true;
    }
    std::unique_ptr<GroupPreloadSource> Source(GroupDescriptor group) {
        return std::make_unique<GroupPreloadSource>(m_owner, group, m_worker, m_archive,
                                                    m_sourceArchive);
    }

    FakeWorker m_worker;
    FakeOwner m_owner;
    // Declared ahead of m_archive because members are built in declaration order and the archive
    // is constructed with this provider.
    test::RecordingProvider m_provider;
    Archive m_archive;
    SourceArchive m_sourceArchive;
};

TEST_F(GroupPreloadTest, GroupListingThreeOfFiveIdsCompletesAfterThoseThree) {
    auto source = Source({47, 0});
    // Highest listed id 4 plus one, so the gaps at 1 and 3 are included.
    EXPECT_EQ(source->fileCount(), 5);
    std::shared_ptr<PreloadItem> item;
    EXPECT_EQ(source->entry(2, item), CacheResult::Pending);  // not started
    EXPECT_EQ(item, nullptr);

    EXPECT_EQ(source->poll(), CacheResult::Ready);
    EXPECT_TRUE(source->isComplete());
    // Three reads give a count of 5, since the two absent ids count as done.
    EXPECT_EQ(source->count(), 5);
    EXPECT_EQ(m_worker.reads, (std::vector<GroupFile>{{47, 0}, {47, 2}, {47, 4}}));
    EXPECT_EQ(m_owner.registered, (std::vector<std::int32_t>{0, 2, 4}));
    EXPECT_EQ(m_owner.completed, std::vector<std::int32_t>{47});
    ASSERT_EQ(source->entry(2, item), CacheResult::Ready);
    EXPECT_EQ(static_cast<FakeItem&>(*item).decoded, GroupFile(47, 2));
    // item still holds file 2 from the call above, so the null check below also shows that the out
    // parameter is cleared.
    EXPECT_EQ(source->entry(1, item), CacheResult::Ready);  // absent from the index
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(source->entry(5, item), CacheResult::NotFound);
    EXPECT_EQ(source->poll(), CacheResult::Ready);
    EXPECT_EQ(m_worker.reads.size(), 3u);  // nothing read again
}

TEST_F(GroupPreloadTest, FileNotReadyWaitsForItsCountdownThenIsRetried) {
    auto source = Source({47, 0});
    m_worker.held = {{47, 2}};
    EXPECT_EQ(source->poll(), CacheResult::Pending);
    // Files 0 and 4 plus the absent ids 1 and 3. A held file does not keep the later file 4 from
    // being read.
    EXPECT_EQ(source->count(), 4);
    std::shared_ptr<PreloadItem> item;
    EXPECT_EQ(source->entry(0, item), CacheResult::Pending);
    EXPECT_NE(item, nullptr);  // its slot is filled already
    m_worker.held.clear();
    m_worker.reads.clear();
    // These polls only run the countdown down. The file is available by now, yet it is read again
    // only on the poll after the loop.
    for (int poll = 0; poll < GroupPreloadTask::RetryDelay; ++poll) {
        EXPECT_EQ(source->poll(), CacheResult::Pending);
    }
    EXPECT_TRUE(m_worker.reads.empty());
    EXPECT_EQ(source->poll(), CacheResult::Ready);
    EXPECT_EQ(m_worker.reads, (std::vector<GroupFile>{{47, 2}}));
}

TEST_F(GroupPreloadTest, PendingDecodeOrRefusedItemStopsThePoll) {
    for (const bool decodePending : {true, false}) {
        SCOPED_TRACE(decodePending ? "decode pending" : "owner refuses");
        // Fresh fakes for each pass, because the logs and registered entries of the first would
        // spoil the second.
        FakeWorker worker(Plan());
        FakeOwner owner;
        if (decodePending) {
            owner.decodePending = {{47, 2}};
        } else {
            owner.refuse = {2};
        }
        GroupPreloadSource source(owner, {47, 0}, worker, m_archive, m_sourceArchive);
        EXPECT_EQ(source.poll(), CacheResult::Pending);
        EXPECT_EQ(worker.reads, (std::vector<GroupFile>{{47, 0}, {47, 2}}));  // 4 not read
        // File 0 plus the absent ids 1 and 3. Id 3 counts although the poll stopped at 2, so gaps
        // do not wait for their turn.
        EXPECT_EQ(source.count(), 3);
        owner.decodePending.clear();
        owner.refuse.clear();
        worker.reads.clear();
        // Unlike a file that was not ready, a stalled decode or registration has no countdown.
        // File 2 is read a second time but registered once.
        EXPECT_EQ(source.poll(), CacheResult::Ready);  // asked again at once
        EXPECT_EQ(worker.reads, (std::vector<GroupFile>{{47, 2}, {47, 4}}));
        EXPECT_EQ(owner.registered, (std::vector<std::int32_t>{0, 2, 4}));
    }
}

TEST_F(GroupPreloadTest, ShiftedEntriesSpanEveryGroup) {
    // Shift 3 leaves the low three bits for the file id, and the group sits above them. Entry 47 *
    // 8 + 4 = 380 gives group 380 >> 3 = 47 and file 380 & 7 = 4.
    auto source = Source({0, 3});
    // (last group 48 << 3) + its 2 files.
    EXPECT_EQ(source->fileCount(), (48 << 3) + 2);
    EXPECT_EQ(source->groupOf(47 * 8 + 4), 47);
    EXPECT_EQ(source->fileOf(47 * 8 + 4), 4);
    EXPECT_EQ(source->poll(), CacheResult::Ready);
    EXPECT_EQ(m_worker.reads,
              (std::vector<GroupFile>{{47, 0}, {47, 2}, {47, 4}, {48, 0}, {48, 1}}));
    EXPECT_EQ(m_owner.registered,
              (std::vector<std::int32_t>{47 * 8, 47 * 8 + 2, 47 * 8 + 4, 48 * 8, 48 * 8 + 1}));
    // Both are 386, though only five files were read: the entries of unlisted groups and files
    // count as done.
    EXPECT_EQ(source->count(), source->fileCount());
}

}  // namespace
}  // namespace mrth::tarnwick
